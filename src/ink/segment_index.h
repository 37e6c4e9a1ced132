#pragma once

#include <vector>

#include "ink/stroke_segments.h"

// The cell that a coordinate lies in, on one axis.
int CellOf(float v);

// The painted segments of a drawing's strokes by 16 x 16 pixel cell: each
// segment is entered in every cell that its ink (the segment grown by its
// reach) may cover, so the eraser only reads the few cells around it, and
// a long straight segment is found anywhere along its length.
class CSegmentIndex {
public:
  using Cell = std::vector<SSegment>;

  void Clear();
  // Enters every segment of `s`, the drawing's stroke number `stroke`.
  void Add(const CStroke& s, int stroke);
  // Drops the stroke's segments; the strokes after it move down by one.
  void RemoveStroke(int stroke);
  // The first stroke whose ink a disc of radius r at (x, y) touches, or
  // -1; only ink within [x0, x1] x [y0, y1] is looked for.
  int FindTouching(float x, float y, float r) const { return FindTouching(x, y, r, x - r, x + r, y - r, y + r); }
  int FindTouching(float x, float y, float r, float x0, float x1, float y0, float y1) const;

  // Visits the segments whose ink may reach into [x0, x1] x [y0, y1],
  // some more than once.
  template <class Visit>
  void ForEachNear(float x0, float x1, float y0, float y1, Visit visit) const {
    for (int row = CellOf(y0); row <= CellOf(y1); ++row)
      for (int column = CellOf(x0); column <= CellOf(x1); ++column)
        if (const Cell* cell = Find(KeyOf(column, row)))
          for (const SSegment& s : *cell) visit(s);
    for (const SSegment& s : long_segments) visit(s);
  }
  // Visits every cell's segments.
  template <class Visit>
  void ForEachCell(Visit visit) const {
    for (const SSlot& slot : slots)
      if (slot.used) visit(slot.key, slot.segments);
  }
  // Segments too long to enter cell by cell (coordinates far out of any
  // real drawing, as a damaged note may hold): looked at every time.
  const Cell& Long() const { return long_segments; }

private:
  // The cells live in one open-addressed table: a look-up is one read of
  // the table and one of the cell's segments, where a node-based map
  // chases two more pointers through memory. The eraser's misses that the
  // pixel grid cannot rule out pay for each of those reads.
  struct SSlot {
    int key = 0;
    bool used = false;
    Cell segments;
  };
  void Insert(const SSegment& segment);
  static int KeyOf(int column, int row);
  const Cell* Find(int key) const;
  Cell& Make(int key);
  size_t SlotOf(int key) const;

  std::vector<SSlot> slots;
  size_t used = 0;
  Cell long_segments;
};
