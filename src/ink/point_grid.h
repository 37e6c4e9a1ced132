#pragma once

#include <cstdint>
#include <vector>

#include "ink/segment_index.h"
#include "ink/stroke.h"
#include "ink/stroke_segments.h"

// A box in a drawing's coordinates, edges included.
struct SInkArea {
  float x0, y0, x1, y1;
};

// Which pixels of a drawing hold ink: one bit each, so the eraser mostly
// learns that nothing lies near from one word, without reading the cell
// index. It only ever errs towards "maybe". The bits are worked out a
// block of 64 x 64 pixels at a time, when the eraser first comes near,
// from the drawing's cell index: a large drawing pays only for the places
// erased in.
class CPointGrid {
public:
  // A grid over at least [0, width) x [0, height) and all the ink of the
  // strokes, whose ink `index` holds; the index must stay in step with
  // the strokes while the grid is used.
  void Build(const std::vector<CStroke>& strokes, int width, int height, const CSegmentIndex& index);
  // Marks the pixels a segment's ink touches (the index holds it already).
  // False when some lie outside the grid: the grid must then be built
  // again before it is asked.
  bool Mark(const SSegment& segment);
  // False only when no ink lies strictly within r of (x, y). When true,
  // `area` (if given) receives a box holding all such ink; it is left
  // alone where the grid cannot tell.
  bool MayHold(float x, float y, float r, SInkArea* area = nullptr);

private:
  void Set(int px, int py);
  bool IsSet(int px, int py) const;
  // Marks the segment's pixels within [px0, px1] x [py0, py1], grid pixels.
  void MarkWithin(const SSegment& segment, int px0, int px1, int py0, int py1);
  void MakeBlocks(int px0, int px1, int py0, int py1);

  const CSegmentIndex* index = nullptr;
  // The grid's first pixel; ink may reach left of and above the drawing.
  int left = 0, top = 0;
  int columns = 0, rows = 0;
  // A grid too large to be worth its memory answers "maybe" everywhere.
  bool everywhere = true;
  std::vector<uint64_t> bits;
  // Which blocks are worked out, block by block.
  int block_columns = 0;
  std::vector<uint8_t> made;
};
