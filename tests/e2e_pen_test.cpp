// The real binary on a real X server with a real tablet pen, its eraser
// end, a mouse and a keyboard (Xorg's inputtest devices).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

class PenEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    UseRig(rig, dir, R"({"active_document": "/n.md", "colors": [{"r": 0, "g": 0, "b": 0}]})");
  }

  std::unique_ptr<CProcessUnderTest> Start() {
    auto app = std::make_unique<CProcessUnderTest>(
        std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}, {"DISPLAY", rig.Display()}});
    int w, h;
    EXPECT_TRUE(WindowGeometry(app->pid(), 30, wx, wy, w, h)) << app->Stderr();
    usleep(1500000);  // highlighting and rendering settle
    return app;
  }

  void Close(CProcessUnderTest& app) {
    ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
    ASSERT_EQ(app.Wait(30), 0) << app.Stderr();
  }

  // A stroke with the device, left to right with a zigzag, pressure from
  // `p0` to `p1`, at window coordinates.
  void Stroke(CXorgRig::CDevice& device, double x, double y, double p0, double p1, int steps = 30) {
    double sx = wx + x, sy = wy + y;
    device.Proximity(true, sx, sy);
    device.Move(sx, sy, 0);
    device.Sync();
    usleep(100000);
    device.Button(1, true, sx, sy, p0);
    for (int i = 1; i <= steps; ++i) {
      device.Move(sx + 6 * i, sy + (i % 2) * 6, p0 + (p1 - p0) * i / steps);
      device.Sync();
      usleep(5000);
    }
    device.Button(1, false, sx + 6 * steps, sy + (steps % 2) * 6, p1);
    device.Sync();
    usleep(300000);
  }

  // The strokes of the note's first drawing.
  std::vector<CStroke> SavedStrokes() {
    std::vector<StrokeRecord> drawings = DrawingsOf(ReadFileText(dir / "notesbase/n.md"), 1);
    return drawings.empty() ? std::vector<CStroke>() : drawings[0].strokes;
  }

  TempDir dir;
  CXorgRig rig;
  int wx = 0, wy = 0;
};

const char kNote[] = "# Pen\n\nWrite here.\n\n\n\n\n\n\n\n";

TEST_F(PenEndToEnd, PenDrawsWithPressureTheEraserErasesAndReopeningShowsTheStrokes) {
  WriteFileText(dir / "notesbase/n.md", kNote);
  auto app = Start();
  // No toolbar button touched: the pen draws because it is a pen.
  Stroke(rig.Pen(), 420, 260, 0.1, 0.9);
  Close(*app);
  std::vector<CStroke> strokes = SavedStrokes();
  ASSERT_EQ(strokes.size(), 1u) << ReadFileText(dir / "notesbase/n.md") << app->Stdout();
  const std::vector<float>& widths = strokes[0].widths;
  ASSERT_GE(widths.size(), 3u);
  EXPECT_NEAR(widths.front() / widths.back(), 0.1 / 0.9, 0.08);
  for (size_t i = 1; i < widths.size(); ++i) EXPECT_GE(widths[i], widths[i - 1]);
  std::string saved = ReadFileText(dir / "notesbase/n.md");

  // Open again: the stroke is on screen where it was drawn, and closing
  // writes the same note.
  app = Start();
  unsigned long ink = ScreenPixel(wx + 420 + 6 * 15, wy + 260 + 6);  // a point of the stroke
  unsigned long paper = ScreenPixel(wx + 420 + 6 * 15, wy + 260 - 40);
  EXPECT_NE(ink, paper);
  Close(*app);
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), saved);

  // The eraser end over the same path takes the stroke away.
  app = Start();
  Stroke(rig.Eraser(), 420, 260, 0.5, 0.5);
  Close(*app);
  EXPECT_TRUE(SavedStrokes().empty()) << ReadFileText(dir / "notesbase/n.md");
}

