/*
 * Compares colours by WCAG luminance and contrast, and lightens dark ink for a dark screen
 * background. ShownInk clamps the stored channels and leaves the colour as stored unless the
 * background is dark and the ink's luminance is below kDarkInkLuminance. Otherwise it goes through
 * HSL, mirrors the lightness about one half, and converts back to RGB.
 */
#include "ink/shown_colour.h"

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB transfer curve so that luminance is weighted on linear light.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct SHsl {
  double h, s, l;
};

SHsl ToHsl(double r, double g, double b) {
  double high = std::max({r, g, b}), low = std::min({r, g, b});
  double l = (high + low) / 2, d = high - low;
  // A grey has no hue: saturation 0 makes FromHsl return the lightness on all three channels.
  if (d <= 0) return {0, 0, l};
  double s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
  double h;
  if (high == r)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (high == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  // Hue is returned as a fraction of a turn, 0 to 1.
  return {h / 6, s, l};
}

double HueToRgb(double p, double q, double t) {
  // The red and blue channels are read at hue plus or minus a third, so t is wrapped back into
  // 0..1.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

void FromHsl(const SHsl& c, double& r, double& g, double& b) {
  if (c.s <= 0) {
    r = g = b = c.l;
    return;
  }
  double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, p = 2 * c.l - q;
  r = HueToRgb(p, q, c.h + 1.0 / 3);
  g = HueToRgb(p, q, c.h);
  b = HueToRgb(p, q, c.h - 1.0 / 3);
}

}  // namespace

namespace shown_colour {

double RelativeLuminance(double r, double g, double b) {
  return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

// The 0.05 added to both sides keeps black from dividing by zero: white against black gives 1.05 /
// 0.05 = 21.
double ContrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

void ShownInk(const float stored[4], bool darkBackground, float shown[4]) {
  // On the early returns, `shown` keeps the stored values unclamped, alpha included.
  std::copy(stored, stored + 4, shown);
  double r = std::clamp<double>(stored[0], 0, 1), g = std::clamp<double>(stored[1], 0, 1),
         b = std::clamp<double>(stored[2], 0, 1);
  if (!darkBackground || RelativeLuminance(r, g, b) >= kDarkInkLuminance) return;
  SHsl hsl = ToHsl(r, g, b);
  // A saturated blue or violet is dark by luminance yet already above
  // half lightness: inverting it would darken it on the dark background.
  if (hsl.l >= 0.5) return;
  // Black (l = 0) becomes white (l = 1), and a dark red at l = 0.2 becomes l = 0.8 with the same
  // hue.
  hsl.l = 1 - hsl.l;
  FromHsl(hsl, r, g, b);
  shown[0] = float(r);
  shown[1] = float(g);
  shown[2] = float(b);
}

}  // namespace shown_colour
