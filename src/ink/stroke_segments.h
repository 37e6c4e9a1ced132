#pragma once

#include <algorithm>

#include "ink/stroke.h"

// One piece of the line a stroke paints: every point within `reach` of the
// segment from (x0, y0) to (x1, y1). Strokes are painted one segment at a
// time with round caps, so these pieces are exactly their ink.
struct SSegment {
  float x0, y0, x1, y1;
  float reach;  // half the line width
  int stroke;   // index of the stroke in its drawing
  int point;    // the segment ends at this point
};

// Segment j runs from point j - 1 to point j with the width of point j - 1,
// as painting does. A stroke of one point paints nothing, but it is kept
// and must be erasable: it counts as a dot of its own width.
template <class Visit>
void ForEachSegment(const CStroke& s, int stroke, Visit visit) {
  const size_t n = s.xcoords.size();
  auto reach = [](float width) { return std::max(width, 0.0f) / 2; };
  if (n == 1) visit(SSegment{s.xcoords[0], s.ycoords[0], s.xcoords[0], s.ycoords[0], reach(s.widths[0]), stroke, 0});
  for (size_t j = 1; j < n; ++j)
    visit(SSegment{s.xcoords[j - 1], s.ycoords[j - 1], s.xcoords[j], s.ycoords[j], reach(s.widths[j - 1]), stroke,
                   int(j)});
}

// Squared distance from (x, y) to the segment's centre line.
inline float DistanceSquared(const SSegment& s, float x, float y) {
  const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const float length = dx * dx + dy * dy;
  float t = length > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / length : 0;
  t = std::min(std::max(t, 0.0f), 1.0f);
  const float ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
  return ex * ex + ey * ey;
}

// Whether a disc of radius r at (x, y) overlaps the painted segment.
inline bool Touches(const SSegment& s, float x, float y, float r) {
  const float reach = r + s.reach;
  return reach * reach > DistanceSquared(s, x, y);
}