// The autosave timer writes a stroke within its period, by a rename, with
// the window still open.
TEST_F(PenEndToEnd, TheTimerSavesAStrokeWhileTheWindowStaysOpen) {
  WriteFileText(dir / "notesbase/n.md", kNote);
  struct stat before;
  ASSERT_EQ(stat((dir / "notesbase/n.md").c_str(), &before), 0);
  auto app = Start();
  Stroke(rig.Pen(), 420, 260, 0.5, 0.5);
  bool saved = false;
  for (int i = 0; i < 120 && !saved; ++i) {
    usleep(100000);
    saved = !SavedStrokes().empty();
  }
  EXPECT_TRUE(saved) << "not saved within 12 s";
  struct stat after;
  ASSERT_EQ(stat((dir / "notesbase/n.md").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not renamed over";
  Close(*app);
  EXPECT_NE(app->Stdout().find("autosave\n"), std::string::npos) << app->Stdout();
}

}  // namespace
namespace {

TEST_F(PenEndToEnd, MouseKeepsEditingTextAndThePenKeepsTheModeChosenWithIt) {
  CStroke line;
  line.color[3] = 1;
  for (int i = 0; i < 10; ++i) line.Append(10 + 18 * i, 20, 2);
  WriteFileText(dir / "notesbase/n.md",
                "# Pen\n\nWrite here.\n\n![](ql:" + EncodeDrawingPayload(200, 40, {line}) + ")\n\n\n");
  auto app = Start();
  int x, y, w, h;
  ASSERT_TRUE(WindowGeometry(app->pid(), 5, x, y, w, h));

  // The pen picks "select" on the toolbar.
  CXorgRig::CDevice& pen = rig.Pen();
  PenTapsToolbar(pen, wx, wy, w, kSelectY);

  // The mouse comes back in text mode: a click after the line's end and a
  // key type text there, and draw nothing.
  CXorgRig::CDevice& mouse = rig.Mouse();
  mouse.Move(wx + 500, wy + 300);
  mouse.Move(wx + 400, wy + 103);
  mouse.Sync();
  usleep(200000);
  mouse.Button(1, true, wx + 400, wy + 103);
  mouse.Button(1, false, wx + 400, wy + 103);
  mouse.Sync();
  usleep(200000);
  rig.Keyboard().Key(53, true);  // x
  rig.Keyboard().Key(53, false);
  rig.Keyboard().Sync();
  usleep(200000);

  // The pen again: a box over the drawing selects in it, no stroke is drawn.
  Stroke(pen, 250, 140, 0.5, 0.5, 12);
  Close(*app);
  std::string note = ReadFileText(dir / "notesbase/n.md");
  EXPECT_NE(note.find("Write here.x\n"), std::string::npos) << note;
  EXPECT_EQ(SavedStrokes().size(), 1u) << note;
  EXPECT_NE(app->Stdout().find(": select "), std::string::npos) << app->Stdout();
}

}  // namespace

namespace {

// Ink shows under the pen while it is down, on the empty lines below a
// paragraph too (where the view's own text handling moves the pointer onto
// the paragraph), and the committed drawing keeps it in the same place.
TEST_F(PenEndToEnd, InkShowsUnderThePenWhileItIsDownAndStaysThere) {
  WriteFileText(dir / "notesbase/n.md", kNote);
  auto app = Start();
  CXorgRig::CDevice& pen = rig.Pen();
  for (int y : {300, 330}) {
    double sx = wx + 420, sy = wy + y;
    pen.Proximity(true, sx, sy);
    pen.Move(sx, sy, 0);
    pen.Sync();
    usleep(100000);
    int px = int(sx) + 30, py = int(sy);
    unsigned long paper = ScreenPixel(px, py);
    pen.Button(1, true, sx, sy, 0.8);
    for (int i = 1; i <= 20; ++i) pen.Move(sx + 3 * i, sy, 0.8);
    pen.Sync();
    usleep(300000);
    EXPECT_NE(ScreenPixel(px, py), paper) << "no live ink under the pen at y " << y;
    EXPECT_EQ(ScreenPixel(px, py - 8), paper) << "ink away from the pen at y " << y;
    pen.Button(1, false, sx + 60, sy, 0.8);
    pen.Proximity(false, sx + 60, sy);
    pen.Sync();
    usleep(300000);
    EXPECT_NE(ScreenPixel(px, py), paper) << "the committed stroke moved at y " << y;
    EXPECT_EQ(ScreenPixel(px, py - 8), paper) << "the committed stroke moved at y " << y;
  }
  Close(*app);
  size_t strokes = 0;
  for (const CStroke& s : SavedStrokes()) strokes += s.xcoords.empty() ? 0 : 1;
  EXPECT_EQ(strokes, 2u) << ReadFileText(dir / "notesbase/n.md");
}

}  // namespace

namespace {

// The note with every drawing link written as "@".
std::string Shape(std::string note) {
  for (size_t at; (at = note.find("![](ql:")) != std::string::npos;) note.replace(at, note.find(')', at) + 1 - at, "@");
  return note;
}

// A stroke along `points` (screen pixels) as a tablet writes it: one
// event every 5 ms, 200 a second, each handled by the server in turn.
void Write(CXorgRig::CDevice& device, const std::vector<std::pair<double, double>>& points, double pressure = 0.6) {
  device.Proximity(true, points[0].first, points[0].second);
  device.Move(points[0].first, points[0].second, 0);
  device.Sync();
  usleep(100000);
  device.Button(1, true, points[0].first, points[0].second, pressure);
  device.Sync();
  for (size_t i = 1; i < points.size(); ++i) {
    usleep(5000);
    device.Move(points[i].first, points[i].second, pressure);
    device.Sync();
  }
  device.Button(1, false, points.back().first, points.back().second, pressure);
  device.Sync();
  usleep(300000);
}

// Points every `step` pixels along straight legs through `corners`.
std::vector<std::pair<double, double>> Legs(const std::vector<std::pair<double, double>>& corners, double step) {
  std::vector<std::pair<double, double>> points{corners[0]};
  for (size_t c = 1; c < corners.size(); ++c) {
    double dx = corners[c].first - corners[c - 1].first, dy = corners[c].second - corners[c - 1].second;
    int n = int(std::ceil(std::hypot(dx, dy) / step));
    for (int i = 1; i <= n; ++i)
      points.emplace_back(corners[c - 1].first + dx * i / n, corners[c - 1].second + dy * i / n);
  }
  return points;
}

// An "L" and a "W" written fast: every corner's event reaches the stroke,
// so the saved strokes turn within 1.5 pixels of each corner.
TEST_F(PenEndToEnd, CornersOfFastLettersAreKept) {
  WriteFileText(dir / "notesbase/n.md", kNote);
  auto app = Start();
  const std::vector<std::pair<double, double>> letters[] = {
      {{0, 0}, {0, 100}, {60, 100}},                        // L
      {{0, 0}, {20, 80}, {40, 20}, {60, 80}, {80, 0}},      // W
  };
  const double origins[][2] = {{420, 190}, {560, 190}};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::pair<double, double>> corners;
    for (const auto& c : letters[k]) corners.emplace_back(wx + origins[k][0] + c.first, wy + origins[k][1] + c.second);
    Write(rig.Pen(), Legs(corners, 5));
  }
  Close(*app);
  std::vector<CStroke> strokes = StrokesOf(ReadFileText(dir / "notesbase/n.md"));
  ASSERT_EQ(strokes.size(), 2u) << ReadFileText(dir / "notesbase/n.md");
  // The L is the taller.
  auto height = [](const CStroke& s) {
    return *std::max_element(s.ycoords.begin(), s.ycoords.end()) - *std::min_element(s.ycoords.begin(), s.ycoords.end());
  };
  if (height(strokes[0]) < height(strokes[1])) std::swap(strokes[0], strokes[1]);
  for (int k = 0; k < 2; ++k) {
    const CStroke& s = strokes[size_t(k)];
    // Relative to the first point, where the pen came down.
    for (const auto& corner : letters[k]) {
      double nearest = 1e9;
      for (size_t i = 0; i < s.xcoords.size(); ++i)
        nearest = std::min(nearest, std::hypot(s.xcoords[i] - s.xcoords[0] - corner.first,
                                               s.ycoords[i] - s.ycoords[0] - corner.second));
      EXPECT_LE(nearest, 1.5) << "letter " << k << ", corner " << corner.first << "," << corner.second << " of "
                              << s.xcoords.size() << " stored points";
    }
  }
}

// Strokes started on a heading, a bold word at a line's start, a list
// item, a quote and a task item: each construct is saved whole, the
// drawing on a line of its own before it.
TEST_F(PenEndToEnd, StrokesStartedOnMarkupLeaveEveryConstructWhole) {
  const std::vector<std::string> lines = {
      "# A heading reaching across",
      "**Bold** start of a line with words enough to reach across",
      "- a list item with words enough to reach well across the page",
      "> a quoted line with words enough to reach well across the page",
      "- [ ] a task item with words enough to reach well across the page",
  };
  std::string note = "Notes\n\n";
  for (const std::string& line : lines) note += line + "\n\n";
  WriteFileText(dir / "notesbase/n.md", note);
  auto app = Start();

  // The rows of text in a band of the editor, from the screen.
  int x, y, w, h;
  ASSERT_TRUE(WindowGeometry(app->pid(), 5, x, y, w, h));
  const int left = 380, right = 640, top = 30, bottom = std::min(h, 500);
  std::vector<unsigned long> pixels = ScreenPixels(wx + left, wy + top, right - left, bottom - top);
  ASSERT_EQ(pixels.size(), size_t(right - left) * size_t(bottom - top));
  // The page's colour is the commonest.
  std::map<unsigned long, size_t> counts;
  for (unsigned long p : pixels) ++counts[p];
  const unsigned long paper =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  std::vector<std::pair<int, int>> bands;  // first and last row with ink
  for (int row = 0; row < bottom - top; ++row) {
    bool ink = false;
    for (int column = 0; column < right - left && !ink; ++column)
      ink = pixels[size_t(row) * size_t(right - left) + size_t(column)] != paper;
    if (ink && (bands.empty() || bands.back().second < row - 1)) bands.emplace_back(row, row);
    if (ink) bands.back().second = row;
  }
  // Below the menu bar; "Notes" is short and ends left of the band: the
  // constructs' rows only.
  ASSERT_EQ(bands.size(), lines.size()) << "rows of text found";

  // From the last line up, so that no drawing moves a line still to come.
  for (size_t k = bands.size(); k-- > 0;) {
    double sx = wx + 420, sy = wy + top + (bands[k].first + bands[k].second) / 2.0;
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 0; i <= 8; ++i) zigzag.emplace_back(sx + 5 * i, sy + (i % 2) * 4);
    Write(rig.Pen(), zigzag);
  }
  Close(*app);
  std::string saved = ReadFileText(dir / "notesbase/n.md");
  EXPECT_EQ(StrokesOf(saved).size(), lines.size());
  std::string expected = "Notes\n\n";
  for (const std::string& line : lines) expected += "@\n" + line + "\n\n";
  EXPECT_EQ(Shape(saved), expected);
}

