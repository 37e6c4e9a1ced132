#include "ink/point_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// One bit per pixel, in tiles of 8 x 8 pixels, one 64-bit word each: the
// few pixels around the eraser lie in one or two words.
const int kTile = 8;
// 8 MB: a drawing far larger than any screen.
const double kMaxBits = double(int64_t(1) << 26);
// Blocks worked out at once, in tiles each way: 64 pixels, 1 << 6.
const int kBlockTiles = 8;
const int kBlockShift = 6;
// Float rounding in the tests below never narrows them by this much.
const float kSlack = 0.01f;

// Bits of the rectangle [x0, x1] x [y0, y1] of a tile, all within 0 to 7.
uint64_t TileMask(int x0, int x1, int y0, int y1) {
  uint64_t row = ((uint64_t(1) << (x1 - x0 + 1)) - 1) << x0;
  uint64_t rows = 0;
  for (int y = y0; y <= y1; ++y) rows |= row << (kTile * y);
  return rows;
}

// Squared distance from a point to the square of pixel (px, py).
float SquareDistanceSquared(float x, float y, int px, int py) {
  const float dx = std::max({float(px) - x, 0.0f, x - float(px + 1)});
  const float dy = std::max({float(py) - y, 0.0f, y - float(py + 1)});
  return dx * dx + dy * dy;
}

// Whether the segment's centre line crosses the square of pixel (px, py).
bool Crosses(const SSegment& s, int px, int py) {
  // Clipped against the square's four sides, in parameter t along it.
  double t0 = 0, t1 = 1;
  const double dx = double(s.x1) - s.x0, dy = double(s.y1) - s.y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x0 - double(px), double(px + 1) - s.x0, s.y0 - double(py), double(py + 1) - s.y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// A segment made ready for many distance tests: no division in each.
struct SLine {
  explicit SLine(const SSegment& segment) : s(segment) {
    dx = s.x1 - s.x0;
    dy = s.y1 - s.y0;
    const float length = dx * dx + dy * dy;
    inverse = length > 0 ? 1 / length : 0;
    const float reach = s.reach + kSlack, far = reach + 0.7072f;
    rr = reach * reach;
    ff = far * far;
  }
  float DistanceSquared(float x, float y) const {
    float t = ((x - s.x0) * dx + (y - s.y0) * dy) * inverse;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
    return ex * ex + ey * ey;
  }
  // Whether the ink reaches into the square of pixel (px, py): the line
  // crosses it, or the nearest points of the two, an end of the segment
  // or a corner of the square, lie within the reach.
  bool InkIn(int px, int py) const {
    // Most pixels are decided by their centre: ink there, or none within
    // half the pixel's diagonal (0.7071) of it.
    const float centre = DistanceSquared(float(px) + 0.5f, float(py) + 0.5f);
    if (centre < rr) return true;
    if (centre >= ff) return false;
    if (SquareDistanceSquared(s.x0, s.y0, px, py) < rr || SquareDistanceSquared(s.x1, s.y1, px, py) < rr) return true;
    for (int corner = 0; corner < 4; ++corner)
      if (DistanceSquared(float(px + corner % 2), float(py + corner / 2)) < rr) return true;
    return Crosses(s, px, py);
  }

  const SSegment& s;
  float dx, dy, inverse, rr, ff;
};

bool AnyNan(const SSegment& s) {
  return std::isnan(s.x0) || std::isnan(s.y0) || std::isnan(s.x1) || std::isnan(s.y1) || std::isnan(s.reach);
}

// The pixels that the segment's ink may touch, as x0, x1, y0, y1.
struct SPixels {
  double x0, x1, y0, y1;
};
SPixels PixelsOf(const SSegment& s) {
  return {std::floor(double(std::min(s.x0, s.x1)) - s.reach), std::floor(double(std::max(s.x0, s.x1)) + s.reach),
          std::floor(double(std::min(s.y0, s.y1)) - s.reach), std::floor(double(std::max(s.y0, s.y1)) + s.reach)};
}

}  // namespace

void CPointGrid::Build(const std::vector<CStroke>& strokes, int width, int height, const CSegmentIndex& ink) {
  index = &ink;
  double x0 = 0, y0 = 0, x1 = std::max(width, 1) - 1, y1 = std::max(height, 1) - 1;
  bool finite = true;
  for (size_t k = 0; k < strokes.size(); ++k)
    ForEachSegment(strokes[k], int(k), [&](const SSegment& s) {
      if (AnyNan(s)) return;
      SPixels p = PixelsOf(s);
      finite = finite && std::isfinite(p.x0) && std::isfinite(p.x1) && std::isfinite(p.y0) && std::isfinite(p.y1);
      x0 = std::min(x0, p.x0);
      x1 = std::max(x1, p.x1);
      y0 = std::min(y0, p.y0);
      y1 = std::max(y1, p.y1);
    });
  const double w = x1 - x0 + 1, h = y1 - y0 + 1;
  everywhere = !finite || (w + kTile) * (h + kTile) > kMaxBits;
  if (everywhere) {
    bits.clear();
    made.clear();
    return;
  }
  left = int(x0);
  top = int(y0);
  columns = int(w) / kTile + 1;
  rows = int(h) / kTile + 1;
  bits.assign(size_t(columns) * size_t(rows), 0);
  block_columns = columns / kBlockTiles + 1;
  made.assign(size_t(block_columns) * size_t(rows / kBlockTiles + 1), 0);
}

