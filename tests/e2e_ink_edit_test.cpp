// Selected ink edited by hand on a real X server with a real tablet pen,
// mouse and keyboard (Xorg's inputtest devices): moved, resized, copied
// and pasted, and each undone with Ctrl+Z.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "ink/drawing_payload.h"
#include "ink/stroke.h"
#include "ink/stroke_record.h"
#include "support/note_drawings.h"
#include "support/process.h"
#include "support/test_util.h"
#include "support/rig_setup.h"
#include "support/xorg_rig.h"

namespace {

// X keycodes of the rig's keyboard.
const int kControl = 37, kZ = 52, kC = 54, kV = 55;

class InkEditEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    if (!UseRig(rig, dir,
                R"({"active_document": "/n.md", "colors": [{"r": 0, "g": 0, "b": 0}, {"r": 1, "g": 0, "b": 0}]})"))
      return;
    // Two strokes side by side in one drawing.
    for (int i = 0; i < 6; ++i) left.Append(20 + 8 * float(i), 20 + 10 * float(i % 2), 2);
    for (int i = 0; i < 6; ++i) right.Append(200 + 8 * float(i), 20 + 10 * float(i % 2), 2);
    left.color[3] = right.color[3] = 1;
    original = "# Ink\n\nEdit here.\n\n![](ql:" + EncodeDrawingPayload(300, 50, {left, right}) + ")\n\nEnd.\n";
    WriteFileText(dir / "notesbase/n.md", original);
  }

  void Start() {
    app = std::make_unique<CProcessUnderTest>(
        std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}, {"DISPLAY", rig.Display()}});
    ASSERT_TRUE(WindowGeometry(app->pid(), 30, wx, wy, ww, wh)) << app->Stderr();
    usleep(1500000);
    FindDrawing();
    // The pen picks "select" on the toolbar.
    PenTapsToolbar(rig.Pen(), wx, wy, ww, kSelectY);
  }
  void Close() {
    ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
    ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  }

  // The left stroke's top-left point on screen: the first dark pixel of
  // the drawing's area, found by looking.
  void FindDrawing() {
    std::vector<unsigned long> pixels = ScreenPixels(wx, wy, 700, 300);
    const unsigned long paper = pixels[size_t(299 * 700 + 699)];
    // Dark: every channel under a quarter.
    auto dark = [&](int x, int y) {
      unsigned long p = pixels[size_t(y * 700 + x)];
      return (p & 0xff) < 0x40 && ((p >> 8) & 0xff) < 0x40 && ((p >> 16) & 0xff) < 0x40 && p != paper;
    };
    for (int y = 60; y < 300 && ink_y < 0; ++y)
      for (int x = 100; x < 500; ++x) {
        // The right stroke starts 180 pixels right of the left one: text
        // has no such twin.
        if (dark(x, y) && dark(x + 180, y) && !dark(x - 1, y) && !dark(x + 179, y)) {
          // The drawing's origin: the point (20, 20) less its width.
          ink_x = x - 19 + 1;
          ink_y = y - 19 + 1;
          break;
        }
      }
    ASSERT_GE(ink_y, 0) << "no ink on screen";
  }

  // The pen clicks the red palette button, found by its colour in the
  // toolbar's column.
  void ClickRed() {
    const int x = ww - kToolbarX;
    std::vector<unsigned long> column = ScreenPixels(wx + x - 8, wy, 16, wh);
    int found = -1;
    for (int y = kSelectY; y < wh && found < 0; ++y)
      for (int dx = 0; dx < 16; ++dx) {
        unsigned long p = column[size_t(y * 16 + dx)];
        if (((p >> 16) & 0xff) > 0xc0 && ((p >> 8) & 0xff) < 0x40 && (p & 0xff) < 0x40) found = y;
      }
    ASSERT_GE(found, 0) << "no red button in the toolbar";
    CXorgRig::CDevice& pen = rig.Pen();
    pen.Move(wx + x, wy + found + 3, 0);
    pen.Sync();
    usleep(200000);
    pen.Button(1, true, wx + x, wy + found + 3, 0.5);
    pen.Button(1, false, wx + x, wy + found + 3, 0);
    pen.Sync();
    usleep(300000);
  }

  // A pen drag between two points of the drawing's own coordinates.
  void Drag(double x0, double y0, double x1, double y1, int steps = 12) {
    CXorgRig::CDevice& pen = rig.Pen();
    auto sx = [&](double x) { return wx + ink_x + x; };
    auto sy = [&](double y) { return wy + ink_y + y; };
    pen.Move(sx(x0), sy(y0), 0);
    pen.Sync();
    usleep(100000);
    pen.Button(1, true, sx(x0), sy(y0), 0.5);
    for (int i = 1; i <= steps; ++i) {
      pen.Move(sx(x0 + (x1 - x0) * i / steps), sy(y0 + (y1 - y0) * i / steps), 0.5);
      pen.Sync();
      usleep(10000);
    }
    pen.Button(1, false, sx(x1), sy(y1), 0);
    pen.Sync();
    usleep(300000);
  }
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) rig.Keyboard().Key(k, true);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) rig.Keyboard().Key(*k, false);
    rig.Keyboard().Sync();
    usleep(300000);
  }
  // Every drawing of the saved note.
  std::vector<StrokeRecord> Saved() { return DrawingsOf(ReadFileText(dir / "notesbase/n.md")); }

  TempDir dir;
  CXorgRig rig;
  std::unique_ptr<CProcessUnderTest> app;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  int ink_x = -1, ink_y = -1;
  CStroke left, right;
  std::string original;
};

