// Acting on selected strokes: grips, drag transforms, and the drawing's
// edits with their undo, without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas.h"
#include "ink/drawing_model.h"
#include "ink/selection_rules.h"

using namespace selection_rules;

namespace {

// Alpha is set to 1 so rendered ink is opaque; widths repeat when fewer are given than points, so
// {2} gives every point width 2.
CStroke Line(std::vector<std::pair<float, float>> points, std::vector<float> widths) {
  CStroke s;
  s.color[3] = 1;
  for (size_t i = 0; i < points.size(); ++i) s.Append(points[i].first, points[i].second, widths[i % widths.size()]);
  return s;
}

// Three strokes: two on the left, one far right; the box picks the left
// pair's first stroke only.
void Fill(CDrawingModel& d) {
  // Stroke a has fractional coordinates and a different width at each point, so exact-equality
  // checks after a move show any rounding, and its bounds depend on per-point widths.
  CStroke a = Line({{20.3f, 30.7f}, {40.1f, 35.9f}, {55.5f, 31.25f}}, {1.2f, 2.4f, 1.8f});
  CStroke b = Line({{22, 80}, {60, 90}}, {2});
  CStroke c = Line({{150, 40}, {170, 60}}, {3});
  d.AddStroke(a, false, 0, 0);
  d.AddStroke(b, false, 0, 0);
  d.AddStroke(c, false, 0, 0);
}

// Compares coordinates, widths and all four colour components exactly, not the selection flags.
void ExpectSameStroke(const CStroke& a, const CStroke& b) {
  EXPECT_EQ(a.xcoords, b.xcoords);
  EXPECT_EQ(a.ycoords, b.ycoords);
  EXPECT_EQ(a.widths, b.widths);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.color[i], b.color[i]);
}

// Only the shift is set; every other field keeps its default.
STransform Shift(double dx, double dy) {
  STransform t;
  t.shift_x = dx;
  t.shift_y = dy;
  return t;
}

}  // namespace

TEST(SelectionRulesTest, GripsAndCursors) {
  // The box spans x 10 to 110 and y 20 to 70.
  SBounds b{10, 110, 20, 70};
  struct Case {
    double x, y;
    EGrip grip;
    std::string cursor;
  } cases[] = {
      {60, 40, EGrip::INSIDE, "move"},
      {10, 20, EGrip::TOP_LEFT, "nwse-resize"},
      {5, 15, EGrip::TOP_LEFT, "nwse-resize"},  // the handle reaches outside
      {115, 74, EGrip::BOTTOM_RIGHT, "nwse-resize"},
      {112, 18, EGrip::TOP_RIGHT, "nesw-resize"},
      {8, 72, EGrip::BOTTOM_LEFT, "nesw-resize"},
      {3, 40, EGrip::NONE, ""},
      {60, 77, EGrip::NONE, ""},
  };
  // The trace labels each failure with the point being tested.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(GripAt(b, c.x, c.y), c.grip);
    EXPECT_EQ(CursorFor(c.grip), c.cursor);
  }
}

