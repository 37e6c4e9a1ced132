// Pen decisions without a display: motion, gestures, where a stroke commits,
// the per-device modes, and pen edits in the undo history.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/device_modes.h"
#include "drawing/pen_rules.h"
#include "editor/undo_history.h"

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

// The shapes in which the two back ends report devices, and the mode each
// starts in. X11 gives a source (guessed from the driver's device name) and
// the device's axes, a tool only under Wacom's driver; Wayland gives a
// source and, for tablets, the tool, whose axes arrive only once it is near.
TEST(DeviceModesTest, DeviceShapesOfBothBackEnds) {
  struct {
    const char* shape;
    EPenSource source;
    int axes;
    EPenTool tool;
    int mode;
  } cases[] = {
      {"X11 mouse", EPenSource::MOUSE, 4, EPenTool::NONE, 0},
      {"X11 mouse, bare", EPenSource::MOUSE, 2, EPenTool::NONE, 0},
      {"X11 pen named stylus", EPenSource::PEN, 6, EPenTool::NONE, 1},
      {"X11 eraser named eraser", EPenSource::ERASER, 6, EPenTool::NONE, 2},
      {"X11 tablet GDK takes for a mouse", EPenSource::MOUSE, 5, EPenTool::NONE, 1},
      {"X11 touch screen, many valuators", EPenSource::TOUCHSCREEN, 6, EPenTool::NONE, 1},
      {"X11 touchpad", EPenSource::OTHER, 4, EPenTool::NONE, 0},
      {"X11 Wacom pen with its tool", EPenSource::PEN, 6, EPenTool::PEN, 1},
      {"X11 Wacom eraser with its tool", EPenSource::ERASER, 6, EPenTool::ERASER, 2},
      {"X11 Wacom puck", EPenSource::OTHER, 6, EPenTool::MOUSE, 0},
      {"Wayland mouse", EPenSource::MOUSE, 2, EPenTool::NONE, 0},
      {"Wayland touch", EPenSource::TOUCHSCREEN, 2, EPenTool::NONE, 0},
      {"Wayland pen before its axes", EPenSource::PEN, 0, EPenTool::PEN, 1},
      {"Wayland pen", EPenSource::PEN, 6, EPenTool::PEN, 1},
      {"Wayland pencil", EPenSource::PEN, 5, EPenTool::PENCIL, 1},
      {"Wayland brush", EPenSource::PEN, 5, EPenTool::BRUSH, 1},
      {"Wayland airbrush", EPenSource::PEN, 7, EPenTool::AIRBRUSH, 1},
      {"Wayland eraser end", EPenSource::ERASER, 0, EPenTool::ERASER, 2},
      // The tablet's stylus device serves its puck and lens too: the
      // tool's type wins over the device's source.
      {"Wayland puck on the stylus device", EPenSource::PEN, 6, EPenTool::MOUSE, 0},
      {"Wayland lens on the stylus device", EPenSource::PEN, 6, EPenTool::LENS, 0},
      {"Wayland tool of no known type", EPenSource::PEN, 2, EPenTool::UNKNOWN, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDeviceModes::KindMode(c.source, c.axes, c.tool), c.mode) << c.shape;
    // Entered through an event of that shape, the device starts so.
    CDeviceModes modes;
    SPenEvent e;
    int key = 0;
    e.device = &key;
    e.source = c.source;
    e.axes = c.axes;
    e.tool = c.tool;
    EXPECT_EQ(modes.Enter(e), c.mode) << c.shape;
  }
}

TEST(DeviceModesTest, FirstSightDecidesAndChoicesStay) {
  CDeviceModes modes;
  int pen = 0, unseen = 0;
  SPenEvent e;
  e.device = &pen;
  e.source = EPenSource::PEN;
  e.tool = EPenTool::PEN;
  EXPECT_EQ(modes.Enter(e), 1);
  modes.Set(&pen, 3);
  // Seen again, in whatever shape: the chosen mode stays.
  e.tool = EPenTool::ERASER;
  EXPECT_EQ(modes.Enter(e), 3);
  EXPECT_EQ(modes.ModeOf(&pen), 3);
  EXPECT_FALSE(modes.Knows(&unseen));
  EXPECT_EQ(modes.ModeOf(&unseen), 0);
}

struct Edit : SObjectEdit {
  int id;
  explicit Edit(int n) : id(n) {}
};

TEST(UndoHistoryTest, PenEditsAreStepsThatMoveWithTheText) {
  CUndoHistory history;
  SUndoContent ab;
  ab.text = "ab";
  ab.length = 2;
  history.Inserted(0, ab);                         // "ab"
  history.Edited(1, std::make_shared<Edit>(1));    // the object at 1
  history.ObjectInserted(0);                       // an anchor placed in front
  history.ObjectInserted(5);                       // and one well after
  ASSERT_EQ(history.UndoSteps().size(), 2u);
  const SUndoRecord& edit = history.NextUndo().front();
  ASSERT_TRUE(edit.edit);
  EXPECT_EQ(static_cast<Edit&>(*edit.edit).id, 1);
  EXPECT_EQ(edit.offset, 2);
  history.Undone();
  // Typing after an edit never merges into it.
  SUndoContent c;
  c.text = "c";
  c.length = 1;
  history.Redone();
  history.Inserted(3, c);
  EXPECT_EQ(history.UndoSteps().size(), 3u);
}

}  // namespace
