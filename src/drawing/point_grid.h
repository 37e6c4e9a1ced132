#pragma once

#include <cstdint>
#include <vector>

#include "drawing/stroke.h"
#include "drawing/stroke_segments.h"

// Which pixels of a drawing hold ink: one bit each, so the eraser mostly
// learns that nothing lies near from one word, without reading the cell
// index. It only ever errs towards "maybe".
class CPointGrid {
public:
  // A grid over at least [0, width) x [0, height) and all the ink of the
  // strokes, with every pixel that ink touches marked.
  void Build(const std::vector<CStroke>& strokes, int width, int height);
  // Marks the pixels a segment's ink touches. False when some lie outside
  // the grid: they are not recorded, and the grid must be built again
  // before it is asked.
  bool Mark(const SSegment& segment);
  // False only when no ink lies strictly within r of (x, y).
  bool MayHold(float x, float y, float r) const;

private:
  void Set(int px, int py);
  bool IsSet(int px, int py) const;

  // The grid's first pixel; ink may reach left of and above the drawing.
  int left = 0, top = 0;
  int columns = 0, rows = 0;
  // A grid too large to be worth its memory answers "maybe" everywhere.
  bool everywhere = true;
  std::vector<uint64_t> bits;
};
