// Painting through an image must land on the very pixels painting
// directly does, whatever the target's transformation, scale, offset and
// clip, and leave what lies under it as OVER would.
#include "ink/image_pass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ink/stroke.h"

namespace {

// A surface as a window of a scaled screen gives it, painted with a
// background so OVER shows.
struct SImage {
  cairo_surface_t* surface;
  cairo_t* cr;
  SImage(int w, int h, double scale, double offset) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_surface_set_device_offset(surface, offset, offset);
    cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.2, 0.5, 0.1, 0.6);
    cairo_paint(cr);
  }
  ~SImage() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The largest difference of a byte against another image of the same size.
  int MostDifferent(const SImage& other) const {
    int most = 0;
    EachByte(other, [&most](int a, int b) { most = std::max(most, std::abs(a - b)); });
    return most;
  }
  long Changed(const SImage& other) const {
    long changed = 0;
    EachByte(other, [&changed](int a, int b) { changed += a != b; });
    return changed;
  }
  // Each byte of this image with the same byte of another of its size.
  template <class Visit>
  void EachByte(const SImage& other, Visit visit) const {
    cairo_surface_flush(surface);
    cairo_surface_flush(other.surface);
    const unsigned char* a = cairo_image_surface_get_data(surface);
    const unsigned char* b = cairo_image_surface_get_data(other.surface);
    const int size = cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface);
    for (int i = 0; i < size; ++i) visit(int(a[i]), int(b[i]));
  }
};

// A stroke of changing width with sharp turns, partly outside any box.
CStroke Zigzag() {
  CStroke s;
  s.color[0] = 0.8f;
  s.color[2] = 0.3f;
  s.color[3] = 0.7f;  // translucent: a seam or a double blend would show
  for (int i = 0; i < 40; ++i) s.Append(5.3f + float(i) * 3.1f, 10.7f + float((i % 4) * 9), 1.5f + float(i % 5));
  return s;
}

TEST(ImagePassTest, PaintsThePixelsAPathPaintsDirectly) {
  struct SCase {
    const char* name;
    double scale, offset, tx, ty, zoom;
    bool clip;
  };
  const SCase cases[] = {
      {"plain", 1, 0, 0, 0, 1, false},
      {"moved by a fraction", 1, 0, 3.4, -2.6, 1, false},
      {"zoomed", 1, 0, 1, 2, 1.7, false},
      {"scaled screen", 2, 0, 0, 0, 1, false},
      {"scaled screen with offset", 2, 7, 0.5, 1.5, 1, false},
      {"clipped", 1, 3, 0, 0, 1, true},
      {"scaled and clipped", 2, 5, 1.25, 0, 1.3, true},
  };
  const CStroke s = Zigzag();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SImage direct(320, 160, c.scale, c.offset), passed(320, 160, c.scale, c.offset);
    for (cairo_t* cr : {direct.cr, passed.cr}) {
      // Whole pixels, as the toolkit's exposed regions and a drawing's
      // repainted areas are.
      if (c.clip) {
        cairo_rectangle(cr, 20, 12, 60, 26);
        cairo_clip(cr);
      }
      cairo_translate(cr, c.tx, c.ty);
      cairo_scale(cr, c.zoom, c.zoom);
    }
    auto paint = [&s](cairo_t* cr) { s.Render(cr, 1, 0, 0); };
    paint(direct.cr);
    image_pass::Paint(passed.cr, 0, 0, 140, 50, paint);
    SImage untouched(320, 160, c.scale, c.offset);
    ASSERT_GT(direct.Changed(untouched), 100) << "the stroke painted nothing";
    // Rounding of OVER may differ by one step; a shifted or resampled
    // image differs by far more along every edge.
    EXPECT_LE(direct.MostDifferent(passed), 1);
  }
}

TEST(ImagePassTest, PaintsNothingOutsideItsBoxOrClip) {
  const CStroke s = Zigzag();
  SImage passed(200, 100, 1, 0), untouched(200, 100, 1, 0);
  cairo_rectangle(passed.cr, 200, 0, 10, 10);  // wholly outside the surface
  cairo_clip(passed.cr);
  image_pass::Paint(passed.cr, 0, 0, 140, 50, [&s](cairo_t* cr) { s.Render(cr, 1, 0, 0); });
  EXPECT_EQ(passed.Changed(untouched), 0);
  cairo_reset_clip(passed.cr);
  // Only the box's pixels: the stroke reaches far past x = 30.
  image_pass::Paint(passed.cr, 0, 0, 30, 50, [&s](cairo_t* cr) { s.Render(cr, 1, 0, 0); });
  cairo_surface_flush(passed.surface);
  const unsigned char* a = cairo_image_surface_get_data(passed.surface);
  const unsigned char* b = cairo_image_surface_get_data(untouched.surface);
  const int stride = cairo_image_surface_get_stride(passed.surface);
  long inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) (x < 30 && y < 50 ? inside : outside) += a[y * stride + x * 4 + 3] != b[y * stride + x * 4 + 3];
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST(ImagePassTest, OnlyXSurfacesUnderOverGoThroughAnImage) {
  SImage image(10, 10, 1, 0);
  EXPECT_FALSE(image_pass::Worthwhile(image.cr));
  // A vector target keeps its paths: a PDF of a note must not turn its ink into pixels.
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  EXPECT_FALSE(image_pass::Worthwhile(cr));
  cairo_destroy(cr);
  cairo_surface_destroy(recording);
}

}  // namespace
