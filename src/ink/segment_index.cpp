#include "ink/segment_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ink/cell_key.h"

namespace {

// A segment spanning more cells than this goes to the long list; a sane
// drawing's segments span a handful.
const int64_t kMaxCells = 256;

bool AnyNan(const SSegment& s) {
  return std::isnan(s.x0) || std::isnan(s.y0) || std::isnan(s.x1) || std::isnan(s.y1) || std::isnan(s.reach);
}

}  // namespace

int CellOf(float v) { return TruncToInt(v) / 16; }

int CSegmentIndex::KeyOf(int column, int row) {
  return static_cast<int>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(column));
}

void CSegmentIndex::Clear() {
  slots.clear();
  used = 0;
  long_segments.clear();
}

size_t CSegmentIndex::SlotOf(int key) const {
  // Fibonacci hashing spreads the keys of neighbouring cells apart.
  return size_t((uint64_t(uint32_t(key)) * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1);
}

const CSegmentIndex::Cell* CSegmentIndex::Find(int key) const {
  if (slots.empty()) return nullptr;
  for (size_t i = SlotOf(key);; i = (i + 1) & (slots.size() - 1)) {
    const SSlot& slot = slots[i];
    if (!slot.used) return nullptr;
    if (slot.key == key) return &slot.segments;
  }
}

CSegmentIndex::Cell& CSegmentIndex::Make(int key) {
  // Kept at most half full, so that probes stay short.
  if (2 * (used + 1) > slots.size()) {
    std::vector<SSlot> old = std::move(slots);
    slots.assign(std::max<size_t>(64, 2 * old.size()), SSlot());
    for (SSlot& slot : old)
      if (slot.used) {
        size_t i = SlotOf(slot.key);
        while (slots[i].used) i = (i + 1) & (slots.size() - 1);
        slots[i] = std::move(slot);
      }
  }
  size_t i = SlotOf(key);
  while (slots[i].used && slots[i].key != key) i = (i + 1) & (slots.size() - 1);
  if (!slots[i].used) {
    slots[i].used = true;
    slots[i].key = key;
    ++used;
  }
  return slots[i].segments;
}

void CSegmentIndex::Add(const CStroke& s, int stroke) {
  ForEachSegment(s, stroke, [this](const SSegment& segment) { Insert(segment); });
}

void CSegmentIndex::Insert(const SSegment& s) {
  // Ink whose position is not a number is never within reach.
  if (AnyNan(s)) return;
  const int c0 = CellOf(std::min(s.x0, s.x1) - s.reach), c1 = CellOf(std::max(s.x0, s.x1) + s.reach);
  const int r0 = CellOf(std::min(s.y0, s.y1) - s.reach), r1 = CellOf(std::max(s.y0, s.y1) + s.reach);
  if ((int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxCells) {
    long_segments.push_back(s);
    return;
  }
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1; ++column) Make(KeyOf(column, row)).push_back(s);
}

void CSegmentIndex::RemoveStroke(int stroke) {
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
  // Emptied cells stay in the table: they may fill again.
  for (SSlot& slot : slots)
    if (slot.used) filter(slot.segments);
  filter(long_segments);
}

int CSegmentIndex::FindTouching(float x, float y, float r, float x0, float x1, float y0, float y1) const {
  if (std::isnan(x) || std::isnan(y) || std::isnan(r)) return -1;
  auto first = [x, y, r](const Cell& segments) {
    for (const SSegment& s : segments)
      if (Touches(s, x, y, r)) return s.stroke;
    return -1;
  };
  // Ink that a disc touches lies in the disc's box, whose cells hold it.
  x0 = std::max(x0, x - r);
  x1 = std::min(x1, x + r);
  y0 = std::max(y0, y - r);
  y1 = std::min(y1, y + r);
  const int c0 = CellOf(x0), c1 = CellOf(x1), r0 = CellOf(y0), r1 = CellOf(y1);
  if ((int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxCells) {
    for (const SSlot& slot : slots)
      if (int s = slot.used ? first(slot.segments) : -1; s >= 0) return s;
  } else {
    for (int row = r0; row <= r1; ++row)
      for (int column = c0; column <= c1; ++column)
        if (const Cell* cell = Find(KeyOf(column, row)))
          if (int s = first(*cell); s >= 0) return s;
  }
  return first(long_segments);
}
