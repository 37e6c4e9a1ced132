#include "app/colour_name.h"

#include <glib/gi18n.h>

#include <cmath>
#include <limits>

namespace {

struct SLab {
  double l, a, b;
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIELAB under D65: distances there follow what people see far better
// than distances between RGB values.
SLab ToLab(double red, double green, double blue) {
  const double r = Linear(red), g = Linear(green), b = Linear(blue);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Each name stands for several shades (the desktop's palette and the pure
// colours), since one sample per name puts a bright blue nearer to purple
// than to a middle blue.
struct SSample {
  const char* name;
  unsigned rgb;
};
const SSample kSamples[] = {
    {N_("Blue"), 0x99c1f1},   {N_("Blue"), 0x62a0ea},   {N_("Blue"), 0x3584e4},   {N_("Blue"), 0x1c71d8},   {N_("Blue"), 0x1a5fb4},
    {N_("Blue"), 0x0000ff},   {N_("Blue"), 0x000080},   {N_("Green"), 0x8ff0a4},  {N_("Green"), 0x57e389},  {N_("Green"), 0x33d17a},
    {N_("Green"), 0x2ec27e},  {N_("Green"), 0x26a269},  {N_("Green"), 0x00ff00},  {N_("Green"), 0x008000},  {N_("Yellow"), 0xf9f06b},
    {N_("Yellow"), 0xf8e45c}, {N_("Yellow"), 0xf6d32d}, {N_("Yellow"), 0xf5c211}, {N_("Yellow"), 0xe5a50a}, {N_("Yellow"), 0xffff00},
    {N_("Orange"), 0xffbe6f}, {N_("Orange"), 0xffa348}, {N_("Orange"), 0xff7800}, {N_("Orange"), 0xe66100}, {N_("Orange"), 0xc64600},
    {N_("Red"), 0xf66151},    {N_("Red"), 0xed333b},    {N_("Red"), 0xe01b24},    {N_("Red"), 0xc01c28},    {N_("Red"), 0xa51d2d},
    {N_("Red"), 0xff0000},    {N_("Red"), 0x800000},    {N_("Purple"), 0xdc8add}, {N_("Purple"), 0xc061cb}, {N_("Purple"), 0x9141ac},
    {N_("Purple"), 0x813d9c}, {N_("Purple"), 0x613583}, {N_("Purple"), 0x800080}, {N_("Pink"), 0xffc0cb},   {N_("Pink"), 0xff69b4},
    {N_("Pink"), 0xff00ff},   {N_("Brown"), 0xcdab8f},  {N_("Brown"), 0xb5835a},  {N_("Brown"), 0x986a44},  {N_("Brown"), 0x865e3c},
    {N_("Brown"), 0x63452c},  {N_("White"), 0xffffff},  {N_("White"), 0xf6f5f4},  {N_("Grey"), 0xdeddda},   {N_("Grey"), 0xc0bfbc},
    {N_("Grey"), 0x9a9996},   {N_("Grey"), 0x808080},   {N_("Grey"), 0x77767b},   {N_("Grey"), 0x5e5c64},   {N_("Black"), 0x3d3846},
    {N_("Black"), 0x241f31},  {N_("Black"), 0x000000},
};

// Farther than this from every sample, a colour has no everyday name.
constexpr double kTolerance = 20.0;

}  // namespace

std::string ColourName(double red, double green, double blue) {
  auto clamp = [](double c) { return std::isnan(c) ? 0.0 : c < 0.0 ? 0.0 : c > 1.0 ? 1.0 : c; };
  const SLab lab = ToLab(clamp(red), clamp(green), clamp(blue));
  const char* best = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  for (const SSample& sample : kSamples) {
    const SLab s =
        ToLab(((sample.rgb >> 16) & 0xff) / 255.0, ((sample.rgb >> 8) & 0xff) / 255.0, (sample.rgb & 0xff) / 255.0);
    const double distance = std::hypot(lab.l - s.l, lab.a - s.a, lab.b - s.b);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = sample.name;
    }
  }
  return best && bestDistance <= kTolerance ? best : N_("Custom colour");
}
