// Pen gestures over a real editor: new drawings never split markdown, a
// gesture ends cleanly however its release goes missing, every pointer
// position arrives while it is down, and nothing is swallowed while the
// view is still laying a long note out.
#include <iterator>
#include <regex>

#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "ink/drawing_payload.h"
#include "markup_fixture.h"

namespace {

int pen_device, eraser_device;

class PenGestureTest : public MarkupTest {
protected:
  void SetUp() override {
    MarkupTest::SetUp();
    notebook.PenState().stroke_width = 2;
    notebook.PenState().device_modes.Set(&pen_device, 1);
    notebook.PenState().device_modes.Set(&eraser_device, 2);
  }

  // A pen event at a buffer point, with `buttons` held (bit 0: button 1).
  SPenEvent At(const void* device, double bx, double by, unsigned buttons = 1) {
    int ox, oy;
    notebook.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
    SPenEvent e;
    e.device = device;
    e.source = EPenSource::PEN;
    e.axes = 6;
    e.x = bx - ox;
    e.y = by - oy;
    e.has_pressure = true;
    e.button = 1;
    e.buttons = buttons;
    return e;
  }
  GdkWindow* TextWindow() { return notebook.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj(); }

  // A zigzag pressed at (x, y) and moved right; not let go.
  void Draw(double x, double y, int steps = 6) {
    CPenInput& pen = notebook.Pen();
    pen.OnPress(At(&pen_device, x, y, 0), TextWindow());
    for (int i = 1; i <= steps; ++i) pen.OnMotion(At(&pen_device, x + 3 * i, y + (i % 2) * 5), TextWindow());
  }
  void Scribble(double x, double y) {
    testing::internal::CaptureStdout();
    Draw(x, y);
    notebook.Pen().OnRelease(At(&pen_device, x + 18, y), TextWindow());
    testing::internal::GetCapturedStdout();
    Settle();
  }

  Gdk::Rectangle CharRect(int offset) {
    Gdk::Rectangle r;
    notebook.get_iter_location(MarkupTest::At(offset), r);
    return r;
  }
  // The note with every drawing link written as "@".
  std::string Shape() { return std::regex_replace(Note(), std::regex(R"(!\[\]\(ql:[^)]*\))"), "@"); }
  std::vector<const CStroke*> AllStrokes() {
    std::vector<const CStroke*> all;
    for (Gtk::TextIter i = Buffer()->begin(); !i.is_end(); i.forward_char())
      if (CBoundDrawing* d = CPenInput::DrawingAt(i))
        for (const CStroke& s : d->Model().Strokes()) all.push_back(&s);
    return all;
  }
};

// A stroke started on a line with markup, shown or hidden, in the right
// half of a character (where plain text would get a line break): the
// drawing goes on its own line before the construct, which stays whole.
// Started right of the line's end, it goes after the line's end.
TEST_F(PenGestureTest, StrokesOnMarkupLeaveEveryConstructWhole) {
  struct {
    const char* line;
    const char* under;  // the text the stroke starts on
  } cases[] = {
      {"# Title words", "tle"},          {"**Bold** words", "old"},   {"- item one", "tem"},
      {"> quoted text", "uoted"},        {"- [ ] task item", "ask"},  {"3. numbered item", "umber"},
      {"Some `code span` here", "ode"},  {"A [link](b.md) here", "ink"}, {"| a cell | b |", "cell"},
  };
  for (bool full : {true, false}) {
    if (full)
      notebook.EnableFullRendering();
    else
      notebook.DisableFullRendering();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.line) + (full ? "" : ", plain rendering"));
      const std::string before = "Plain first line\n\n", after = "\nlast\n";
      Open(before + c.line + after);
      const int at = int(before.size() + std::string(c.line).find(c.under));
      Gdk::Rectangle r = CharRect(at);
      ASSERT_GT(r.get_width(), 0) << "the character is hidden";
      Scribble(r.get_x() + r.get_width() * 0.75, r.get_y() + 3);
      EXPECT_EQ(Shape(), before + "@\n" + c.line + after);

      // Right of the line's end: after it, on the same line.
      Open(before + c.line + after);
      Gtk::TextIter end = MarkupTest::At(int(before.size()));
      end.forward_to_line_end();
      Gdk::Rectangle e;
      notebook.get_iter_location(end, e);
      Scribble(e.get_x() + 30, e.get_y() + 3);
      EXPECT_EQ(Shape(), before + c.line + "@" + after);
    }
  }
}

