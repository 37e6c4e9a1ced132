#pragma once

#include "ink/stroke.h"

// Plain decisions for acting on selected ink: where a press falls on the
// selection's bounds, what a drag makes of the strokes, and the changes
// themselves, stroke by stroke.
namespace selection_rules {

// A selection's bounds in some coordinates, x0 <= x1, y0 <= y1.
struct SBounds {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// What a press on the selection grabs: the inside (a move), a corner
// handle (a resize about the opposite corner), or nothing.
enum class EGrip { NONE, INSIDE, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };

// Half the side of a corner handle's square, in pixels.
constexpr double kHandleReach = 6.0;
// The smallest factor a resize goes down to: the strokes never vanish
// or turn over.
constexpr double kMinScale = 0.05;

EGrip GripAt(const SBounds& bounds, double x, double y);
// The pointer's cursor name over a grip ("" for none).
const char* CursorFor(EGrip grip);

// p' = anchor + (p - anchor) * scale + shift; widths times the square
// root of the area's factor, so lines keep their weight.
struct STransform {
  double anchor_x = 0, anchor_y = 0;
  double scale_x = 1, scale_y = 1;
  double shift_x = 0, shift_y = 0;
  bool Identity() const { return scale_x == 1 && scale_y == 1 && shift_x == 0 && shift_y == 0; }
};

// The transform of a drag of `grip` from (x0, y0) to (x1, y1).
STransform DragTransform(EGrip grip, const SBounds& bounds, double x0, double y0, double x1, double y1);

// Computed in double precision: a factor of 1 and a whole shift leave
// every coordinate it can represent exact.
void Transform(CStroke& stroke, const STransform& t);
void Recolour(CStroke& stroke, const float rgba[4]);
// The widest point gets `width`; the others keep their share of it, so
// the pressure's profile stays.
void SetWidth(CStroke& stroke, float width);

// Whether any point of the stroke is selected.
bool IsSelected(const CStroke& stroke);

}  // namespace selection_rules
