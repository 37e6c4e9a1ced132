// An ARGB32 image with a Cairo context on it, for looking at painted ink.
#pragma once

#include <cairo.h>

class CCanvas {
public:
  CCanvas(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), context(cairo_create(surface)) {}
  ~CCanvas() {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
  }
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  cairo_t* cr() const { return context; }
  // The pixel's bytes, premultiplied BGRA.
  const unsigned char* Pixel(int x, int y) const {
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4;
  }
  int Alpha(int x, int y) const { return Pixel(x, y)[3]; }
  // Alpha of every pixel, summed.
  long AlphaSum() const {
    long sum = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) sum += Alpha(x, y);
    return sum;
  }

private:
  cairo_surface_t* surface;
  cairo_t* context;
};
