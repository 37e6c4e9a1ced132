// Painting a path through an image in memory. Cairo fills a path on an X
// server's surface by cutting it into trapezoids on the client; for the
// outline of a stroke of changing width (a disc at every point, each
// overlapping the next) that costs several times what rasterising the
// same path in memory does. These paint such work into an image of the
// box it touches and lay that image onto the target, pixel for pixel.
#pragma once

#include <cairo.h>

#include <functional>

namespace image_pass {

// Whether painting on the context's current target is better done through
// an image: an X surface (Xlib or XCB) under the OVER operator. Images keep
// painting directly, and vector targets (PDF, SVG, recordings) keep their
// paths.
bool Worthwhile(cairo_t* cr);

// Runs `paint` on a context over a transparent image that covers the
// user-space box x0..x1, y0..y1 (cut to the context's clip) with the same
// transformation, tolerance and antialiasing, then lays the image onto
// the context with OVER under its clip. `paint` sets its own source. A
// clip through the middle of a pixel cuts the finished image there, not
// each shape: on the whole pixels the toolkit clips to, the same.
void Paint(cairo_t* cr, double x0, double y0, double x1, double y1, const std::function<void(cairo_t*)>& paint);

// Paint where Worthwhile, else `paint` on the context directly.
void PaintWhereWorthwhile(cairo_t* cr, double x0, double y0, double x1, double y1,
                          const std::function<void(cairo_t*)>& paint);

}  // namespace image_pass
