#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ink/point_grid.h"

namespace {

CStroke Points(const std::vector<std::pair<float, float>>& points, float width = 2) {
  CStroke s;
  for (auto& p : points) s.Append(p.first, p.second, width);
  return s;
}

// A grid over strokes, with their cell index, as a drawing keeps them.
struct SGrid {
  CSegmentIndex index;
  CPointGrid grid;
  SGrid(const std::vector<CStroke>& strokes, int width, int height) {
    for (size_t k = 0; k < strokes.size(); ++k) index.Add(strokes[k], int(k));
    grid.Build(strokes, width, height, index);
  }
  // A stroke added later, as a drawing adds it: index first.
  bool Add(const CStroke& s, int k) {
    index.Add(s, k);
    bool inside = true;
    ForEachSegment(s, k, [&](const SSegment& segment) { inside = grid.Mark(segment) && inside; });
    return inside;
  }
};

// The grid may say "maybe" wrongly, never "no": wherever the eraser's own
// test finds ink within reach, the grid must say "maybe".
TEST(PointGridTest, NeverMissesInkTheEraserWouldTouch) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coordinate(0, 200), width(0.5f, 4);
  std::uniform_int_distribution<int> whole(0, 200);
  for (int round = 0; round < 40; ++round) {
    std::vector<CStroke> strokes;
    for (int k = 0; k < 4; ++k) {
      CStroke s;
      // Whole and half pixels land on tile edges; long segments cross many.
      for (int j = 0; j < 4; ++j)
        s.Append(round % 2 ? coordinate(rng) : float(whole(rng)) / float(j % 2 + 1), coordinate(rng), width(rng));
      strokes.push_back(s);
    }
    strokes.push_back(Points({{coordinate(rng), coordinate(rng)}}, width(rng)));  // a dot
    // The drawing's size covers its ink, so later ink inside it fits.
    SGrid g(strokes, 205, 205);
    // Some of the grid is worked out before more strokes come, some after.
    g.grid.MayHold(50, 50, 2);
    CStroke later;
    for (int j = 0; j < 4; ++j) later.Append(5 + coordinate(rng) * 0.95f, 5 + coordinate(rng) * 0.95f, 2);
    ASSERT_TRUE(g.Add(later, 5));
    strokes.push_back(later);
    int said_no = 0;
    for (int q = 0; q < 2000; ++q) {
      float x = coordinate(rng) - 5, y = coordinate(rng) - 5;
      float r = std::vector<float>{1, 2, 2.5f, 3}[size_t(q % 4)];
      bool hit = false;
      for (size_t k = 0; k < strokes.size(); ++k)
        ForEachSegment(strokes[k], int(k), [&](const SSegment& s) { hit = hit || Touches(s, x, y, r); });
      bool maybe = g.grid.MayHold(x, y, r);
      if (hit) {
        ASSERT_TRUE(maybe) << "round " << round << " at " << x << ", " << y << " r " << r;
      }
      said_no += maybe ? 0 : 1;
    }
    // And it does rule out much of the empty space.
    EXPECT_GT(said_no, 400) << "round " << round;
  }
}

TEST(PointGridTest, CasesAtTheEdges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> points;
    float x, y, r;
    bool maybe;
  } cases[] = {
      {"far away", {{10, 10}}, 100, 100, 2, false},
      {"a dot's ink just within reach", {{10, 10}}, 12.9f, 10, 2, true},
      {"out of reach on the axis, two pixels on", {{10, 10}}, 14.5f, 10, 2, false},
      {"midway along a long segment", {{10, 10}, {60, 10}}, 35, 12.5f, 2, true},
      {"beside a long diagonal", {{10, 10}, {90, 70}}, 52, 40, 1, true},
      {"clear of a long diagonal", {{10, 10}, {90, 70}}, 40, 50, 1, false},
      {"beyond the grid's last row", {{10, 10}}, 10, 5000, 2, false},
      {"ink reaching left of the drawing", {{0, 0}}, -1.5f, 0, 2, true},
      {"a point left of the drawing, found where it is", {{-4, 10}, {-4, 12}}, -6, 11, 2, true},
      {"a point left of the drawing leaves the rest clear", {{-4, 10}, {50, 50}}, 120, 120, 2, false},
      {"a point at infinity makes every place a maybe", {{std::numeric_limits<float>::infinity(), 1}}, 120, 120, 2,
       true},
      {"a NaN point is never within reach", {{nan, nan}}, 0, 0, 2, false},
      {"a NaN question is a maybe", {{10, 10}}, nan, 10, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SGrid g({Points(c.points)}, 100, 100);
    EXPECT_EQ(g.grid.MayHold(c.x, c.y, c.r), c.maybe);
  }
}

TEST(PointGridTest, InkOutsideIsRefusedAndABuildTakesItIn) {
  std::vector<CStroke> strokes = {Points({{10, 10}})};
  SGrid g(strokes, 20, 20);
  strokes.push_back(Points({{500, 400}}));
  EXPECT_FALSE(g.Add(strokes.back(), 1));
  g.grid.Build(strokes, 20, 20, g.index);
  EXPECT_TRUE(g.grid.MayHold(501, 400, 2));
  EXPECT_FALSE(g.grid.MayHold(300, 300, 2));
}

TEST(PointGridTest, UnbuiltGridSaysMaybe) {
  CPointGrid grid;
  EXPECT_TRUE(grid.MayHold(5, 5, 2));
}

}  // namespace
