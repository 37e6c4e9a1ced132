#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas.h"
#include "ink/stroke.h"

namespace {

struct Pt {
  float x, y, w;
};

CStroke Make(const std::vector<Pt>& points) {
  CStroke s;
  for (const Pt& p : points) s.Append(p.x, p.y, p.w);
  return s;
}

std::string SimplifyOutput(CStroke& s) {
  testing::internal::CaptureStdout();
  s.Simplify();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(StrokeTest, SimplifyThinsByTurnDistanceAndWidth) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
    std::vector<float> kept_x;  // x of the points left, in order
    const char* message;
  } cases[] = {
      // D is 15 at the third point, which does not count; 20 at the fourth.
      {"straight line 5 px apart", {{0, 0, 2}, {5, 0, 2}, {10, 0, 2}, {15, 0, 2}, {20, 0, 2}}, {0, 15, 20},
       "old: 5, new: 3\n"},
      {"right angle", {{0, 0, 2}, {3, 0, 2}, {3, 3, 2}}, {0, 3, 3}, "old: 3, new: 3\n"},
      {"width change", {{0, 0, 2.0f}, {1, 0, 2.4f}, {2, 0, 2.4f}}, {0, 1, 2}, "old: 3, new: 3\n"},
      {"small width change", {{0, 0, 2.0f}, {1, 0, 2.25f}, {2, 0, 2.25f}}, {0, 2}, "old: 3, new: 2\n"},
      // Small turns add up: 0.1 each, kept once the sum passes 0.15.
      {"turns accumulate",
       {{0, 0, 1}, {1, 0, 1}, {2, 0.1f, 1}, {3, 0.3f, 1}, {4, 0.6f, 1}, {5, 1.0f, 1}},
       {0, 2, 4, 5},
       "old: 6, new: 4\n"},
      {"two points untouched", {{0, 0, 1}, {50, 50, 1}}, {0, 50}, ""},
      {"one point untouched", {{7, 7, 1}}, {7}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStroke s = Make(c.in);
    s.color[0] = 0.5f;
    s.selected = {true, false};
    EXPECT_EQ(SimplifyOutput(s), c.message);
    EXPECT_EQ(s.xcoords, c.kept_x);
    EXPECT_EQ(s.ycoords.size(), c.kept_x.size());
    EXPECT_EQ(s.widths.size(), c.kept_x.size());
    EXPECT_EQ(s.color[0], 0.5f);
    EXPECT_EQ(s.selected.size(), 2u);
  }
}

TEST(StrokeTest, SimplifyKeepsWidthsOfKeptPoints) {
  CStroke s = Make({{0, 0, 1}, {5, 0, 2}, {10, 0, 3}, {15, 0, 4}, {20, 0, 5}});
  SimplifyOutput(s);
  // Every width step is above 0.3, so every point stays with its own width.
  EXPECT_EQ(s.widths, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(StrokeTest, TurnSine) {
  CStroke s = Make({{0, 0, 1}});
  EXPECT_EQ(s.TurnSine(5, 5), 0.0f);
  s.Append(10, 0, 1);
  EXPECT_FLOAT_EQ(std::fabs(s.TurnSine(10, 10)), 1.0f);
  EXPECT_FLOAT_EQ(s.TurnSine(20, 0), 0.0f);
  EXPECT_NEAR(std::fabs(s.TurnSine(20, 10)), std::sqrt(0.5f), 1e-6);
  EXPECT_TRUE(std::isnan(s.TurnSine(10, 0)));  // coincident with the last point
}

TEST(StrokeTest, ResetAndLastPoint) {
  CStroke s;
  float x = -1, y = -2;
  s.LastPoint(x, y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -2);
  s.color[3] = 1;
  s.Append(1, 2, 3);
  s.Append(4, 5, 6);
  s.SelectInRect(0, 10, 0, 10);
  s.LastPoint(x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  s.Reset();
  EXPECT_TRUE(s.xcoords.empty() && s.ycoords.empty() && s.widths.empty());
  EXPECT_EQ(s.color[3], 1);
  EXPECT_EQ(s.selected.size(), 2u);
  CStroke copy = s;  // deep copy
  copy.selected.clear();
  EXPECT_EQ(s.selected.size(), 2u);
}

TEST(StrokeTest, BoundsAndClamp) {
  float x0, x1, y0, y1;
  CStroke one = Make({{10, 20, 3}});
  one.GetBounds(x0, x1, y0, y1);
  EXPECT_EQ((std::vector<float>{x0, x1, y0, y1}), (std::vector<float>{7, 13, 17, 23}));

  CStroke s = Make({{10, 20, 1}, {30, 5, 4}, {2, 8, 0.5f}});
  s.GetBounds(x0, x1, y0, y1);
  EXPECT_EQ((std::vector<float>{x0, x1, y0, y1}), (std::vector<float>{1.5f, 34, 1, 21}));

  struct Case {
    Pt in;
    float left, top;
    Pt out;
  } cases[] = {
      {{1, 5, 3}, 0, 0, {3, 5, 3}},
      {{10, 10, 3}, 0, 0, {10, 10, 3}},
      {{3, 3, 3}, 0, 0, {3, 3, 3}},  // x - w == left: not moved
      {{-4, -9, 1}, 2, 5, {3, 6, 1}},
  };
  for (const Case& c : cases) {
    CStroke t = Make({c.in});
    t.ClampMin(c.left, c.top);
    EXPECT_EQ(t.xcoords[0], c.out.x);
    EXPECT_EQ(t.ycoords[0], c.out.y);
    EXPECT_EQ(t.widths[0], c.out.w);
  }
}

TEST(StrokeTest, SelectInRectIsStrictOverlap) {
  // A point at (10, 10) of width 2 covers the square 8..12.
  struct Case {
    float x0, x1, y0, y1;
    bool hit;
  } cases[] = {
      {0, 9, 0, 9, true},    {12, 20, 0, 20, false},  // touches the right edge only
      {0, 8, 0, 20, false},  {0, 20, 12, 20, false}, {0, 20, 0, 8, false},
      {11.9f, 20, 11.9f, 20, true}, {9, 11, 9, 11, true},  // inside the square
  };
  for (const Case& c : cases) {
    CStroke s = Make({{10, 10, 2}});
    EXPECT_EQ(s.SelectInRect(c.x0, c.x1, c.y0, c.y1), c.hit) << c.x0 << "," << c.x1 << "," << c.y0 << "," << c.y1;
    EXPECT_EQ(s.selected, std::vector<bool>{c.hit});
  }
  CStroke s = Make({{0, 0, 1}, {50, 0, 1}, {100, 0, 1}});
  EXPECT_TRUE(s.SelectInRect(40, 60, -5, 5));
  EXPECT_EQ(s.selected, (std::vector<bool>{false, true, false}));
  s.ClearSelection();
  EXPECT_TRUE(s.selected.empty());
}

TEST(StrokeTest, RenderPaintsSegmentsOnly) {
  CCanvas canvas(60, 60);
  cairo_t* cr = canvas.cr();
  CStroke dot = Make({{30, 30, 10}});
  dot.color[3] = 1;
  dot.Render(cr, 1, 0, 0);
  dot.SelectInRect(0, 60, 0, 60);
  dot.RenderSelection(cr, 0, 0);
  EXPECT_EQ(canvas.AlphaSum(), 0) << "one point has no segment and no halo";

  CStroke line = Make({{10, 10, 4}, {50, 10, 4}});
  line.RenderSelection(cr, 0, 0);
  EXPECT_EQ(canvas.AlphaSum(), 0) << "never hit-tested: no halo";
  line.color[0] = 1;
  line.color[3] = 1;
  line.Render(cr, 1, 0, 20);  // shifted up by 20: nothing lands on the surface but y < 0
  EXPECT_EQ(canvas.AlphaSum(), 0);
  line.Render(cr, 1, 0, -20);  // painted at y = 30
  const unsigned char* px = canvas.Pixel(30, 30);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[2], 255);  // red, premultiplied BGRA
  // The translation is undone.
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(StrokeTest, SelectionHaloIsSixPixelsWider) {
  CCanvas plain(60, 40), halo(60, 40);
  CStroke s = Make({{10, 20, 2}, {50, 20, 2}});
  s.color[3] = 1;
  s.Render(plain.cr(), 1, 0, 0);
  s.SelectInRect(45, 55, 15, 25);  // selects the end point, so segment 1
  s.RenderSelection(halo.cr(), 0, 0);
  EXPECT_EQ(halo.Alpha(30, 20 + 3), 255);  // inside the 8 px wide halo
  EXPECT_EQ(halo.Alpha(30, 20 + 5), 0);
  EXPECT_GT(halo.AlphaSum(), plain.AlphaSum() * 3);
}

// The alpha of every pixel in column x, summed: the line's thickness there.
long Column(const CCanvas& canvas, int x, int height) {
  long sum = 0;
  for (int y = 0; y < height; ++y) sum += canvas.Alpha(x, y);
  return sum;
}

TEST(StrokeTest, OneWidthRendersAsTheSegmentsDid) {
  CCanvas path(120, 80), segments(120, 80);
  CStroke s = Make({{10, 10, 3}, {40, 60, 3}, {70, 15, 3}, {75, 70, 3}, {110, 40, 3}});
  s.color[3] = 1;
  s.Render(path.cr(), 1, 0, 0);
  s.RenderSegments(segments.cr(), 1, 0, 0);
  // Alike but for the edge pixels at joints, which the segments' round
  // caps painted twice.
  auto nearJoint = [&s](int x, int y) {
    for (size_t i = 1; i + 1 < s.xcoords.size(); ++i)
      if (std::hypot(x + 0.5 - s.xcoords[i], y + 0.5 - s.ycoords[i]) < 4.5) return true;
    return false;
  };
  int worst = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      if (!nearJoint(x, y)) worst = std::max(worst, std::abs(path.Alpha(x, y) - segments.Alpha(x, y)));
  EXPECT_LE(worst, 8) << "only antialiasing may differ";
  EXPECT_NEAR(double(path.AlphaSum()), double(segments.AlphaSum()), segments.AlphaSum() * 0.01);
}

TEST(StrokeTest, ChangingWidthIsOneSmoothPathWithoutJoints) {
  // Translucent ink shows every joint where segments overlap.
  CStroke s = Make({{10, 30, 4}, {35, 30, 6}, {60, 30, 8}, {85, 30, 10}});
  s.color[3] = 0.5f;
  CCanvas path(100, 60), segments(100, 60);
  s.Render(path.cr(), 1, 0, 0);
  s.RenderSegments(segments.cr(), 1, 0, 0);
  EXPECT_NEAR(path.Alpha(35, 30), path.Alpha(47, 30), 1) << "a joint is as dark as the line beside it";
  EXPECT_GT(segments.Alpha(35, 30), segments.Alpha(47, 30) + 30) << "the old painting darkened joints";
  // The thickness grows steadily from 4 to 10 pixels, without steps at
  // the points.
  long last = 0;
  for (int x = 12; x <= 83; ++x) {
    long column = Column(path, x, 60);
    EXPECT_GE(column, last - 2) << x;
    last = column;
  }
  EXPECT_NEAR(Column(path, 47, 60) / 127.0, 7, 0.5) << "halfway between widths 6 and 8";
  // Round ends: the end disc reaches its radius past the last point.
  EXPECT_GT(path.Alpha(89, 30), 100);
  EXPECT_EQ(path.Alpha(92, 30), 0);
}

TEST(StrokeTest, SharpTurnsWithChangingWidthAreRound) {
  // A hairpin: the outer side of the turn is covered by the point's disc.
  CStroke s = Make({{10, 20, 4}, {60, 20, 8}, {10, 24, 6}});
  s.color[3] = 1;
  CCanvas canvas(80, 50);
  s.Render(canvas.cr(), 1, 0, 0);
  EXPECT_EQ(canvas.Alpha(62, 20), 255);
  EXPECT_EQ(canvas.Alpha(66, 21), 0);
  EXPECT_EQ(canvas.Alpha(30, 22), 255) << "the inside of the hairpin is filled, no hole";
  // Painting only the newest segment, as live ink does, adds it alone.
  CCanvas live(80, 50);
  s.Render(live.cr(), 2, 0, 0);
  EXPECT_EQ(live.Alpha(12, 24), 255);
  EXPECT_EQ(live.Alpha(55, 14), 0) << "the first segment is not painted again";
}