// Each case draws a stroke from the corner that should stay to the grabbed corner, applies the
// drag's transform and checks both ends. Dragging bottom-right from (110, 70) to (210, 120)
// doubles the 100 x 50 box about (10, 20).
TEST(SelectionRulesTest, DragTransformsKeepTheOppositeCorner) {
  SBounds b{10, 110, 20, 70};  // 100 x 50
  struct Case {
    EGrip grip;
    double x0, y0, x1, y1;
    double fixed_x, fixed_y;  // a corner that stays
    double moved_x, moved_y;  // the grabbed corner, where it goes
  } cases[] = {
      {EGrip::BOTTOM_RIGHT, 110, 70, 210, 120, 10, 20, 210, 120},
      {EGrip::TOP_LEFT, 10, 20, 60, 45, 110, 70, 60, 45},
      {EGrip::TOP_RIGHT, 110, 20, 60, 0, 10, 70, 60, 0},
      {EGrip::BOTTOM_LEFT, 10, 70, -40, 95, 110, 20, -40, 95},
      {EGrip::INSIDE, 50, 50, 57, 41, 17, 11, 117, 61},  // a move: both corners go by (7, -9)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.grip));
    STransform t = DragTransform(c.grip, b, c.x0, c.y0, c.x1, c.y1);
    // For INSIDE the stroke spans the box's own corners, (10, 20) to (110, 70), since the case's
    // corner fields hold where they end up after the shift (7, -9).
    CStroke s = Line({{float(c.grip == EGrip::INSIDE ? 10 : c.fixed_x), float(c.grip == EGrip::INSIDE ? 20 : c.fixed_y)},
                      {float(c.grip == EGrip::INSIDE ? 110 : c.x0), float(c.grip == EGrip::INSIDE ? 70 : c.y0)}},
                     {2});
    Transform(s, t);
    EXPECT_NEAR(s.xcoords[0], c.fixed_x, 1e-4);
    EXPECT_NEAR(s.ycoords[0], c.fixed_y, 1e-4);
    EXPECT_NEAR(s.xcoords[1], c.moved_x, 1e-4);
    EXPECT_NEAR(s.ycoords[1], c.moved_y, 1e-4);
  }
  // Dragged past the opposite corner: the strokes shrink to the least
  // factor, never turn over.
  STransform t = DragTransform(EGrip::BOTTOM_RIGHT, b, 110, 70, -500, -500);
  EXPECT_EQ(t.scale_x, kMinScale);
  EXPECT_EQ(t.scale_y, kMinScale);
}

// Scaling by 4 and 1 multiplies area by 4, so widths grow by its square root, 2: {1, 2, 4} become
// {2, 4, 8}, while x grows by 4, 10 to 40 and 20 to 80.
TEST(SelectionRulesTest, ScaleWeightsWidthsByTheAreaAndWidthKeepsTheProfile) {
  CStroke s = Line({{0, 0}, {10, 0}, {20, 0}}, {1, 2, 4});
  STransform t;
  t.scale_x = 4;
  t.scale_y = 1;  // area x4: widths x2
  Transform(s, t);
  EXPECT_EQ(s.widths, (std::vector<float>{2, 4, 8}));
  EXPECT_EQ(s.xcoords, (std::vector<float>{0, 40, 80}));
  SetWidth(s, 3);
  // A factor of 3/8 maps 2, 4, 8 to 0.75, 1.5, 3, keeping the widths' ratios.
  EXPECT_EQ(s.widths, (std::vector<float>{0.75f, 1.5f, 3}));
  CStroke flat = Line({{0, 0}, {1, 1}}, {0});
  // A profile of zero widths has no ratio to keep, so every point takes the new width.
  SetWidth(flat, 2);
  EXPECT_EQ(flat.widths, (std::vector<float>{2, 2}));
}

