#pragma once

#include <unordered_map>
#include <vector>

#include "drawing/stroke_segments.h"

// The painted segments of a drawing's strokes by 16 x 16 pixel cell: each
// segment is entered in every cell that its ink (the segment grown by its
// reach) may cover, so the eraser only reads the few cells around it, and
// a long straight segment is found anywhere along its length.
class CSegmentIndex {
public:
  using Cell = std::vector<SSegment>;
  using Cells = std::unordered_map<int, Cell>;

  CSegmentIndex();
  void Clear();
  // Enters every segment of `s`, the drawing's stroke number `stroke`.
  void Add(const CStroke& s, int stroke);
  // Drops the stroke's segments; the strokes after it move down by one.
  void RemoveStroke(int stroke);
  // The first stroke whose ink a disc of radius r at (x, y) touches, or -1.
  int FindTouching(float x, float y, float r) const;

  const Cells& ByCell() const { return cells; }
  // Segments too long to enter cell by cell (coordinates far out of any
  // real drawing, as a damaged note may hold): looked at every time.
  const Cell& Long() const { return long_segments; }

private:
  void Insert(const SSegment& segment);

  Cells cells;
  Cell long_segments;
};

// The cell that a coordinate lies in, on one axis.
int CellOf(float v);
