// Real toolkit events shaped as Wayland delivers a tablet's: one source
// device for every tool, the tool's type on each event. The tool decides:
// the pen draws, its eraser end erases, the mouse edits text.
#include "drawing/bound_drawing.h"
#include "drawing/pen_event.h"
#include "drawing/pen_input.h"
#include "markup_fixture.h"

namespace {

class PenEventTest : public MarkupTest {
protected:
  void SetUp() override {
    MarkupTest::SetUp();
    notebook.PenState().stroke_width = 2;
    pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  }
  void TearDown() override {
    for (GdkDeviceTool* tool : tools) g_object_unref(tool);
  }

  GdkDeviceTool* Tool(GdkDeviceToolType type) {
    auto* tool = static_cast<GdkDeviceTool*>(g_object_new(gdk_device_tool_get_type(), "tool-type", type, "serial",
                                                          guint64(tools.size() + 1), "axes", GDK_AXIS_FLAG_PRESSURE,
                                                          nullptr));
    tools.push_back(tool);
    return tool;
  }

  // An event at a point in buffer coordinates, given to the text window as
  // the toolkit gives a real one: the view's handlers and the pen's run.
  void Send(GdkEventType type, int bx, int by, GdkDeviceTool* tool) {
    int x, y;
    notebook.buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, bx, by, x, y);
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(notebook.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    if (type == GDK_MOTION_NOTIFY) {
      e->motion.x = x;
      e->motion.y = y;
      e->motion.time = GDK_CURRENT_TIME;
      // As a real motion reports it while the button is held.
      e->motion.state = GDK_BUTTON1_MASK;
    } else {
      e->button.x = x;
      e->button.y = y;
      e->button.button = 1;
      e->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(e, pointer);
    gdk_event_set_source_device(e, pointer);
    if (tool) gdk_event_set_device_tool(e, tool);
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  // A zigzag of `side` from (x, y).
  void Gesture(int x, int y, int side, GdkDeviceTool* tool) {
    testing::internal::CaptureStdout();
    Send(GDK_BUTTON_PRESS, x, y, tool);
    for (int i = 1; i <= 8; ++i) Send(GDK_MOTION_NOTIFY, x + side * i / 8, y + (i % 2 ? side : 0), tool);
    Send(GDK_BUTTON_RELEASE, x + side, y, tool);
    testing::internal::GetCapturedStdout();
    Settle();
  }
  int StrokeCount() {
    int strokes = 0;
    for (Gtk::TextIter i = Buffer()->begin(); !i.is_end(); i.forward_char())
      if (CBoundDrawing* d = CPenInput::DrawingAt(i)) strokes += int(d->Model().Strokes().size());
    return strokes;
  }

  GdkDevice* pointer = nullptr;
  std::vector<GdkDeviceTool*> tools;
};

TEST_F(PenEventTest, TheToolOnEachEventDecidesItsMode) {
  Load("First line of text\n\n\n\n\n\n\nLast\n", 0);
  GdkDeviceTool* pen = Tool(GDK_DEVICE_TOOL_TYPE_PEN);
  GdkDeviceTool* eraser = Tool(GDK_DEVICE_TOOL_TYPE_ERASER);
  Gdk::Rectangle line;
  notebook.get_iter_location(At(20), line);  // an empty line below the text

  // The pen draws.
  Gesture(60, line.get_y() + 2, 40, pen);
  EXPECT_EQ(StrokeCount(), 1);
  EXPECT_EQ(notebook.PenState().device_modes.ModeOf(pen), 1);
  // Its eraser end, on the same device, erases: it goes over the stroke.
  Gesture(60, line.get_y() + 2, 40, eraser);
  EXPECT_EQ(StrokeCount(), 0);
  EXPECT_EQ(notebook.PenState().device_modes.ModeOf(eraser), 2);

  // The mouse, with no tool, edits text: a click places the cursor.
  Gdk::Rectangle word;
  notebook.get_iter_location(At(6), word);
  Send(GDK_BUTTON_PRESS, word.get_x() + 1, word.get_y() + word.get_height() / 2, nullptr);
  Send(GDK_BUTTON_RELEASE, word.get_x() + 1, word.get_y() + word.get_height() / 2, nullptr);
  Settle();
  EXPECT_EQ(Buffer()->get_insert()->get_iter().get_offset(), 6);
  EXPECT_EQ(notebook.PenState().device_modes.ModeOf(pointer), 0);
  EXPECT_EQ(StrokeCount(), 0);
}

TEST_F(PenEventTest, EventsCarryTheToolAndAreKeptUnderIt) {
  struct {
    GdkDeviceToolType type;
    EPenTool tool;
  } cases[] = {{GDK_DEVICE_TOOL_TYPE_PEN, EPenTool::PEN},           {GDK_DEVICE_TOOL_TYPE_ERASER, EPenTool::ERASER},
               {GDK_DEVICE_TOOL_TYPE_BRUSH, EPenTool::BRUSH},       {GDK_DEVICE_TOOL_TYPE_PENCIL, EPenTool::PENCIL},
               {GDK_DEVICE_TOOL_TYPE_AIRBRUSH, EPenTool::AIRBRUSH}, {GDK_DEVICE_TOOL_TYPE_MOUSE, EPenTool::MOUSE},
               {GDK_DEVICE_TOOL_TYPE_LENS, EPenTool::LENS},         {GDK_DEVICE_TOOL_TYPE_UNKNOWN, EPenTool::UNKNOWN}};
  for (const auto& c : cases) {
    GdkDeviceTool* tool = Tool(c.type);
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    gdk_event_set_device(e, pointer);
    gdk_event_set_source_device(e, pointer);
    gdk_event_set_device_tool(e, tool);
    SPenEvent pen = PenEventFrom(e);
    EXPECT_EQ(pen.tool, c.tool) << c.type;
    EXPECT_EQ(pen.device, static_cast<const void*>(tool)) << c.type;
    gdk_event_free(e);
  }
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  gdk_event_set_device(e, pointer);
  gdk_event_set_source_device(e, pointer);
  SPenEvent pen = PenEventFrom(e);
  EXPECT_EQ(pen.tool, EPenTool::NONE);
  EXPECT_EQ(pen.device, static_cast<const void*>(pointer));
  gdk_event_free(e);
}

}  // namespace
