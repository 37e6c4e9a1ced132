#include "app/colour_name.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColourNameTest, NearestEverydayNameOrCustom) {
  struct {
    double r, g, b;
    const char* name;
  } cases[] = {
      // The default palette, as the configuration ships it.
      {0.141, 0.176, 0.231, "Black"},
      {0.110, 0.443, 0.847, "Blue"},
      {0.753, 0.110, 0.157, "Red"},
      {0.149, 0.635, 0.412, "Green"},
      {0.902, 0.380, 0.000, "Orange"},
      {0.506, 0.239, 0.612, "Purple"},
      {0.596, 0.416, 0.267, "Brown"},
      // Pure and everyday colours, including the bright blue that a single
      // sample per name would call purple.
      {0, 0, 1, "Blue"},
      {0, 0, 0.5, "Blue"},
      {1, 0, 0, "Red"},
      {0.5, 0, 0, "Red"},
      {0, 1, 0, "Green"},
      {1, 0.84, 0, "Yellow"},
      {1, 0.75, 0.8, "Pink"},
      {1, 0, 1, "Pink"},
      {0, 0, 0, "Black"},
      {1, 1, 1, "White"},
      {0.8, 0.8, 0.8, "Grey"},
      {0.35, 0.35, 0.35, "Grey"},
      {0.2, 0.2, 0.2, "Black"},
      // Nothing everyday is near.
      {0, 0.5, 0.5, "Custom colour"},
      {0, 1, 1, "Custom colour"},
      {0.5, 0.5, 0, "Custom colour"},
      {0.6, 0.9, 0.2, "Custom colour"},
      // Components outside 0..1 count as their nearest end.
      {1.5, -0.2, -1, "Red"},
      {NAN, NAN, NAN, "Black"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourName(c.r, c.g, c.b), c.name) << c.r << "," << c.g << "," << c.b;
}
