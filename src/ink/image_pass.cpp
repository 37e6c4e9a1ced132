#include "ink/image_pass.h"

#include <algorithm>
#include <cmath>

namespace image_pass {

namespace {

// Above this many pixels (16 MB of image) a box is painted directly; a
// whole large drawing then still goes through one small image per stroke.
const double kMaxPixels = 2048.0 * 2048.0;

}  // namespace

bool Worthwhile(cairo_t* cr) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  const cairo_surface_type_t type = cairo_surface_get_type(cairo_get_group_target(cr));
  return type == CAIRO_SURFACE_TYPE_XLIB || type == CAIRO_SURFACE_TYPE_XCB;
}

void Paint(cairo_t* cr, double x0, double y0, double x1, double y1, const std::function<void(cairo_t*)>& paint) {
  double c0, d0, c1, d1;
  cairo_clip_extents(cr, &c0, &d0, &c1, &d1);
  x0 = std::max(x0, c0);
  y0 = std::max(y0, d0);
  x1 = std::min(x1, c1);
  y1 = std::min(y1, d1);
  if (!(x0 < x1 && y0 < y1)) return;

  // The box in the target's pixels: its device box through the target's
  // own scale and offset.
  cairo_surface_t* target = cairo_get_group_target(cr);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  double px0 = HUGE_VAL, py0 = HUGE_VAL, px1 = -HUGE_VAL, py1 = -HUGE_VAL;
  const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    cairo_user_to_device(cr, &x, &y);
    x = x * sx + ox;
    y = y * sy + oy;
    px0 = std::min(px0, x);
    py0 = std::min(py0, y);
    px1 = std::max(px1, x);
    py1 = std::max(py1, y);
  }
  px0 = std::floor(px0);
  py0 = std::floor(py0);
  px1 = std::ceil(px1);
  py1 = std::ceil(py1);
  const double w = px1 - px0, h = py1 - py0;
  if (!(w >= 1 && h >= 1) || w * h > kMaxPixels || sx <= 0 || sy <= 0) {
    paint(cr);
    return;
  }

  // The image's device space is the target's, moved by whole pixels, so
  // the path lands on the same pixel grid and nothing is resampled.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  cairo_surface_set_device_scale(image, sx, sy);
  cairo_surface_set_device_offset(image, ox - px0, oy - py0);
  cairo_t* ic = cairo_create(image);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_set_matrix(ic, &matrix);
  cairo_set_tolerance(ic, cairo_get_tolerance(cr));
  cairo_set_antialias(ic, cairo_get_antialias(cr));
  paint(ic);
  cairo_destroy(ic);

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_new_path(cr);
  cairo_rectangle(cr, (px0 - ox) / sx, (py0 - oy) / sy, w / sx, h / sy);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void PaintWhereWorthwhile(cairo_t* cr, double x0, double y0, double x1, double y1,
                          const std::function<void(cairo_t*)>& paint) {
  if (Worthwhile(cr))
    Paint(cr, x0, y0, x1, y1, paint);
  else
    paint(cr);
}

}  // namespace image_pass