// The drawing shows where the stroke was drawn: it takes the construct's
// place, and the construct moves down below it.
TEST_F(PenGestureTest, ADrawingBeforeAConstructKeepsTheInkWhereItWasDrawn) {
  Open("Plain first line\n\n# Heading here\nlast\n");
  Gdk::Rectangle r = CharRect(22);
  const double x = r.get_x() + 2, y = r.get_y() + 3;
  Scribble(x, y);
  ASSERT_EQ(Shape(), "Plain first line\n\n@\n# Heading here\nlast\n");
  CBoundDrawing* d = CPenInput::DrawingAt(MarkupTest::At(18));
  ASSERT_NE(d, nullptr);
  int ox, oy;
  notebook.Pen().OriginOf(*d, ox, oy);
  const CStroke& s = d->Model().Strokes().at(0);
  EXPECT_NEAR(ox + s.xcoords[0], x, 1.0);
  EXPECT_NEAR(oy + s.ycoords[0], y, 1.0);
  EXPECT_GT(CharRect(22).get_y(), y + 5);  // the heading moved below the ink
}

// A release that never arrives: the next motion without the gesture's
// button ends the stroke with what was drawn, and hovering adds nothing.
// The gesture's own button pressed again ends it likewise.
TEST_F(PenGestureTest, AGestureWhoseReleaseIsLostEndsWithWhatWasDrawn) {
  Open("Plain first line\n\n\n\n\n\n\n\nlast\n");
  Gdk::Rectangle line = CharRect(20);
  CPenInput& pen = notebook.Pen();
  testing::internal::CaptureStdout();
  Draw(line.get_x() + 40, line.get_y() + 3);
  // A mouse moved meanwhile, no button held: no part of the pen's stroke.
  int mouse = 0;
  const size_t drawn = notebook.PenState().active_stroke.xcoords.size();
  pen.OnMotion(At(&mouse, line.get_x() + 300, line.get_y() + 3, 0), TextWindow());
  EXPECT_EQ(notebook.PenState().pen_operation, 1);
  EXPECT_EQ(notebook.PenState().active_stroke.xcoords.size(), drawn);
  for (int i = 0; i < 10; ++i) pen.OnMotion(At(&pen_device, line.get_x() + 200 + i * 7, line.get_y() + 40, 0), TextWindow());
  testing::internal::GetCapturedStdout();
  Settle();
  EXPECT_EQ(notebook.PenState().pen_operation, 0);
  std::vector<const CStroke*> strokes = AllStrokes();
  ASSERT_EQ(strokes.size(), 1u);
  float x0, x1, y0, y1;
  strokes[0]->GetBounds(x0, x1, y0, y1);
  EXPECT_LT(x1 - x0, 30) << "hover points were added";
  EXPECT_EQ(gdk_window_get_event_compression(TextWindow()), TRUE);

  // Pressed again with no release in between: the first stroke is kept.
  testing::internal::CaptureStdout();
  Draw(line.get_x() + 40, line.get_y() + 60);
  Draw(line.get_x() + 140, line.get_y() + 60);
  pen.OnRelease(At(&pen_device, line.get_x() + 160, line.get_y() + 60), TextWindow());
  testing::internal::GetCapturedStdout();
  Settle();
  EXPECT_EQ(AllStrokes().size(), 3u);
}

// A broken grab (another program takes the pointer, the window goes)
// ends the gesture the same way: the stroke is committed, the eraser's
// work is one undo step.
TEST_F(PenGestureTest, ABrokenGrabEndsTheGestureAndKeepsItsWork) {
  Open("Plain first line\n\n\n\n\nlast\n");
  Gdk::Rectangle line = CharRect(18);
  testing::internal::CaptureStdout();
  Draw(line.get_x() + 40, line.get_y() + 3);
  GdkEvent* broken = gdk_event_new(GDK_GRAB_BROKEN);
  broken->grab_broken.window = GDK_WINDOW(g_object_ref(TextWindow()));
  gtk_widget_event(GTK_WIDGET(notebook.gobj()), broken);
  testing::internal::GetCapturedStdout();
  Settle();
  EXPECT_EQ(notebook.PenState().pen_operation, 0);
  ASSERT_EQ(AllStrokes().size(), 1u);
  const std::string drawn = Note();

  // The eraser over it, then the grab breaks: erased, and undone as one.
  CBoundDrawing* d = nullptr;
  for (Gtk::TextIter i = Buffer()->begin(); !d && !i.is_end(); i.forward_char()) d = CPenInput::DrawingAt(i);
  ASSERT_NE(d, nullptr);
  int ox, oy;
  notebook.Pen().OriginOf(*d, ox, oy);
  const CStroke& s = d->Model().Strokes()[0];
  CPenInput& pen = notebook.Pen();
  pen.OnPress(At(&eraser_device, ox + s.xcoords[0] + 30, oy + s.ycoords[0] + 30, 0), TextWindow());
  pen.OnMotion(At(&eraser_device, ox + s.xcoords[0], oy + s.ycoords[0]), TextWindow());
  gtk_widget_event(GTK_WIDGET(notebook.gobj()), broken);
  gdk_event_free(broken);
  Settle();
  EXPECT_EQ(notebook.PenState().pen_operation, 0);
  EXPECT_TRUE(AllStrokes().empty());
  Buffer()->undo();
  Settle();
  EXPECT_EQ(Note(), drawn);
}

