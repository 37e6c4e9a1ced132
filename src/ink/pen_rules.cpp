/*
 * Small decisions for the pen, none keeping state: a stroke width from pressure through a named
 * curve, whether a touch is ignored, draws or scrolls, whether a motion point is too close to
 * keep, whether a gesture goes on under a button mask, where a new drawing is anchored, the
 * rectangle a new segment repaints, and searches through text for a position holding widgets.
 */
#include "ink/pen_rules.h"

#include <algorithm>
#include <cmath>

namespace pen_rules {

float PressureWidth(EPressureCurve curve, float strokeWidth, double pressure) {
  const double p = std::clamp(pressure, 0.0, 1.0);
  double gamma = 1.0;
  switch (curve) {
    case EPressureCurve::PROPORTIONAL:
      return strokeWidth * float(pressure);
    case EPressureCurve::FIXED:
      return strokeWidth;
    case EPressureCurve::LIGHT:
      gamma = 0.6;
      break;
    case EPressureCurve::MEDIUM:
      gamma = 1.0;
      break;
    case EPressureCurve::FIRM:
      gamma = 1.6;
      break;
  }
  // For the three gamma curves the width is strokeWidth times f plus (1 - f) times p to the gamma,
  // so it never drops below f times strokeWidth; at p = 0.5, LIGHT takes about 0.66 of the range
  // and FIRM about 0.33.
  const double f = kPressureFloor;
  return float(double(strokeWidth) * (f + (1 - f) * std::pow(p, gamma)));
}

namespace {

const struct {
  const char* name;
  EPressureCurve curve;
} kCurves[] = {{"light", EPressureCurve::LIGHT},
               {"medium", EPressureCurve::MEDIUM},
               {"firm", EPressureCurve::FIRM},
               {"fixed", EPressureCurve::FIXED}};

}  // namespace

EPressureCurve PressureCurveNamed(const std::string* name) {
  // No name gives PROPORTIONAL; a name not in kCurves gives MEDIUM.
  if (!name) return EPressureCurve::PROPORTIONAL;
  for (const auto& c : kCurves)
    if (*name == c.name) return c.curve;
  return EPressureCurve::MEDIUM;
}

const char* PressureCurveName(EPressureCurve curve) {
  for (const auto& c : kCurves)
    if (c.curve == curve) return c.name;
  return "";
}

ETouchAction DecideTouch(const SPenPresence& pen, int64_t now, bool fingerDraws) {
  // `now` and `left_at` are in the units of kPalmWindowUs; touches are ignored while the pen is
  // near and for that window after it leaves.
  if (pen.in_proximity || now - pen.left_at < kPalmWindowUs) return ETouchAction::IGNORE;
  return fingerDraws ? ETouchAction::DRAW : ETouchAction::SCROLL;
}

SMotionStep DecideMotion(const CStroke& stroke, double bx, double by, float strokeWidth, double pressure,
                         EPressureCurve curve) {
  SMotionStep step;
  float lx = 0, ly = 0;
  stroke.LastPoint(lx, ly);
  step.dist = float(std::hypot(double(lx) - bx, double(ly) - by));
  // A point closer than 0.6 to the stroke's last point is marked to drop.
  step.drop = step.dist < 0.6f;
  step.width = PressureWidth(curve, strokeWidth, pressure);
  return step;
}

bool GestureGoesOn(unsigned button, unsigned buttons) {
  // Buttons past the fifth have no bit in the state: nothing to go by.
  if (button < 1 || button > 5) return true;
  // Button n is bit n - 1 of the mask: button 3 goes on when bit value 4 is set.
  return (buttons & (1u << (button - 1))) != 0;
}

EAnchor PlaceNewDrawing(const SAnchorSite& site) {
  if (site.line_has_markup) return site.right_of_line_end ? EAnchor::LINE_END : EAnchor::LINE_START_NEWLINE_AFTER;
  return site.left_of_position ? EAnchor::NEWLINE_BEFORE : EAnchor::AT_POSITION;
}

SRect SegmentRepaint(double wx, double wy, float dist, float width) {
  SRect r;
  // Example: wx = 100, dist = 3, width = 2 gives x = 95 and a side of 14, reaching to 109.
  r.x = int(wx - dist - width);
  r.y = int(wy - dist - width);
  r.width = r.height = int(width * 4.0 + 2 * dist);
  return r;
}

SBox NormalizeBox(double x0, double y0, double x1, double y1) {
  return {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

// Looks at `offset` itself first, then steps back only across blank kinds; the first kind holding
// widgets wins, and reaching 0 or a non-blank kind gives -1.
int SearchBackward(const KindAt& kindAt, int offset) {
  for (int i = offset;; --i) {
    if (HoldsWidgets(kindAt(i))) return i;
    if (i == 0 || !IsBlank(kindAt(i - 1))) return -1;
  }
}

int SearchForward(const KindAt& kindAt, int offset, int length, int& stop) {
  // `stop` ends at the first position that holds widgets or is not blank, or at `length`.
  for (stop = offset; stop < length; ++stop) {
    ECharKind kind = kindAt(stop);
    if (HoldsWidgets(kind)) return stop;
    if (!IsBlank(kind)) return -1;
  }
  return -1;
}

bool LiesFrom(const CStroke& stroke, float left, float top) {
  // A stroke with no points lies from any corner.
  for (size_t i = 0; i < stroke.xcoords.size(); ++i)
    if (stroke.xcoords[i] < left || stroke.ycoords[i] < top) return false;
  return true;
}

}  // namespace pen_rules
