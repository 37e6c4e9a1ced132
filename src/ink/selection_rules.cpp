/*
 * Handles pointer work on a selection's bounds and the strokes inside them. On a press, GripAt
 * finds what the pointer grabbed, checking the corner handles before the inside, and CursorFor
 * names the cursor for that grip. During a drag, DragTransform turns the grip and the pointer's
 * start and current positions into one STransform. Transform then applies it to each stroke's
 * points and widths. Recolour, SetWidth and IsSelected each change or test a single stroke.
 */
#include "ink/selection_rules.h"

#include <algorithm>
#include <cmath>

namespace selection_rules {

EGrip GripAt(const SBounds& b, double x, double y) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= kHandleReach; };
  // Corners first: their squares reach outside the bounds.
  if (near(x, b.x0) && near(y, b.y0)) return EGrip::TOP_LEFT;
  if (near(x, b.x1) && near(y, b.y0)) return EGrip::TOP_RIGHT;
  if (near(x, b.x0) && near(y, b.y1)) return EGrip::BOTTOM_LEFT;
  if (near(x, b.x1) && near(y, b.y1)) return EGrip::BOTTOM_RIGHT;
  if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return EGrip::INSIDE;
  return EGrip::NONE;
}

const char* CursorFor(EGrip grip) {
  switch (grip) {
    case EGrip::INSIDE:
      return "move";
    case EGrip::TOP_LEFT:
    case EGrip::BOTTOM_RIGHT:
      return "nwse-resize";
    case EGrip::TOP_RIGHT:
    case EGrip::BOTTOM_LEFT:
      return "nesw-resize";
    case EGrip::NONE:
      break;
  }
  return "";
}

STransform DragTransform(EGrip grip, const SBounds& b, double x0, double y0, double x1, double y1) {
  STransform t;
  if (grip == EGrip::INSIDE) {
    t.shift_x = x1 - x0;
    t.shift_y = y1 - y0;
    return t;
  }
  if (grip == EGrip::NONE) return t;
  const bool left = grip == EGrip::TOP_LEFT || grip == EGrip::BOTTOM_LEFT;
  const bool top = grip == EGrip::TOP_LEFT || grip == EGrip::TOP_RIGHT;
  // The opposite corner stays; the grabbed one follows the pointer.
  t.anchor_x = left ? b.x1 : b.x0;
  t.anchor_y = top ? b.y1 : b.y0;
  const double w = b.x1 - b.x0, h = b.y1 - b.y0;
  // Dragging a left or top handle outwards moves the pointer towards negative coordinates, so the
  // sign flips to make growth positive. Example: TOP_LEFT on x0 = 0, x1 = 100, dragged from x 0 to
  // 20, gives dx = -20, scale_x = 0.8 and anchor_x = 100.
  const double dx = (x1 - x0) * (left ? -1 : 1), dy = (y1 - y0) * (top ? -1 : 1);
  // Zero-width or zero-height bounds keep a factor of 1 on that axis instead of dividing by zero.
  t.scale_x = w > 0 ? std::max(kMinScale, (w + dx) / w) : 1;
  t.scale_y = h > 0 ? std::max(kMinScale, (h + dy) / h) : 1;
  return t;
}

void Transform(CStroke& stroke, const STransform& t) {
  if (t.Identity()) return;
  // Scaling x by 4 and y by 1 multiplies widths by 2.
  const double ws = std::sqrt(t.scale_x * t.scale_y);
  for (size_t i = 0; i < stroke.xcoords.size(); ++i) {
    double x = stroke.xcoords[i], y = stroke.ycoords[i];
    stroke.xcoords[i] = float(t.anchor_x + (x - t.anchor_x) * t.scale_x + t.shift_x);
    stroke.ycoords[i] = float(t.anchor_y + (y - t.anchor_y) * t.scale_y + t.shift_y);
    // A pure move leaves the widths untouched, so they stay bit-exact.
    if (ws != 1) stroke.widths[i] = float(double(stroke.widths[i]) * ws);
  }
}

void Recolour(CStroke& stroke, const float rgba[4]) { std::copy(rgba, rgba + 4, stroke.color); }

void SetWidth(CStroke& stroke, float width) {
  if (stroke.widths.empty()) return;
  const float widest = *std::max_element(stroke.widths.begin(), stroke.widths.end());
  // Widths 2 and 4 set to 8 become 4 and 8. When the widest is 0, every point gets `width`.
  for (float& w : stroke.widths) w = widest > 0 ? w / widest * width : width;
}

bool IsSelected(const CStroke& stroke) {
  return std::find(stroke.selected.begin(), stroke.selected.end(), true) != stroke.selected.end();
}

}  // namespace selection_rules
