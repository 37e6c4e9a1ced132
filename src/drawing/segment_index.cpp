/*
 * Finds which stroke's ink lies near a point by filing segments under 16-pixel grid cells, keyed
 * by a packed column and row. Add splits a stroke into segments, and Insert files each one under
 * every cell that its reach-grown bounding box overlaps. A segment whose box spans more than
 * kMaxCells cells goes to one long list instead, and every query reads that list. FindTouching
 * reads only the cells that the query disc's box overlaps, then the long list. RemoveStroke
 * filters in place and renumbers the later strokes, dropping cells that become empty.
 */
#include "drawing/segment_index.h"

#include <cmath>
#include <cstdint>

#include "drawing/cell_key.h"

namespace {

// A segment spanning more cells than this goes to the long list; a sane
// drawing's segments span a handful.
const int64_t kMaxCells = 256;

// The row goes into the high 16 bits and the column into the low ones, with negatives wrapping
// through uint32_t. For example, column 3 and row 2 give 2 * 65536 + 3 = 131075.
int KeyOf(int column, int row) {
  return static_cast<int>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(column));
}

bool AnyNan(const SSegment& s) {
  return std::isnan(s.x0) || std::isnan(s.y0) || std::isnan(s.x1) || std::isnan(s.y1) || std::isnan(s.reach);
}

}  // namespace

// C++ integer division rounds toward zero, so a truncated -5 lands in cell 0 just as 5 does.
int CellOf(float v) { return TruncToInt(v) / 16; }

CSegmentIndex::CSegmentIndex() { cells.max_load_factor(1.0f); }

void CSegmentIndex::Clear() {
  cells.clear();
  long_segments.clear();
}

void CSegmentIndex::Add(const CStroke& s, int stroke) {
  ForEachSegment(s, stroke, [this](const SSegment& segment) { Insert(segment); });
}

void CSegmentIndex::Insert(const SSegment& s) {
  // Ink whose position is not a number is never within reach.
  if (AnyNan(s)) return;
  // The box is the segment's endpoints grown by its reach on each side, so the cells cover all of
  // its ink.
  const int c0 = CellOf(std::min(s.x0, s.x1) - s.reach), c1 = CellOf(std::max(s.x0, s.x1) + s.reach);
  const int r0 = CellOf(std::min(s.y0, s.y1) - s.reach), r1 = CellOf(std::max(s.y0, s.y1) + s.reach);
  // The count is taken in int64_t so that a huge span cannot overflow. For example, columns 0..15
  // by rows 0..15 make 256 cells and are still filed by cell; 17 by 16 makes 272 and goes to the
  // long list.
  if ((int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxCells) {
    long_segments.push_back(s);
    return;
  }
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1; ++column) cells[KeyOf(column, row)].push_back(s);
}

void CSegmentIndex::RemoveStroke(int stroke) {
  // Compacts in place and keeps the order, lowering the numbers of later strokes so they match the
  // drawing after the deletion.
  auto filter = [stroke](Cell& segments) {
    size_t kept = 0;
    for (const SSegment& s : segments) {
      if (s.stroke == stroke) continue;
      segments[kept] = s;
      if (s.stroke > stroke) --segments[kept].stroke;
      ++kept;
    }
    segments.resize(kept);
  };
  for (auto cell = cells.begin(); cell != cells.end();) {
    filter(cell->second);
    // Emptied cells are erased so that the full scan of a wide query does not visit them.
    cell = cell->second.empty() ? cells.erase(cell) : std::next(cell);
  }
  filter(long_segments);
}

int CSegmentIndex::FindTouching(float x, float y, float r) const {
  if (std::isnan(x) || std::isnan(y) || std::isnan(r)) return -1;
  auto first = [x, y, r](const Cell& segments) {
    for (const SSegment& s : segments)
      if (Touches(s, x, y, r)) return s.stroke;
    return -1;
  };
  // Ink that a disc touches lies in the disc's box, whose cells hold it.
  const int c0 = CellOf(x - r), c1 = CellOf(x + r), r0 = CellOf(y - r), r1 = CellOf(y + r);
  // A disc whose box covers more than kMaxCells cells scans every stored cell instead. In that
  // case the stroke returned is the first one found in the map's own order.
  if ((int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxCells) {
    for (const auto& cell : cells)
      if (int s = first(cell.second); s >= 0) return s;
  } else {
    for (int row = r0; row <= r1; ++row)
      for (int column = c0; column <= c1; ++column) {
        auto cell = cells.find(KeyOf(column, row));
        if (cell == cells.end()) continue;
        if (int s = first(cell->second); s >= 0) return s;
      }
  }
  // The long list is read last, so a hit in the cells wins over it.
  return first(long_segments);
}