// A long note is still being laid out for a while after it shows; a
// stroke drawn then is kept whole, and a pen hovering afterwards adds
// nothing to it.
TEST_F(PenEndToEnd, AStrokeWhileALongNoteIsLaidOutIsKeptAndHoveringAddsNoInk) {
  std::string note = "# Long\n\n";
  for (int i = 0; i < 8000; ++i) note += "Line " + std::to_string(i) + " of a long note, with a few words on it.\n";
  WriteFileText(dir / "notesbase/n.md", note);
  CProcessUnderTest app(std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}, {"DISPLAY", rig.Display()}});
  int w, h;
  ASSERT_TRUE(WindowGeometry(app.pid(), 30, wx, wy, w, h)) << app.Stderr();
  // The note is in the editor: its layout has only begun.
  ASSERT_TRUE(WaitForTitle(app.pid(), "/n.md - Quillon", 30)) << app.Stderr();
  std::vector<std::pair<double, double>> zigzag;
  for (int i = 0; i <= 20; ++i) zigzag.emplace_back(wx + 420 + 4 * i, wy + 250 + (i % 2) * 6);
  Write(rig.Pen(), zigzag);
  // Hovering below, the pen up.
  CXorgRig::CDevice& pen = rig.Pen();
  for (int i = 0; i <= 40; ++i) {
    pen.Move(wx + 400 + 5 * i, wy + 330 + (i % 3) * 5, 0);
    pen.Sync();
    usleep(5000);
  }
  pen.Proximity(false, wx + 600, wy + 330);
  pen.Sync();
  usleep(2000000);  // the layout finishes
  ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
  ASSERT_EQ(app.Wait(60), 0) << app.Stderr();
  std::vector<CStroke> strokes = StrokesOf(ReadFileText(dir / "notesbase/n.md"));
  ASSERT_EQ(strokes.size(), 1u);
  float x0, x1, y0, y1;
  strokes[0].GetBounds(x0, x1, y0, y1);
  EXPECT_LT(x1 - x0, 80 + 10) << "wider than the stroke drawn";
  EXPECT_LT(y1 - y0, 6 + 10) << "taller than the stroke drawn: hovering added ink";
  EXPECT_GE(strokes[0].xcoords.size(), 3u);
}