void CPointGrid::MakeBlocks(int px0, int px1, int py0, int py1) {
  const int side = kBlockTiles * kTile;
  // Pixels here are never negative: shifts divide.
  for (int by = py0 >> kBlockShift; by <= py1 >> kBlockShift; ++by)
    for (int bx = px0 >> kBlockShift; bx <= px1 >> kBlockShift; ++bx) {
      uint8_t& done = made[size_t(by) * size_t(block_columns) + size_t(bx)];
      if (done) continue;
      done = 1;
      // Every segment whose ink may reach into the block is in the cells
      // that the block overlaps.
      const int x0 = bx * side, y0 = by * side;
      const int x1 = std::min(x0 + side, columns * kTile) - 1, y1 = std::min(y0 + side, rows * kTile) - 1;
      index->ForEachNear(float(x0 + left), float(x1 + left) + 0.999f, float(y0 + top), float(y1 + top) + 0.999f,
                         [&](const SSegment& s) { MarkWithin(s, x0, x1, y0, y1); });
    }
}
void CPointGrid::Set(int px, int py) {
  bits[size_t(py / kTile) * size_t(columns) + size_t(px / kTile)] |= uint64_t(1) << (py % kTile * kTile + px % kTile);
}

bool CPointGrid::IsSet(int px, int py) const {
  return (bits[size_t(py / kTile) * size_t(columns) + size_t(px / kTile)] >> (py % kTile * kTile + px % kTile)) & 1;
}

bool CPointGrid::Mark(const SSegment& s) {
  // Ink that can never be within reach (NaN) needs no bit.
  if (everywhere || AnyNan(s)) return true;
  SPixels p = PixelsOf(s);
  p.x0 -= left;
  p.x1 -= left;
  p.y0 -= top;
  p.y1 -= top;
  if (!(p.x0 >= 0 && p.y0 >= 0 && p.x1 < double(columns) * kTile && p.y1 < double(rows) * kTile)) return false;
  // Blocks not worked out yet find the segment in the index later.
  const int side = kBlockTiles * kTile;
  for (int by = int(p.y0) / side; by <= int(p.y1) / side; ++by)
    for (int bx = int(p.x0) / side; bx <= int(p.x1) / side; ++bx)
      if (made[size_t(by) * size_t(block_columns) + size_t(bx)])
        MarkWithin(s, bx * side, bx * side + side - 1, by * side, by * side + side - 1);
  return true;
}

void CPointGrid::MarkWithin(const SSegment& s, int px0, int px1, int py0, int py1) {
  if (AnyNan(s)) return;
  SPixels p = PixelsOf(s);
  const int x0 = int(std::max(p.x0 - left, double(px0))), x1 = int(std::min(p.x1 - left, double(px1)));
  const int y0 = int(std::max(p.y0 - top, double(py0))), y1 = int(std::min(p.y1 - top, double(py1)));
  if (x0 > x1 || y0 > y1) return;
  const SLine line(s);
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px)
      if (!IsSet(px, py) && line.InkIn(px + left, py + top)) Set(px, py);
}

bool CPointGrid::MayHold(float x, float y, float r, SInkArea* area) {
  if (everywhere || std::isnan(x) || std::isnan(y) || std::isnan(r)) return true;
  const float reach = r + kSlack;
  // The pixels that the box (x - r, x + r) x (y - r, y + r) touches, in
  // double precision so that no float rounding narrows the box.
  double x0 = std::floor(double(x) - r) - left, x1 = std::floor(double(x) + r) - left;
  double y0 = std::floor(double(y) - r) - top, y1 = std::floor(double(y) + r) - top;
  double right = double(columns) * kTile - 1, bottom = double(rows) * kTile - 1;
  if (x1 < 0 || y1 < 0 || x0 > right || y0 > bottom) return false;
  int px0 = int(std::max(x0, 0.0)), px1 = int(std::min(x1, right));
  int py0 = int(std::max(y0, 0.0)), py1 = int(std::min(y1, bottom));
  // Mostly the box lies in one block, worked out long ago.
  if ((px0 >> kBlockShift) != (px1 >> kBlockShift) || (py0 >> kBlockShift) != (py1 >> kBlockShift) ||
      !made[size_t(py0 >> kBlockShift) * size_t(block_columns) + size_t(px0 >> kBlockShift)])
    MakeBlocks(px0, px1, py0, py1);
  const float cx = float(double(x) - left), cy = float(double(y) - top);
  int ax0 = INT32_MAX, ax1 = INT32_MIN, ay0 = INT32_MAX, ay1 = INT32_MIN;
  for (int ty = py0 / kTile; ty <= py1 / kTile; ++ty) {
    int ly0 = std::max(py0 - ty * kTile, 0), ly1 = std::min(py1 - ty * kTile, kTile - 1);
    for (int tx = px0 / kTile; tx <= px1 / kTile; ++tx) {
      int lx0 = std::max(px0 - tx * kTile, 0), lx1 = std::min(px1 - tx * kTile, kTile - 1);
      uint64_t marked = bits[size_t(ty) * size_t(columns) + size_t(tx)] & TileMask(lx0, lx1, ly0, ly1);
      // The box's corners lie beyond r: only pixels whose squares come
      // within r of the centre count.
      for (; marked; marked &= marked - 1) {
        const int bit = __builtin_ctzll(marked);
        const int px = tx * kTile + bit % kTile, py = ty * kTile + bit / kTile;
        if (!(SquareDistanceSquared(cx, cy, px, py) < reach * reach)) continue;
        if (!area) return true;
        ax0 = std::min(ax0, px);
        ax1 = std::max(ax1, px);
        ay0 = std::min(ay0, py);
        ay1 = std::max(ay1, py);
      }
    }
  }
  if (ax0 > ax1) return false;
  // Ink lies in these pixels' squares, right and bottom edges excluded.
  area->x0 = float(ax0 + left);
  area->x1 = float(ax1 + left) + 0.999f;
  area->y0 = float(ay0 + top);
  area->y1 = float(ay1 + top) + 0.999f;
  return true;
}
