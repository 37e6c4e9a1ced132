// The colour ink is shown in, and the contrast maths the dark style's
// checks rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "ink/drawing_model.h"
#include "ink/shown_colour.h"
#include "ink/stroke.h"

namespace {

struct SCase {
  const char* what;
  float stored[4];
  bool dark;
  float shown[4];
};

// Expected values worked out by hand from HSL with the lightness L -> 1 - L.
const SCase kCases[] = {
    {"black on dark turns white", {0, 0, 0, 1}, true, {1, 1, 1, 1}},
    {"black on light stays", {0, 0, 0, 1}, false, {0, 0, 0, 1}},
    {"dark grey turns light grey", {0.2f, 0.2f, 0.2f, 1}, true, {0.8f, 0.8f, 0.8f, 1}},
    // Navy (0, 0, 0.4): hue 240, saturation 1, lightness 0.2 -> 0.8.
    {"navy keeps its hue", {0, 0, 0.4f, 1}, true, {0.6f, 0.6f, 1, 1}},
    // Dark red (0.4, 0, 0) with alpha: lightness 0.2 -> 0.8, alpha kept.
    {"dark red keeps hue and alpha", {0.4f, 0, 0, 0.5f}, true, {1, 0.6f, 0.6f, 0.5f}},
    // The default ink (0.141, 0.176, 0.231): lightness 0.186 -> 0.814,
    // saturation 0.242, hue 216.7: green sits between red and blue.
    {"default ink turns near-white", {0.141f, 0.176f, 0.231f, 1}, true, {0.769f, 0.804f, 0.859f, 1}},
    // Luminance 0.1726, lightness 0.45 -> 0.55.
    {"grey under the bound lightened", {0.45f, 0.45f, 0.45f, 1}, true, {0.55f, 0.55f, 0.55f, 1}},
    // Luminance 0.2623 (0.55 grey): at or above the bound, kept.
    {"light enough is kept", {0.55f, 0.55f, 0.55f, 1}, true, {0.55f, 0.55f, 0.55f, 1}},
    {"yellow is kept", {0.9f, 0.8f, 0.1f, 1}, true, {0.9f, 0.8f, 0.1f, 1}},
    // Pure blue: luminance 0.07 but lightness 0.5; inverting would not
    // lighten it, so it is kept.
    {"pure blue is kept", {0, 0, 1, 1}, true, {0, 0, 1, 1}},
    // A violet above half lightness yet dark by luminance would darken.
    {"light violet is not darkened", {0.4f, 0.3f, 1, 1}, true, {0.4f, 0.3f, 1, 1}},
};

}  // namespace

TEST(ShownColourTest, DarkInkIsInvertedInLightnessWithItsHueKept) {
  for (const SCase& c : kCases) {
    float shown[4];
    shown_colour::ShownInk(c.stored, c.dark, shown);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(shown[i], c.shown[i], 0.002) << c.what << " component " << i;
  }
}

TEST(ShownColourTest, ShownInkReadsOnTheDarkEditorBackground) {
  // The dark scheme's paper, #1e1e1e: every dark palette colour that is
  // inverted ends well clear of it.
  const double paper = shown_colour::RelativeLuminance(0x1e / 255.0, 0x1e / 255.0, 0x1e / 255.0);
  const float palette[][4] = {{0.141f, 0.176f, 0.231f, 1}, {0.753f, 0.110f, 0.157f, 1}, {0.506f, 0.239f, 0.612f, 1},
                              {0.596f, 0.416f, 0.267f, 1}, {0, 0, 0, 1}};
  for (const auto& stored : palette) {
    float shown[4];
    shown_colour::ShownInk(stored, true, shown);
    double before = shown_colour::RelativeLuminance(stored[0], stored[1], stored[2]);
    double after = shown_colour::RelativeLuminance(shown[0], shown[1], shown[2]);
    EXPECT_GT(after, before) << stored[0] << "," << stored[1] << "," << stored[2];
    EXPECT_GE(shown_colour::ContrastRatio(after, paper), 3.0) << stored[0] << "," << stored[1] << "," << stored[2];
  }
}

TEST(ShownColourTest, LuminanceAndContrastMatchWcag) {
  struct {
    double r, g, b, luminance;
  } table[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0.2126}, {0, 1, 0, 0.7152}, {0, 0, 1, 0.0722},
               // #777777: the grey whose contrast with white is 4.48.
               {0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0, 0.1845}};
  for (const auto& row : table)
    EXPECT_NEAR(shown_colour::RelativeLuminance(row.r, row.g, row.b), row.luminance, 0.0005)
        << row.r << "," << row.g << "," << row.b;
  EXPECT_NEAR(shown_colour::ContrastRatio(0, 1), 21.0, 1e-9);
  EXPECT_NEAR(shown_colour::ContrastRatio(1, 0), 21.0, 1e-9);
  EXPECT_NEAR(shown_colour::ContrastRatio(0.1845, 1), 4.48, 0.01);
}

TEST(ShownColourTest, ScreenPictureShowsInvertedInkWhilePngKeepsStored) {
  CDrawingModel model;
  model.Resize(40, 20, 0, 0);
  CStroke stroke;
  stroke.color[3] = 1;  // black
  stroke.Append(5, 10, 6);
  stroke.Append(35, 10, 6);
  model.AddStroke(stroke, true, 0, 0);

  CCanvas light(40, 20), dark(40, 20);
  model.Render(light.cr());
  model.Render(dark.cr(), 1.0, true);
  // Premultiplied BGRA in the middle of the stroke.
  EXPECT_EQ(light.Pixel(20, 10)[0], 0);
  EXPECT_EQ(light.Pixel(20, 10)[3], 255);
  EXPECT_EQ(dark.Pixel(20, 10)[0], 255);
  EXPECT_EQ(dark.Pixel(20, 10)[1], 255);
  EXPECT_EQ(dark.Pixel(20, 10)[2], 255);
  // The stored record and the picture that leaves the screen are black.
  EXPECT_FLOAT_EQ(model.Strokes()[0].color[0], 0.0f);
  std::vector<uint8_t> png = model.RenderPng();
  struct SReader {
    const std::vector<uint8_t>& bytes;
    size_t at;
  } reader{png, 0};
  cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<SReader*>(closure);
        if (r->at + length > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
        std::copy(r->bytes.begin() + long(r->at), r->bytes.begin() + long(r->at + length), data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  const unsigned char* pixel = cairo_image_surface_get_data(picture) + 10 * cairo_image_surface_get_stride(picture) + 20 * 4;
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(pixel[3], 255);
  cairo_surface_destroy(picture);
}
