// The eraser's cell index: ink is found all along a segment, however many
// cells it crosses, and stroke numbers follow removals.
#include <gtest/gtest.h>

#include "ink/segment_index.h"

namespace {

CStroke Line(std::vector<std::pair<float, float>> points, float width = 2) {
  CStroke s;
  for (auto& p : points) s.Append(p.first, p.second, width);
  return s;
}

TEST(SegmentIndexTest, FindsInkAlongLongSegmentsAndFollowsRemovals) {
  CSegmentIndex index;
  index.Add(Line({{0, 0}, {300, 0}}), 0);           // across 19 cells
  index.Add(Line({{0, 50}, {1e7f, 50}}), 1);         // too long for cells
  index.Add(Line({{100, 100}}, 4), 2);               // a dot
  index.Add(Line({{-40, -40}, {-10, -25}}), 3);      // left of and above the drawing
  struct {
    float x, y, r;
    int stroke;
  } cases[] = {
      {150, 2.9f, 2, 0},   {150, 3.1f, 2, -1},  {299, -1.9f, 1, 0}, {303.1f, 0, 2, -1},
      {5e6f, 51, 1, 1},    {100, 102.9f, 1, 2}, {100, 103.1f, 1, -1}, {-25, -32, 1, 3},
      {-25, -40, 1, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(index.FindTouching(c.x, c.y, c.r), c.stroke) << c.x << "," << c.y << " r " << c.r;

  index.RemoveStroke(0);
  EXPECT_EQ(index.FindTouching(150, 0, 2), -1);
  EXPECT_EQ(index.FindTouching(5e6f, 51, 1), 0);
  EXPECT_EQ(index.FindTouching(100, 100, 1), 1);
  EXPECT_EQ(index.FindTouching(-25, -32, 1), 2);
}

}  // namespace
