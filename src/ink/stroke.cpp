/*
 * Holds one stroke as three parallel arrays of x, y and width, filled through Append, thinned by
 * Simplify and painted by Render, RenderSegments or RenderSelection. Every method indexes the
 * three arrays together, so they must keep one length. The selected flags are a separate per-point
 * array that SelectInRect fills and ClearSelection empties. Render strokes a constant-width line
 * with cairo's own round caps, and otherwise fills the union of discs and tangent bands, directly
 * or through image_pass.
 */
#include "ink/stroke.h"

#include "ink/image_pass.h"
#include "ink/shown_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

// Leaves the colour and the selection flags as they were.
void CStroke::Reset() {
  xcoords.clear();
  ycoords.clear();
  widths.clear();
}

// Pushing to all three arrays together keeps them the same length, which every other method relies
// on.
void CStroke::Append(float x, float y, float width) {
  xcoords.push_back(x);
  ycoords.push_back(y);
  widths.push_back(width);
}

// On an empty stroke x and y are left untouched, so callers keep whatever they passed in.
void CStroke::LastPoint(float& x, float& y) const {
  if (xcoords.empty()) return;
  x = xcoords.back();
  y = ycoords.back();
}

// The cross product of the last segment and the step to (x, y), divided by both lengths; its sign
// tells the side of the turn.
float CStroke::TurnSine(float x, float y) const {
  size_t n = xcoords.size();
  if (n < 2) return 0;
  float ax = x - xcoords[n - 1], ay = y - ycoords[n - 1];
  float sx = xcoords[n - 1] - xcoords[n - 2], sy = ycoords[n - 1] - ycoords[n - 2];
  float cross = ax * sy - sx * ay;
  return cross / Length(sx, sy) / Length(ax, ay);
}

// The first and last points are always kept. An inner point is kept when the summed absolute sines
// since the last kept point exceed 0.15, when the counted length passes 15, or when its width
// differs from the last kept width by more than 0.3. Example with constant width, no turn and
// points at x = 0, 6, 12, 18, 24: dist starts at 6, reaches 12 at p = 1 and 18 at p = 2, so x = 12
// is kept; p = 3 only reaches 6, leaving 0, 12, 24.
void CStroke::Simplify() {
  size_t n = xcoords.size();
  if (n <= 2) return;
  std::vector<float> nx, ny, nw;
  nx.reserve(n);
  ny.reserve(n);
  nw.reserve(n);
  nx.push_back(xcoords[0]);
  ny.push_back(ycoords[0]);
  nw.push_back(widths[0]);

  float vx = xcoords[1] - xcoords[0], vy = ycoords[1] - ycoords[0];
  float lv = Length(vx, vy);
  float turn = 0;
  float dist = lv;  // starts at the first segment, not at 0
  float kept_width = widths[0];
  for (size_t p = 1; p + 1 < n; ++p) {
    size_t c = p + 1;
    float ux = xcoords[c] - xcoords[p], uy = ycoords[c] - ycoords[p];
    float lu = Length(ux, uy);
    // Same sign convention as TurnSine, from the previous segment v to the next segment u.
    float sine = (vy * ux - vx * uy) / lv / lu;
    turn = turn + std::fabs(sine);
    // Tried in order; distance only grows when the turn test fails.
    bool keep = static_cast<double>(turn) > 0.15;
    if (!keep) {
      dist = dist + lu;
      keep = dist > 15.0f;
      if (!keep) keep = std::fabs(static_cast<double>(kept_width - widths[p])) > 0.3;
    }
    if (keep) {
      nx.push_back(xcoords[p]);
      ny.push_back(ycoords[p]);
      nw.push_back(widths[p]);
      turn = 0;
      dist = 0;
      kept_width = widths[p];
    }
    vx = ux;
    vy = uy;
    lv = lu;
  }
  nx.push_back(xcoords[n - 1]);
  ny.push_back(ycoords[n - 1]);
  nw.push_back(widths[n - 1]);

  printf("old: %d, new: %d\n", static_cast<int>(n), static_cast<int>(nx.size()));
  xcoords.swap(nx);
  ycoords.swap(ny);
  widths.swap(nw);
}