TEST(SelectionEditTest, MoveChangesOnlyTheSelectedStrokesExactly) {
  CDrawingModel d;
  Fill(d);
  // The serialized drawing before the edit, for the byte-for-byte undo check.
  const std::string link = d.Serialize();
  const std::vector<CStroke> before = d.Strokes();
  d.Select(15, 35, 25, 40);  // touches stroke a only
  float x0, x1, y0, y1;
  ASSERT_TRUE(d.SelectionBounds(x0, x1, y0, y1));
  // The bounds grow by each point's own width: 1.2 at the first point, 2.4 at the second.
  EXPECT_FLOAT_EQ(x0, 20.3f - 1.2f);  // grown by its own point's width
  EXPECT_FLOAT_EQ(y1, 35.9f + 2.4f);
  // The edit lists each changed stroke with its index, so it can be applied back and forth.
  SDrawingEdit edit = d.EditSelected([](CStroke& s) { Transform(s, Shift(12, 200)); });
  ASSERT_EQ(edit.replaced.size(), 1u);
  EXPECT_EQ(edit.replaced[0].index, 0);
  const auto& moved = d.Strokes()[0];
  for (size_t j = 0; j < moved.xcoords.size(); ++j) {
    // Exact equality: moving must add the shift to each coordinate with nothing rounded.
    EXPECT_EQ(moved.xcoords[j], before[0].xcoords[j] + 12.0f);
    EXPECT_EQ(moved.ycoords[j], before[0].ycoords[j] + 200.0f);
  }
  ExpectSameStroke(d.Strokes()[1], before[1]);
  ExpectSameStroke(d.Strokes()[2], before[2]);
  EXPECT_TRUE(d.HasSelection()) << "the moved strokes stay selected for the next drag";
  // Stroke a's ink now reaches past y 236, so the drawing's height grows to hold it.
  EXPECT_GE(d.Height(), 237) << "grows down so that nothing is clipped";
  const std::string movedLink = d.Serialize();
  EXPECT_NE(movedLink, link);

  // The stored record round-trips the moved strokes.
  CDrawingModel copy;
  // Serialize wraps the payload in 7 leading characters and 1 trailing one, which substr strips
  // before Deserialize.
  copy.Deserialize(movedLink.substr(7, movedLink.size() - 8));
  ASSERT_EQ(copy.Strokes().size(), 3u);
  for (size_t i = 0; i < 3; ++i) ExpectSameStroke(copy.Strokes()[i], d.Strokes()[i]);

  // true undoes the edit and false redoes it; each must restore the exact serialization.
  d.Apply(edit, true);
  EXPECT_EQ(d.Serialize(), link) << "undo gives the payload back byte for byte";
  d.Apply(edit, false);
  EXPECT_EQ(d.Serialize(), movedLink);
}

TEST(SelectionEditTest, MovePastTheTopLeftGrowsTheDrawingThatWay) {
  CDrawingModel d;
  Fill(d);
  const std::string link = d.Serialize();
  const int w = d.Width(), h = d.Height();
  const std::vector<CStroke> before = d.Strokes();
  d.Select(15, 35, 25, 40);
  // Stroke a's first point lands at x -9.7, left of the drawing, so the drawing must grow left and
  // up.
  SDrawingEdit edit = d.EditSelected([](CStroke& s) { Transform(s, Shift(-30, -40)); });
  // Nothing reaches past the top-left corner, and the unselected strokes
  // moved with the origin by whole pixels.
  for (const CStroke& s : d.Strokes())
    for (size_t j = 0; j < s.xcoords.size(); ++j) {
      EXPECT_GE(s.xcoords[j] - s.widths[j], 0);
      EXPECT_GE(s.ycoords[j] - s.widths[j], 0);
    }
  // The shift given to unselected stroke b is the origin's growth.
  const float gx = d.Strokes()[1].xcoords[0] - before[1].xcoords[0];
  const float gy = d.Strokes()[1].ycoords[0] - before[1].ycoords[0];
  EXPECT_EQ(gx, std::round(gx));
  EXPECT_GT(gx, 0);
  EXPECT_GT(gy, 0);
  EXPECT_EQ(d.Width(), w + int(gx));
  EXPECT_EQ(d.Height(), h + int(gy));
  // Relative to the rest, the selected stroke moved by the drag exactly.
  for (size_t j = 0; j < before[0].xcoords.size(); ++j) {
    // Against stroke b, stroke a moved by exactly -30 in x, with the growth gx cancelling out.
    EXPECT_EQ(d.Strokes()[0].xcoords[j] - d.Strokes()[1].xcoords[0], (before[0].xcoords[j] - 30 + gx) - (before[1].xcoords[0] + gx));
  }
  const std::string movedLink = d.Serialize();
  d.Apply(edit, true);
  EXPECT_EQ(d.Serialize(), link);
  EXPECT_EQ(d.Width(), w);
  d.Apply(edit, false);
  EXPECT_EQ(d.Serialize(), movedLink);
}

