#include "drawing/point_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// One bit per pixel, in tiles of 8 x 8 pixels, one 64-bit word each: the
// few pixels around the eraser lie in one or two words.
const int kTile = 8;
// 8 MB: a drawing far larger than any screen.
const double kMaxBits = double(int64_t(1) << 26);

// Bits of the rectangle [x0, x1] x [y0, y1] of a tile, all within 0 to 7.
uint64_t TileMask(int x0, int x1, int y0, int y1) {
  uint64_t row = ((uint64_t(1) << (x1 - x0 + 1)) - 1) << x0;
  uint64_t rows = 0;
  for (int y = y0; y <= y1; ++y) rows |= row << (kTile * y);
  return rows;
}

}  // namespace

void CPointGrid::Build(const std::vector<CStroke>& strokes, int width, int height) {
  double w = std::max(width, 1), h = std::max(height, 1);
  everywhere = false;
  for (const CStroke& s : strokes)
    for (size_t j = 0; j < s.xcoords.size(); ++j) {
      float x = s.xcoords[j], y = s.ycoords[j];
      if (std::isnan(x) || std::isnan(y)) continue;
      // Stored strokes may reach left of or above the drawing.
      if (x < 0 || y < 0) everywhere = true;
      w = std::max(w, double(x) + 1);
      h = std::max(h, double(y) + 1);
    }
  everywhere = everywhere || (w + kTile) * (h + kTile) > kMaxBits;
  if (everywhere) {
    bits.clear();
    return;
  }
  columns = int(w) / kTile + 1;
  rows = int(h) / kTile + 1;
  bits.assign(size_t(columns) * size_t(rows), 0);
  for (const CStroke& s : strokes)
    for (size_t j = 0; j < s.xcoords.size(); ++j) Mark(s.xcoords[j], s.ycoords[j]);
}

bool CPointGrid::Mark(float x, float y) {
  // A point that can never be within reach (NaN) needs no bit.
  if (std::isnan(x) || std::isnan(y)) return true;
  if (everywhere) return true;
  if (!(x >= 0 && y >= 0 && x < float(columns) * kTile && y < float(rows) * kTile)) return false;
  int px = int(x), py = int(y);
  bits[size_t(py / kTile) * size_t(columns) + size_t(px / kTile)] |= uint64_t(1)
                                                                     << (py % kTile * kTile + px % kTile);
  return true;
}

bool CPointGrid::MayHold(float x, float y, float r) const {
  if (everywhere || std::isnan(x) || std::isnan(y) || std::isnan(r)) return true;
  // The pixels that the box (x - r, x + r) x (y - r, y + r) touches, in
  // double precision so that no float rounding narrows the box.
  double x0 = std::floor(double(x) - r), x1 = std::floor(double(x) + r);
  double y0 = std::floor(double(y) - r), y1 = std::floor(double(y) + r);
  double right = double(columns) * kTile - 1, bottom = double(rows) * kTile - 1;
  if (x1 < 0 || y1 < 0 || x0 > right || y0 > bottom) return false;
  int px0 = int(std::max(x0, 0.0)), px1 = int(std::min(x1, right));
  int py0 = int(std::max(y0, 0.0)), py1 = int(std::min(y1, bottom));
  for (int ty = py0 / kTile; ty <= py1 / kTile; ++ty) {
    int ly0 = std::max(py0 - ty * kTile, 0), ly1 = std::min(py1 - ty * kTile, kTile - 1);
    for (int tx = px0 / kTile; tx <= px1 / kTile; ++tx) {
      int lx0 = std::max(px0 - tx * kTile, 0), lx1 = std::min(px1 - tx * kTile, kTile - 1);
      if (bits[size_t(ty) * size_t(columns) + size_t(tx)] & TileMask(lx0, lx1, ly0, ly1)) return true;
    }
  }
  return false;
}