// Event compression is off from the press to the end of the gesture,
// whatever the stroke does in between, and on again after.
TEST_F(PenGestureTest, EveryPointerPositionArrivesWhileAGestureIsDown) {
  Open("Plain first line\n\n\n\n\nlast\n");
  Gdk::Rectangle line = CharRect(18);
  const double x = line.get_x() + 40, y = line.get_y() + 3;
  CPenInput& pen = notebook.Pen();
  for (const void* device : {static_cast<const void*>(&pen_device), static_cast<const void*>(&eraser_device)}) {
    pen.OnPress(At(device, x, y, 0), TextWindow());
    EXPECT_EQ(gdk_window_get_event_compression(TextWindow()), FALSE);
    // Slow and straight, then a sharp corner, then fast.
    const double path[][2] = {{1, 0}, {2, 0}, {3, 0}, {3, 2}, {3, 4}, {20, 4}, {40, 4}};
    for (const auto& p : path) {
      pen.OnMotion(At(device, x + p[0], y + p[1]), TextWindow());
      EXPECT_EQ(gdk_window_get_event_compression(TextWindow()), FALSE);
    }
    if (device == &pen_device) {
      // Every point arrived is kept until thinning.
      EXPECT_EQ(notebook.PenState().active_stroke.xcoords.size(), 1 + std::size(path));
    }
    testing::internal::CaptureStdout();
    pen.OnRelease(At(device, x + 40, y + 4), TextWindow());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gdk_window_get_event_compression(TextWindow()), TRUE);
  }
}

// A long note is laid out for a while after it opens; a stroke drawn
// meanwhile reaches the pen and is kept.
TEST_F(PenGestureTest, PointerEventsReachThePenWhileALongNoteIsLaidOut) {
  std::string note;
  for (int i = 0; i < 8000; ++i) note += "Line " + std::to_string(i) + " of a long note with some words.\n";
  Open("Top\n\n\n\n");
  Gdk::Rectangle line = CharRect(5);
  // The text goes in without the main loop running: nothing is laid out.
  Buffer()->insert(Buffer()->end(), note);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  notebook.PenState().device_modes.Set(pointer, 1);
  int wx, wy;
  notebook.buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, line.get_x() + 40, line.get_y() + 3, wx, wy);
  auto send = [&](GdkEventType type, double dx, double dy) {
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(TextWindow()));
    if (type == GDK_MOTION_NOTIFY) {
      e->motion.x = wx + dx;
      e->motion.y = wy + dy;
      e->motion.state = GDK_BUTTON1_MASK;
    } else {
      e->button.x = wx + dx;
      e->button.y = wy + dy;
      e->button.button = 1;
      e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    gdk_event_set_device(e, pointer);
    gdk_event_set_source_device(e, pointer);
    gtk_widget_event(GTK_WIDGET(notebook.gobj()), e);
    gdk_event_free(e);
  };
  testing::internal::CaptureStdout();
  send(GDK_BUTTON_PRESS, 0, 0);
  EXPECT_EQ(notebook.PenState().pen_operation, 1);
  for (int i = 1; i <= 8; ++i) send(GDK_MOTION_NOTIFY, 4 * i, (i % 2) * 5);
  send(GDK_BUTTON_RELEASE, 32, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(notebook.PenState().pen_operation, 0);
  ASSERT_EQ(AllStrokes().size(), 1u);
  EXPECT_GE(AllStrokes()[0]->xcoords.size(), 3u);
}

}  // namespace
