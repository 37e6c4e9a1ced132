// Pen decisions without a display: motion, gestures, where a stroke commits.
#include <gtest/gtest.h>

#include <cmath>

#include "ink/pen_rules.h"

namespace {

using pen_rules::ECharKind;

CStroke Points(std::vector<std::pair<float, float>> points) {
  CStroke s;
  for (auto& p : points) s.Append(p.first, p.second, 2);
  return s;
}

// Every position arrives while a gesture is down; only points that add
// nothing (closer than 0.6 px to the last) are dropped, on turns and
// straight runs alike.
TEST(PenRulesTest, MotionDropsOnlyPointsCloserThanAPixelFraction) {
  struct {
    const char* what;
    CStroke stroke;
    double x, y;
    bool drop;
  } cases[] = {
      {"closer than 0.6 px", Points({{10, 10}}), 10.5, 10.1, true},
      {"just past 0.6 px", Points({{10, 10}}), 10.61, 10, false},
      {"slow and straight", Points({{0, 0}, {2, 0}}), 4, 0, false},
      {"a right angle", Points({{0, 0}, {2, 0}}), 2, 2, false},
      {"a corner turned in one small step", Points({{0, 0}, {5, 0}}), 5, 0.7, false},
      {"coincident last points", Points({{0, 0}, {0, 0}}), 1, 0, false},
  };
  for (auto& c : cases) {
    pen_rules::SMotionStep step = pen_rules::DecideMotion(c.stroke, c.x, c.y, 2.0f, 0.5);
    EXPECT_EQ(step.drop, c.drop) << c.what;
    EXPECT_FLOAT_EQ(step.width, 1.0f) << c.what;
  }
}

// A gesture goes on only while the button that began it is held: a motion
// without it means the release was lost.
TEST(PenRulesTest, GestureGoesOnWhileItsOwnButtonIsHeld) {
  struct {
    unsigned button, buttons;
    bool on;
  } cases[] = {
      {1, 0b00001, true},  {1, 0b00000, false}, {1, 0b00100, false},  // button 3 held instead
      {3, 0b00101, true},  {5, 0b10000, true},  {2, 0b00001, false},
      {8, 0b00000, true},  // no state bit for it: nothing to go by
  };
  for (const auto& c : cases)
    EXPECT_EQ(pen_rules::GestureGoesOn(c.button, c.buttons), c.on) << c.button << " with " << c.buttons;
}

TEST(PenRulesTest, RepaintSquareCoversTheNewSegment) {
  pen_rules::SRect r = pen_rules::SegmentRepaint(100.5, 50.5, 3, 2);
  EXPECT_EQ(r.x, 95);
  EXPECT_EQ(r.y, 45);
  EXPECT_EQ(r.width, 14);
  EXPECT_EQ(r.height, 14);
  pen_rules::SBox box = pen_rules::NormalizeBox(30, 5, 10, 40);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.bottom, 40);
}

// The text as characters: ' ' and '\n' blank, '#' a bare anchor, 'D' a
// drawing, 'W' another widget, anything else text.
pen_rules::KindAt Text(const std::string& text) {
  return [text](int offset) {
    if (offset >= int(text.size())) return ECharKind::TEXT;
    switch (text[size_t(offset)]) {
      case ' ':
      case '\n':
        return ECharKind::BLANK;
      case '#':
        return ECharKind::BARE_ANCHOR;
      case 'D':
        return ECharKind::DRAWING;
      case 'W':
        return ECharKind::WIDGET;
      default:
        return ECharKind::TEXT;
    }
  };
}

TEST(PenRulesTest, SearchesCrossOnlyBlanks) {
  struct {
    std::string text;
    int from;
    int back, ahead, stop;
  } cases[] = {
      {"abD  x", 4, 2, -1, 5},   // back over blanks to the drawing
      {"abD# x", 4, 2, -1, 5},   // a bare anchor is blank
      {"abDx x", 4, -1, -1, 5},  // text between
      {"ab\n\nDx", 2, -1, 4, 4}, // ahead over the empty line
      {"ab\n\nWx", 2, -1, 4, 4}, // another widget stops the search too
      {"D", 0, 0, 0, 0},         // on the drawing itself
      {"ab  ", 3, -1, -1, 4},    // to the end of the buffer
      {"  ab", 1, -1, -1, 2},    // back to the start
  };
  for (const auto& c : cases) {
    auto kind = Text(c.text);
    EXPECT_EQ(pen_rules::SearchBackward(kind, c.from), c.back) << c.text;
    int stop = -1;
    EXPECT_EQ(pen_rules::SearchForward(kind, c.from, int(c.text.size()), stop), c.ahead) << c.text;
    EXPECT_EQ(stop, c.stop) << c.text;
  }
  CStroke s = Points({{10, 20}, {15, 25}});
  EXPECT_TRUE(pen_rules::LiesFrom(s, 10, 20));
  EXPECT_FALSE(pen_rules::LiesFrom(s, 10.5f, 20));
}

}  // namespace