TEST(SelectionEditTest, RecolourScaleAndCopiesActOnSelectedStrokesOnly) {
  CDrawingModel d;
  Fill(d);
  const std::string link = d.Serialize();
  d.Select(140, 180, 30, 70);  // stroke c
  const float red[4] = {1, 0, 0, 1};
  SDrawingEdit recolour = d.EditSelected([&](CStroke& s) { Recolour(s, red); });
  EXPECT_EQ(d.Strokes()[2].color[0], 1);
  EXPECT_EQ(d.Strokes()[0].color[0], 0);
  STransform twice;
  twice.anchor_x = 147;
  twice.anchor_y = 37;
  // Doubling about (147, 37) takes x 150 to 153 and 170 to 193; width 3 becomes 6, as area grows
  // by 4.
  twice.scale_x = twice.scale_y = 2;
  SDrawingEdit scale = d.EditSelected([&](CStroke& s) { Transform(s, twice); });
  EXPECT_EQ(d.Strokes()[2].xcoords, (std::vector<float>{153, 193}));
  EXPECT_EQ(d.Strokes()[2].widths, (std::vector<float>{6, 6}));
  // The drawing widens to cover x 193 plus that point's width.
  EXPECT_GE(d.Width(), 193 + 7);
  // The copies are the selected strokes with their selection flags emptied.
  std::vector<CStroke> copies = d.SelectedStrokes();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].selected.empty());
  ExpectSameStroke(copies[0], d.Strokes()[2]);
  // The edits are undone in reverse order, scale before recolour, to reach the original bytes.
  d.Apply(scale, true);
  d.Apply(recolour, true);
  EXPECT_EQ(d.Serialize(), link);

  // Nothing selected: nothing changes, and the edit is empty.
  d.Unselect();
  SDrawingEdit none = d.EditSelected([&](CStroke& s) { Recolour(s, red); });
  EXPECT_TRUE(none.replaced.empty());
  EXPECT_EQ(d.Serialize(), link);
}

TEST(SelectionEditTest, ALiftedSelectionIsLeftOutOfThePicture) {
  CDrawingModel d;
  Fill(d);
  d.Select(140, 180, 30, 70);
  // Each call renders the whole drawing on a fresh canvas and reads one pixel's alpha.
  auto alphaAt = [&](int x, int y) {
    CCanvas canvas(d.Width(), d.Height());
    d.Render(canvas.cr());
    return canvas.Alpha(x, y);
  };
  // (160, 50) lies midway along stroke c, and (41, 85) midway along stroke b.
  EXPECT_EQ(alphaAt(160, 50), 255);
  // While lifted, Render leaves out the selected strokes, and Unselect ends the lift.
  d.Lift(true);
  EXPECT_EQ(alphaAt(160, 50), 0) << "the dragged strokes are shown where they go, not here";
  EXPECT_EQ(alphaAt(41, 85), 255);
  d.Unselect();
  EXPECT_FALSE(d.Lifted());
  EXPECT_EQ(alphaAt(160, 50), 255);
}

// A view that repaints only the area a change names ends with the same
// picture as one painted whole (but for the rasteriser's rounding of an
// edge pixel under a clip).
TEST(SelectionEditTest, RepaintingTheChangedAreaGivesTheWholePicture) {
  CDrawingModel d;
  Fill(d);
  d.Select(15, 35, 25, 40);
  // Fixed above the drawing's size, so the (90, 60) move's growth still fits on both canvases.
  const int w = 260, h = 160;  // room for the growth below
  CCanvas cache(w, h);
  d.Render(cache.cr());
  std::vector<SDrawingChange> changes;
  // Each change with an area repaints only that area of the cached picture.
  d.Observe([&](const SDrawingChange& c) {
    changes.push_back(c);
    if (c.has_area) d.RenderArea(cache.cr(), c.area);
  });
  auto expectWhole = [&](const char* step) {
    SCOPED_TRACE(step);
    CCanvas whole(w, h);
    d.Render(whole.cr());
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differing += std::abs(cache.Alpha(x, y) - whole.Alpha(x, y)) > 2;
    EXPECT_EQ(differing, 0);
  };
  d.Lift(true);
  ASSERT_TRUE(changes.back().has_area);
  expectWhole("lifted");
  d.EditSelected([](CStroke& s) { Transform(s, Shift(90, 60)); });
  ASSERT_TRUE(changes.back().has_area) << "moved within the drawing's growth right and down";
  expectWhole("moved");
}