// A straight stroke is stored with points far apart; an eraser crossing
// it midway between two of them, far from both, takes it away.
TEST_F(PenEndToEnd, AnEraserCrossingAStraightStrokeBetweenItsPointsRemovesIt) {
  WriteFileText(dir / "notesbase/n.md", kNote);
  auto app = Start();
  Write(rig.Pen(), Legs({{wx + 420.0, wy + 260.0}, {wx + 620.0, wy + 260.0}}, 5));
  Close(*app);
  std::vector<CStroke> strokes = SavedStrokes();
  ASSERT_EQ(strokes.size(), 1u);
  const CStroke& s = strokes[0];
  // The widest gap between stored points, from where the pen came down.
  size_t gap = 1;
  for (size_t i = 1; i < s.xcoords.size(); ++i)
    if (s.xcoords[i] - s.xcoords[i - 1] > s.xcoords[gap] - s.xcoords[gap - 1]) gap = i;
  const double half = (s.xcoords[gap] - s.xcoords[gap - 1]) / 2;
  ASSERT_GE(half, 7.0) << "points too close together to test between them";
  const double mx = wx + 420 + (s.xcoords[gap - 1] - s.xcoords[0]) + half;

  app = Start();
  Write(rig.Eraser(), Legs({{mx, wy + 240.0}, {mx, wy + 280.0}}, 2), 0.5);
  Close(*app);
  EXPECT_TRUE(SavedStrokes().empty()) << ReadFileText(dir / "notesbase/n.md");
}

}  // namespace