TEST(PenRulesTest, PressureCurvesMapPressureToWidth) {
  using pen_rules::EPressureCurve;
  const std::string light = "light", medium = "medium", firm = "firm", fixed = "fixed", odd = "heavy";
  struct Case {
    const std::string* stored;  // the configuration's "pressure_curve"; null: no key
    EPressureCurve curve;
    float widths[4];  // stroke width 2 at p = 0, 0.1, 0.5, 1
  } cases[] = {
      {&light, EPressureCurve::LIGHT, {0.7f, 1.02655f, 1.55768f, 2}},
      {&medium, EPressureCurve::MEDIUM, {0.7f, 0.83f, 1.35f, 2}},
      {&firm, EPressureCurve::FIRM, {0.7f, 0.73265f, 1.12884f, 2}},
      {&fixed, EPressureCurve::FIXED, {2, 2, 2, 2}},
      // A configuration from before the choice: width = stroke width x p.
      {nullptr, EPressureCurve::PROPORTIONAL, {0, 0.2f, 1, 2}},
      // A value from a later version: the default curve.
      {&odd, EPressureCurve::MEDIUM, {0.7f, 0.83f, 1.35f, 2}},
  };
  const double pressures[4] = {0, 0.1, 0.5, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? *c.stored : "no key");
    EPressureCurve curve = pen_rules::PressureCurveNamed(c.stored);
    EXPECT_EQ(curve, c.curve);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pen_rules::PressureWidth(curve, 2, pressures[i]), c.widths[i], 1e-4);
  }
  for (EPressureCurve curve : {EPressureCurve::LIGHT, EPressureCurve::MEDIUM, EPressureCurve::FIRM,
                               EPressureCurve::FIXED}) {
    const std::string name = pen_rules::PressureCurveName(curve);
    EXPECT_EQ(pen_rules::PressureCurveNamed(&name), curve);
  }
  // The motion's new point takes its width from the curve.
  CStroke s;
  s.Append(0, 0, 1);
  EXPECT_NEAR(pen_rules::DecideMotion(s, 5, 0, 2, 0.1, EPressureCurve::MEDIUM).width, 0.83f, 1e-5);
  EXPECT_NEAR(pen_rules::DecideMotion(s, 5, 0, 2, 0.1).width, 0.2f, 1e-6);
}

TEST(PenRulesTest, TouchesNearAPenAreIgnoredAndOtherwiseScrollOrDraw) {
  using pen_rules::ETouchAction;
  const int64_t ms = 1000;
  struct Case {
    const char* name;
    bool in_proximity;
    int64_t left_at, now;
    bool finger_draws;
    ETouchAction action;
  } cases[] = {
      {"pen in proximity", true, 0, 10000 * ms, false, ETouchAction::IGNORE},
      {"pen in proximity, finger drawing", true, 0, 10000 * ms, true, ETouchAction::IGNORE},
      {"pen left 100 ms ago", false, 1000 * ms, 1100 * ms, false, ETouchAction::IGNORE},
      {"pen left 499 ms ago", false, 1000 * ms, 1499 * ms, true, ETouchAction::IGNORE},
      {"pen left 500 ms ago", false, 1000 * ms, 1500 * ms, false, ETouchAction::SCROLL},
      {"pen left long ago, finger drawing", false, 1000 * ms, 9000 * ms, true, ETouchAction::DRAW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pen_rules::SPenPresence pen;
    pen.in_proximity = c.in_proximity;
    pen.left_at = c.left_at;
    EXPECT_EQ(pen_rules::DecideTouch(pen, c.now, c.finger_draws), c.action);
  }
  // No pen seen at all: touches scroll from the start.
  EXPECT_EQ(pen_rules::DecideTouch(pen_rules::SPenPresence(), 0, false), ETouchAction::SCROLL);
}