TEST_F(InkEditEndToEnd, ABoxThenADragMovesTheStrokesByTheDragAndCtrlZUndoesIt) {
  Start();
  Drag(5, 5, 80, 45);        // the box around the left stroke
  Drag(40, 25, 130, 60, 20);  // inside it, 90 right and 35 down
  Close();
  std::vector<StrokeRecord> drawings = Saved();
  ASSERT_EQ(drawings.size(), 1u) << ReadFileText(dir / "notesbase/n.md") << app->Stdout();
  ASSERT_EQ(drawings[0].strokes.size(), 2u);
  const CStroke& moved = drawings[0].strokes[0];
  for (size_t j = 0; j < moved.xcoords.size(); ++j) {
    EXPECT_NEAR(moved.xcoords[j], left.xcoords[j] + 90, 1.0);
    EXPECT_NEAR(moved.ycoords[j], left.ycoords[j] + 35, 1.0);
  }
  EXPECT_EQ(drawings[0].strokes[1].xcoords, right.xcoords);

  // Again, then Ctrl+Z: the note as it was.
  WriteFileText(dir / "notesbase/n.md", original);
  Start();
  Drag(5, 5, 80, 45);
  Drag(40, 25, 130, 60, 20);
  Keys({kControl, kZ});
  Close();
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), original);
}

TEST_F(InkEditEndToEnd, APaletteClickTurnsTheSelectedStrokesRedAndCtrlZUndoesIt) {
  Start();
  Drag(5, 5, 80, 45);
  ClickRed();
  Close();
  std::vector<StrokeRecord> drawings = Saved();
  ASSERT_EQ(drawings.size(), 1u);
  ASSERT_EQ(drawings[0].strokes.size(), 2u);
  EXPECT_EQ(drawings[0].strokes[0].color[0], 1) << app->Stdout();
  EXPECT_EQ(drawings[0].strokes[0].color[1], 0);
  EXPECT_EQ(drawings[0].strokes[1].color[0], 0) << "the unselected stroke keeps its colour";
  EXPECT_EQ(drawings[0].strokes[0].xcoords, left.xcoords);

  WriteFileText(dir / "notesbase/n.md", original);
  Start();
  Drag(5, 5, 80, 45);
  ClickRed();
  Keys({kControl, kZ});
  Close();
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), original);
}

TEST_F(InkEditEndToEnd, ACornerDragScalesAndCtrlZUndoesIt) {
  Start();
  Drag(5, 5, 80, 45);
  // Bounds 18..62 x 18..32: the bottom-right handle 44 right and 14 down
  // doubles the stroke about the top-left corner.
  Drag(62, 32, 106, 46, 16);
  Close();
  std::vector<StrokeRecord> drawings = Saved();
  ASSERT_EQ(drawings.size(), 1u);
  const CStroke& scaled = drawings[0].strokes[0];
  for (size_t j = 0; j < scaled.xcoords.size(); ++j) {
    EXPECT_NEAR(scaled.xcoords[j], 18 + (left.xcoords[j] - 18) * 2, 1.5);
    EXPECT_NEAR(scaled.ycoords[j], 18 + (left.ycoords[j] - 18) * 2, 1.5);
    EXPECT_NEAR(scaled.widths[j], 4, 0.2);
  }
  WriteFileText(dir / "notesbase/n.md", original);
  Start();
  Drag(5, 5, 80, 45);
  Drag(62, 32, 106, 46, 16);
  Keys({kControl, kZ});
  Close();
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), original);
}

TEST_F(InkEditEndToEnd, CtrlCThenCtrlVElsewhereMakesASecondDrawingAndCtrlZTakesItAway) {
  Start();
  Drag(5, 5, 80, 45);
  Keys({kControl, kC});
  // The mouse puts the text cursor after "End." and pastes there.
  CXorgRig::CDevice& mouse = rig.Mouse();
  mouse.Move(wx + ink_x + 200, wy + ink_y + 100);
  mouse.Sync();
  usleep(200000);
  mouse.Move(wx + ink_x + 150, wy + ink_y + 90);
  mouse.Button(1, true, wx + ink_x + 150, wy + ink_y + 90);
  mouse.Button(1, false, wx + ink_x + 150, wy + ink_y + 90);
  mouse.Sync();
  usleep(300000);
  Keys({kControl, kV});
  Close();
  std::string note = ReadFileText(dir / "notesbase/n.md");
  std::vector<StrokeRecord> drawings = Saved();
  ASSERT_EQ(drawings.size(), 2u) << note << app->Stdout();
  ASSERT_EQ(drawings[1].strokes.size(), 1u);
  const CStroke& pasted = drawings[1].strokes[0];
  for (size_t j = 0; j < pasted.xcoords.size(); ++j) {
    EXPECT_EQ(pasted.xcoords[j] - pasted.xcoords[0], left.xcoords[j] - left.xcoords[0]);
    EXPECT_EQ(pasted.ycoords[j] - pasted.ycoords[0], left.ycoords[j] - left.ycoords[0]);
  }
  EXPECT_EQ(drawings[0].strokes.size(), 2u) << "a copy leaves the strokes";

  WriteFileText(dir / "notesbase/n.md", original);
  Start();
  Drag(5, 5, 80, 45);
  Keys({kControl, kC});
  mouse.Move(wx + ink_x + 150, wy + ink_y + 90);
  mouse.Button(1, true, wx + ink_x + 150, wy + ink_y + 90);
  mouse.Button(1, false, wx + ink_x + 150, wy + ink_y + 90);
  mouse.Sync();
  usleep(300000);
  Keys({kControl, kV});
  Keys({kControl, kZ});
  Close();
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), original);
}

}  // namespace
