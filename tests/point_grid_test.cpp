/*
 * Checks CPointGrid, which answers whether any stroke point may lie within a radius of a place:
 * "maybe" may be wrong, but "no" must never be. Build fills the grid from strokes and a drawing
 * size, Mark adds one later point, and MayHold answers queries. A seeded random test compares
 * MayHold with a brute-force distance check, and a table covers edges, outside points, infinity
 * and NaN. Further tests check that Mark refuses points outside the drawing until a rebuild, and
 * that an unbuilt grid answers "maybe".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "drawing/point_grid.h"

namespace {

// Builds one stroke from coordinate pairs, each point appended with 2 as its third value.
CStroke Points(const std::vector<std::pair<float, float>>& points) {
  CStroke s;
  for (auto& p : points) s.Append(p.first, p.second, 2);
  return s;
}

// The grid may say "maybe" wrongly, never "no": wherever the eraser's own
// test finds a point within reach, the grid must say "maybe".
TEST(PointGridTest, NeverMissesAPointTheEraserWouldHit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coordinate(0, 200);
  std::uniform_int_distribution<int> whole(0, 200);
  for (int round = 0; round < 50; ++round) {
    std::vector<CStroke> strokes;
    for (int k = 0; k < 5; ++k) {
      CStroke s;
      // Whole and half pixels land on block edges.
      for (int j = 0; j < 8; ++j)
        s.Append(round % 2 ? coordinate(rng) : float(whole(rng)) / (j % 2 + 1), coordinate(rng), 2);
      strokes.push_back(s);
    }
    CPointGrid grid;
    // The drawing's size covers its points, so later points inside it fit.
    grid.Build(strokes, 201, 201);
    // Some points come later, as strokes added to a drawing do.
    CStroke later;
    for (int j = 0; j < 8; ++j) {
      later.Append(coordinate(rng), coordinate(rng), 2);
      // Each later point lies in 0..200, inside the 201 by 201 drawing, so Mark must accept it;
      // the stroke then joins the brute-force list below.
      ASSERT_TRUE(grid.Mark(later.xcoords.back(), later.ycoords.back()));
    }
    strokes.push_back(later);
    int said_no = 0;
    for (int q = 0; q < 2000; ++q) {
      // Queries span -5..195, so some fall left of or above the grid.
      float x = coordinate(rng) - 5, y = coordinate(rng) - 5;
      // The radius cycles 1, 2, 2.5, 3 as q runs 0, 1, 2, 3.
      float r = std::vector<float>{1, 2, 2.5f, 3}[size_t(q % 4)];
      bool hit = false;
      for (const CStroke& s : strokes)
        for (size_t j = 0; j < s.xcoords.size(); ++j) {
          float ex = s.xcoords[j] - x, ey = s.ycoords[j] - y;
          // Strictly within reach: with r = 2, a point exactly 2 away gives 4 > 4, false, so it is
          // no hit.
          hit = hit || r * r > ex * ex + ey * ey;
        }
      bool maybe = grid.MayHold(x, y, r);
      if (hit) {
        ASSERT_TRUE(maybe) << "round " << round << " at " << x << ", " << y << " r " << r;
      }
      // Counts definite "no" answers; more than half of the 2000 queries must get one.
      said_no += maybe ? 0 : 1;
    }
    // And it does rule out most of the empty space.
    EXPECT_GT(said_no, 1000) << "round " << round;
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
      {"just within reach", {{10, 10}}, 12.9f, 10, 3, true},
      {"out of reach on the axis, two blocks on", {{10, 10}}, 14.5f, 10, 2, false},
      {"beyond the grid's last row", {{10, 10}}, 10, 5000, 2, false},
      {"left of the grid", {{0, 0}}, -1.5f, 0, 2, true},
      {"a point left of the drawing makes every place a maybe", {{-4, 10}, {50, 50}}, 120, 120, 2, true},
      {"a point at infinity likewise", {{std::numeric_limits<float>::infinity(), 1}}, 120, 120, 2, true},
      {"a NaN point is never within reach", {{nan, nan}}, 0, 0, 2, false},
      {"a NaN question is a maybe", {{10, 10}}, nan, 10, 2, true},
  };
  // "Just within reach" is 2.9 from the point against r = 3; "two blocks on" is 4.5 away against r
  // = 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPointGrid grid;
    // Each case builds a 100 by 100 drawing from one stroke, so y = 5000 lies past the last row
    // and (-4, 10) lies outside the drawing.
    grid.Build({Points(c.points)}, 100, 100);
    EXPECT_EQ(grid.MayHold(c.x, c.y, c.r), c.maybe);
  }
}

TEST(PointGridTest, APointOutsideIsRefusedAndABuildTakesItIn) {
  CPointGrid grid;
  std::vector<CStroke> strokes = {Points({{10, 10}})};
  grid.Build(strokes, 20, 20);
  // (500, 400) lies outside the 20 by 20 drawing, so Mark returns false.
  EXPECT_FALSE(grid.Mark(500, 400));
  strokes.push_back(Points({{500, 400}}));
  // Rebuilding with the point in the strokes takes it in; (501, 400) is 1 from it, within r = 2.
  grid.Build(strokes, 20, 20);
  EXPECT_TRUE(grid.MayHold(501, 400, 2));
  EXPECT_FALSE(grid.MayHold(300, 300, 2));
}

TEST(PointGridTest, UnbuiltGridSaysMaybe) {
  CPointGrid grid;
  // Before any Build, MayHold answers true.
  EXPECT_TRUE(grid.MayHold(5, 5, 2));
}

}  // namespace
