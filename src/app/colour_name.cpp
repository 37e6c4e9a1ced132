#include "app/colour_name.h"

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
    {"Blue", 0x99c1f1},   {"Blue", 0x62a0ea},   {"Blue", 0x3584e4},   {"Blue", 0x1c71d8},   {"Blue", 0x1a5fb4},
    {"Blue", 0x0000ff},   {"Blue", 0x000080},   {"Green", 0x8ff0a4},  {"Green", 0x57e389},  {"Green", 0x33d17a},
    {"Green", 0x2ec27e},  {"Green", 0x26a269},  {"Green", 0x00ff00},  {"Green", 0x008000},  {"Yellow", 0xf9f06b},
    {"Yellow", 0xf8e45c}, {"Yellow", 0xf6d32d}, {"Yellow", 0xf5c211}, {"Yellow", 0xe5a50a}, {"Yellow", 0xffff00},
    {"Orange", 0xffbe6f}, {"Orange", 0xffa348}, {"Orange", 0xff7800}, {"Orange", 0xe66100}, {"Orange", 0xc64600},
    {"Red", 0xf66151},    {"Red", 0xed333b},    {"Red", 0xe01b24},    {"Red", 0xc01c28},    {"Red", 0xa51d2d},
    {"Red", 0xff0000},    {"Red", 0x800000},    {"Purple", 0xdc8add}, {"Purple", 0xc061cb}, {"Purple", 0x9141ac},
    {"Purple", 0x813d9c}, {"Purple", 0x613583}, {"Purple", 0x800080}, {"Pink", 0xffc0cb},   {"Pink", 0xff69b4},
    {"Pink", 0xff00ff},   {"Brown", 0xcdab8f},  {"Brown", 0xb5835a},  {"Brown", 0x986a44},  {"Brown", 0x865e3c},
    {"Brown", 0x63452c},  {"White", 0xffffff},  {"White", 0xf6f5f4},  {"Grey", 0xdeddda},   {"Grey", 0xc0bfbc},
    {"Grey", 0x9a9996},   {"Grey", 0x808080},   {"Grey", 0x77767b},   {"Grey", 0x5e5c64},   {"Black", 0x3d3846},
    {"Black", 0x241f31},  {"Black", 0x000000},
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
  return best && bestDistance <= kTolerance ? best : "Custom colour";
}
