// A touch screen on a real X server (Xorg's inputtest "Touch" device): a
// finger's drag scrolls the note and changes nothing, and a palm while
// the pen is near does nothing at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/process.h"
#include "support/test_util.h"
#include "support/rig_setup.h"
#include "support/xorg_rig.h"

namespace {

const int kTouchBegin = 18, kTouchUpdate = 19, kTouchEnd = 20;  // XI2's event types

class TouchEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    if (!UseRig(rig, dir, R"({"active_document": "/n.md"})")) return;
    note = "# Touch\n\n";
    for (int i = 0; i < 120; ++i) note += "Line " + std::to_string(i) + " of a note long enough to scroll.\n\n";
    WriteFileText(dir / "notesbase/n.md", note);
    app = std::make_unique<CProcessUnderTest>(
        std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}, {"DISPLAY", rig.Display()}});
    ASSERT_TRUE(WindowGeometry(app->pid(), 30, wx, wy, ww, wh)) << app->Stderr();
    usleep(1500000);
  }
  void TearDown() override {
    if (!app) return;
    EXPECT_TRUE(CloseWindowOf(app->pid(), 5));
    EXPECT_EQ(app->Wait(30), 0) << app->Stderr();
    EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), note) << "touch changed no text and drew no ink";
  }

  // The editor's part of the screen.
  std::vector<unsigned long> Editor() { return ScreenPixels(wx + 300, wy + 100, 300, 300); }

  // One finger from (x, y) upwards by `rise` pixels, window coordinates.
  void FingerDrag(double x, double y, double rise) {
    CXorgRig::CDevice& touch = rig.Touchscreen();
    touch.TouchEvent(0, kTouchBegin, wx + x, wy + y);
    touch.Sync();
    for (int i = 1; i <= 20; ++i) {
      touch.TouchEvent(0, kTouchUpdate, wx + x, wy + y - rise * i / 20);
      touch.Sync();
      usleep(10000);
    }
    touch.TouchEvent(0, kTouchEnd, wx + x, wy + y - rise);
    touch.Sync();
    usleep(1500000);  // kinetic scrolling comes to rest
  }

  TempDir dir;
  CXorgRig rig;
  std::unique_ptr<CProcessUnderTest> app;
  std::string note;
  int wx = 0, wy = 0, ww = 0, wh = 0;
};

TEST_F(TouchEndToEnd, AOneFingerDragScrollsTheNote) {
  std::vector<unsigned long> before = Editor();
  FingerDrag(450, 450, 250);
  EXPECT_NE(Editor(), before) << "the note scrolled";
}

TEST_F(TouchEndToEnd, TouchesWhileThePenIsNearDoNothing) {
  // The pen hovers beside the text; a palm drags over the note.
  CXorgRig::CDevice& pen = rig.Pen();
  pen.Proximity(true, wx + 200, wy + 300);
  pen.Move(wx + 200, wy + 300, 0);
  pen.Sync();
  usleep(200000);
  std::vector<unsigned long> before = Editor();
  CXorgRig::CDevice& touch = rig.Touchscreen();
  touch.TouchEvent(1, kTouchBegin, wx + 450, wy + 450);
  for (int i = 1; i <= 20; ++i) {
    pen.Move(wx + 200, wy + 300 + (i % 2), 0);  // still hovering
    touch.TouchEvent(1, kTouchUpdate, wx + 450, wy + 450 - 12.5 * i);
    touch.Sync();
    usleep(10000);
  }
  touch.TouchEvent(1, kTouchEnd, wx + 450, wy + 200);
  touch.Sync();
  usleep(1500000);
  EXPECT_EQ(Editor(), before) << "nothing scrolled under the palm";
  pen.Proximity(false, wx + 200, wy + 300);
  pen.Sync();
  usleep(700000);
  // Once the pen has been gone half a second, the finger scrolls again.
  FingerDrag(450, 450, 250);
  EXPECT_NE(Editor(), before);
}

}  // namespace

namespace {

TEST_F(TouchEndToEnd, AFingerSwitchedToDrawDrawsAStroke) {
  CXorgRig::CDevice& touch = rig.Touchscreen();
  touch.TouchEvent(2, kTouchBegin, wx + ww - kToolbarX, wy + kDrawY);
  touch.Sync();
  usleep(100000);
  touch.TouchEvent(2, kTouchEnd, wx + ww - kToolbarX, wy + kDrawY);
  touch.Sync();
  usleep(300000);
  touch.TouchEvent(3, kTouchBegin, wx + 420, wy + 300);
  for (int i = 1; i <= 20; ++i) {
    touch.TouchEvent(3, kTouchUpdate, wx + 420 + 5 * i, wy + 300 + (i % 2) * 6);
    touch.Sync();
    usleep(10000);
  }
  touch.TouchEvent(3, kTouchEnd, wx + 520, wy + 300);
  touch.Sync();
  usleep(500000);
  ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
  ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  std::string saved = ReadFileText(dir / "notesbase/n.md");
  EXPECT_NE(saved.find("![](ql:"), std::string::npos) << app->Stdout();
  note = saved;  // the stroke is the one change
  app.reset();
}

}  // namespace

namespace {

// A finger sweeping along a line of text in text mode selects nothing:
// the key typed afterwards adds one letter and replaces no text.
TEST_F(TouchEndToEnd, AFingerSelectsNoText) {
  CXorgRig::CDevice& touch = rig.Touchscreen();
  touch.TouchEvent(4, kTouchBegin, wx + 330, wy + 160);
  for (int i = 1; i <= 20; ++i) {
    touch.TouchEvent(4, kTouchUpdate, wx + 330 + 10 * i, wy + 160);
    touch.Sync();
    usleep(10000);
  }
  touch.TouchEvent(4, kTouchEnd, wx + 530, wy + 160);
  touch.Sync();
  usleep(500000);
  rig.Keyboard().Key(53, true);  // x
  rig.Keyboard().Key(53, false);
  rig.Keyboard().Sync();
  usleep(300000);
  ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
  ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  std::string saved = ReadFileText(dir / "notesbase/n.md");
  EXPECT_EQ(saved.size(), note.size() + 1) << saved.substr(0, 200);
  EXPECT_EQ(saved.find("![](ql:"), std::string::npos) << "and draws nothing";
  app.reset();
}

}  // namespace