// Each point's box is grown by its full width on every side.
void CStroke::GetBounds(float& x0, float& x1, float& y0, float& y1) const {
  x0 = x1 = xcoords[0];
  y0 = y1 = ycoords[0];
  for (size_t i = 0; i < xcoords.size(); ++i) {
    float x = xcoords[i], y = ycoords[i], w = widths[i];
    if (x0 > x - w) x0 = x - w;
    if (x1 < x + w) x1 = x + w;
    if (y0 > y - w) y0 = y - w;
    if (y1 < y + w) y1 = y + w;
  }
}

// A point whose width-grown box crosses the left or top limit is moved so the box just touches it:
// with left = 0, x = 3 and w = 5, x becomes 5.
void CStroke::ClampMin(float left, float top) {
  for (size_t i = 0; i < xcoords.size(); ++i) {
    float w = widths[i];
    if (left > xcoords[i] - w) xcoords[i] = left + w;
    if (top > ycoords[i] - w) ycoords[i] = top + w;
  }
}

// A point is selected when its width-grown box overlaps the rectangle strictly; edges that only
// touch do not count. Every current point's flag is rewritten.
bool CStroke::SelectInRect(float x0, float x1, float y0, float y1) {
  size_t n = xcoords.size();
  selected.resize(n, false);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    float x = xcoords[i], y = ycoords[i], w = widths[i];
    bool hit = x0 < x + w && x1 > x - w && y0 < y + w && y1 > y - w;
    selected[i] = hit;
    any = any || hit;
  }
  return any;
}

// With no flags RenderSelection paints nothing.
void CStroke::ClearSelection() { selected.clear(); }

namespace {

// The part of a stroke's outline between two points' discs: the band
// along their outer tangents, as a positively turning quadrilateral, so
// that every piece of the outline adds to the winding and one fill paints
// their union.
void TangentBand(cairo_t* cr, double x0, double y0, double r0, double x1, double y1, double r1) {
  const double ux = x1 - x0, uy = y1 - y0, d = std::sqrt(ux * ux + uy * uy);
  // One disc holds the other: the discs alone are the outline.
  if (d <= std::fabs(r1 - r0) || d == 0) return;
  // e points from the first centre to the second and n is e turned a quarter; with r0 = r1, s is 0
  // and the tangent points lie straight across each centre along n.
  const double ex = ux / d, ey = uy / d, nx = -ey, ny = ex;
  const double s = (r0 - r1) / d, c = std::sqrt(std::max(0.0, 1 - s * s));
  const double ax = s * ex + c * nx, ay = s * ey + c * ny;  // towards one tangent
  const double bx = s * ex - c * nx, by = s * ey - c * ny;  // towards the other
  const double px[4] = {x0 + r0 * ax, x1 + r1 * ax, x1 + r1 * bx, x0 + r0 * bx};
  const double py[4] = {y0 + r0 * ay, y1 + r1 * ay, y1 + r1 * by, y0 + r0 * by};
  // Shoelace sum, twice the signed area; its sign gives the turning sense of the four points.
  double area = 0;
  for (int i = 0; i < 4; ++i) area += px[i] * py[(i + 1) % 4] - px[(i + 1) % 4] * py[i];
  cairo_move_to(cr, px[0], py[0]);
  // Drawn in the same sense as cairo_arc's increasing angles, so bands and discs add to the
  // winding instead of cancelling.
  if (area > 0) {
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, px[i], py[i]);
  } else {
    for (int i = 3; i > 0; --i) cairo_line_to(cr, px[i], py[i]);
  }
  cairo_close_path(cr);
}

void Disc(cairo_t* cr, double x, double y, double r) {
  if (r <= 0) return;
  // A new sub-path keeps the arc from being joined by a line to the previous point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * 3.14159265358979323846);
  cairo_close_path(cr);
}

// From this many segments on, an outline is cheaper to fill through an
// image than on an X surface directly.
const size_t kImagePassPoints = 2;

// For example, widths {2, 3, 3} with from = 1 count as constant.
bool ConstantWidth(const std::vector<float>& widths, size_t from) {
  for (size_t i = from + 1; i < widths.size(); ++i)
    if (widths[i] != widths[from]) return false;
  return true;
}

}  // namespace

