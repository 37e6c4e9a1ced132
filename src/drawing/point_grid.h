#pragma once

#include <cstdint>
#include <vector>

#include "drawing/stroke.h"

// Which pixels of a drawing hold a point: one bit each, so the eraser
// mostly learns that nothing lies near from one word, without reading the
// cell index. It only ever errs towards "maybe".
class CPointGrid {
public:
  // A grid over at least [0, width) x [0, height) with every point of the
  // strokes marked.
  void Build(const std::vector<CStroke>& strokes, int width, int height);
  // False when the point lies outside the grid: it is not recorded, and
  // the grid must be built again before it is asked.
  bool Mark(float x, float y);
  // False only when no marked point lies strictly within r of (x, y) on
  // both axes.
  bool MayHold(float x, float y, float r) const;

private:
  int columns = 0, rows = 0;
  // A grid too large to be worth its memory answers "maybe" everywhere.
  bool everywhere = true;
  std::vector<uint64_t> bits;
};