void CStroke::Render(cairo_t* cr, unsigned from, float dx, float dy, bool darkBackground) const {
  const size_t n = xcoords.size();
  // Segment i runs from point i - 1 to point i, so a from of 0 starts at the first segment; first
  // >= n covers a one-point stroke and a from past the end.
  const size_t first = from > 0 ? from : 1;
  if (first >= n) return;
  // Save and restore keep the translation, cap, join, width and fill rule from reaching the
  // caller.
  cairo_save(cr);
  cairo_translate(cr, -dx, -dy);
  float shown[4];
  shown_colour::ShownInk(color, darkBackground, shown);
  cairo_set_source_rgba(cr, shown[0], shown[1], shown[2], shown[3]);
  cairo_new_path(cr);
  if (ConstantWidth(widths, first - 1)) {
    // One line of one width: the toolkit's own stroke, round throughout.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Cairo's line width is the full width, matching the discs of radius width / 2 on the other
    // branch.
    cairo_set_line_width(cr, widths[first - 1]);
    cairo_move_to(cr, xcoords[first - 1], ycoords[first - 1]);
    for (size_t i = first; i < n; ++i) cairo_line_to(cr, xcoords[i], ycoords[i]);
    cairo_stroke(cr);
  } else {
    // Width changing along the line: the union of each point's disc and
    // the bands between them, filled once, so no joint shows.
    auto outline = [&](cairo_t* c) {
      // Set on c itself, since the callback is also handed to image_pass::Paint and need not draw
      // on cr.
      cairo_set_source_rgba(c, shown[0], shown[1], shown[2], shown[3]);
      cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
      Disc(c, xcoords[first - 1], ycoords[first - 1], widths[first - 1] / 2.0);
      for (size_t i = first; i < n; ++i) {
        TangentBand(c, xcoords[i - 1], ycoords[i - 1], widths[i - 1] / 2.0, xcoords[i], ycoords[i], widths[i] / 2.0);
        Disc(c, xcoords[i], ycoords[i], widths[i] / 2.0);
      }
      cairo_fill(c);
    };
    if (n - first >= kImagePassPoints && image_pass::Worthwhile(cr)) {
      // The box of the centres, grown by the largest radius, holds everything the outline paints.
      float x0 = xcoords[first - 1], x1 = x0, y0 = ycoords[first - 1], y1 = y0, r = 0;
      for (size_t i = first - 1; i < n; ++i) {
        x0 = std::min(x0, xcoords[i]);
        x1 = std::max(x1, xcoords[i]);
        y0 = std::min(y0, ycoords[i]);
        y1 = std::max(y1, ycoords[i]);
        r = std::max(r, widths[i] / 2);
      }
      // A pixel more for the antialiased edge.
      image_pass::Paint(cr, x0 - r - 1, y0 - r - 1, x1 + r + 1, y1 + r + 1, outline);
    } else {
      outline(cr);
    }
  }
  cairo_restore(cr);
}

// Unlike Render, this undoes only the translation and leaves the round cap, the last segment's
// width and the source on cr.
void CStroke::RenderSegments(cairo_t* cr, unsigned from, float dx, float dy, bool darkBackground) const {
  cairo_translate(cr, -dx, -dy);
  float shown[4];
  shown_colour::ShownInk(color, darkBackground, shown);
  cairo_set_source_rgba(cr, shown[0], shown[1], shown[2], shown[3]);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (size_t i = from > 0 ? from : 1; i < xcoords.size(); ++i) {
    cairo_move_to(cr, xcoords[i - 1], ycoords[i - 1]);
    cairo_line_to(cr, xcoords[i], ycoords[i]);
    cairo_set_line_width(cr, widths[i - 1]);
    cairo_stroke(cr);
  }
  cairo_translate(cr, dx, dy);
}

// Flag i marks the segment ending at point i, drawn 6 wider than the ink; the loop starts at 1, so
// a flag on point 0 alone draws nothing.
void CStroke::RenderSelection(cairo_t* cr, float dx, float dy, bool darkBackground) const {
  if (selected.empty()) return;
  cairo_translate(cr, -dx, -dy);
  float shown[4];
  shown_colour::ShownInk(color, darkBackground, shown);
  cairo_set_source_rgba(cr, shown[0], shown[1], shown[2], shown[3]);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Thinning or appending after the hit test can leave fewer flags than points.
  size_t n = std::min(xcoords.size(), selected.size());
  for (size_t i = 1; i < n; ++i) {
    if (!selected[i]) continue;
    cairo_move_to(cr, xcoords[i - 1], ycoords[i - 1]);
    cairo_line_to(cr, xcoords[i], ycoords[i]);
    cairo_set_line_width(cr, widths[i - 1] + 6.0);
    cairo_stroke(cr);
  }
  cairo_translate(cr, dx, dy);
}
