// Acting on selected ink in a real editor, as a hand does it: dragging the
// selection and its handles, the palette and width buttons, copy, cut and
// paste; each one undo step, and in the saved note.
#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "editor/note_clipboard.h"
#include "ink/drawing_payload.h"
#include "markup_fixture.h"
#include "support/note_drawings.h"

namespace {

// Only its address is used, as the identity of the pen device in events and in the pen state.
int pen_device;

// Six points zigzag in fifths from (x, y) to (x + side, y + side), alternating between the top and
// bottom edge, each of width 2. Square(10, 10, 20) spans 10 to 30 both ways.
CStroke Square(float x, float y, float side) {
  CStroke s;
  s.color[3] = 1;
  for (int i = 0; i < 6; ++i) s.Append(x + side * float(i) / 5.0f, y + side * float(i % 2), 2);
  return s;
}

std::string LinkOf(int w, int h, const std::vector<CStroke>& strokes) {
  return "![](ql:" + EncodeDrawingPayload(w, h, strokes) + ")";
}

class SelectionEditTest : public MarkupTest {
protected:
  // Opens a note holding one drawing of two squares 110 pixels apart after the text "a ". It keeps
  // the note's text as loaded for undo checks and finds the drawing's origin, so events can be
  // given in drawing coordinates.
  void SetUp() override {
    MarkupTest::SetUp();
    notebook.PenState().stroke_width = 2;
    notebook.PenState().device_modes.Set(&pen_device, 3);
    notebook.PenState().last_device = &pen_device;
    original = {Square(10, 10, 20), Square(120, 10, 20)};
    Open("a " + LinkOf(200, 60, original) + "\n\nlast line\n");
    loaded = Note();
    drawing = CPenInput::DrawingAt(At(2));
    ASSERT_NE(drawing, nullptr);
    notebook.Pen().OriginOf(*drawing, ox, oy);
  }

  // Builds a pen event at a point given relative to the drawing. The drawing origin is in buffer
  // coordinates, so the buffer position of the widget's top-left corner is subtracted. Any nonzero
  // buttons value also sets button to 1.
  SPenEvent Event(double x, double y, unsigned buttons) {
    int wx, wy;
    notebook.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, wx, wy);
    SPenEvent e;
    e.device = &pen_device;
    e.source = EPenSource::PEN;
    e.axes = 6;
    e.x = ox + x - wx;  // drawing coordinates in, widget window out
    e.y = oy + y - wy;
    e.has_pressure = true;
    e.pressure = 0.5;
    e.button = buttons ? 1 : 0;
    e.buttons = buttons;
    return e;
  }
  // A press, moves and a release, in the drawing's coordinates.
  void Drag(const std::vector<std::pair<double, double>>& points) {
    // Stdout is captured and dropped to keep the pen's output out of the test log.
    testing::internal::CaptureStdout();
    CPenInput& pen = notebook.Pen();
    pen.OnPress(Event(points.front().first, points.front().second, 1), nullptr);
    for (size_t i = 1; i < points.size(); ++i) {
      SPenEvent move = Event(points[i].first, points[i].second, 1);
      // Motion events carry the held buttons but no button of their own.
      move.button = 0;
      pen.OnMotion(move, nullptr);
    }
    pen.OnRelease(Event(points.back().first, points.back().second, 1), nullptr);
    Settle();
    testing::internal::GetCapturedStdout();
  }
  // The box around the first square only.
  void SelectFirst() {
    Drag({{0, 0}, {40, 40}});  // begun off the handles of a selection still shown
    ASSERT_TRUE(drawing->Model().HasSelection());
  }
  void Undo() {
    Buffer()->undo();
    Settle();
  }
  void Redo() {
    Buffer()->redo();
    Settle();
  }
  // Parses the drawings from the note's current text into saved. Each call replaces saved, so a
  // reference returned by an earlier call is only good until the next call.
  const CStroke& Saved(size_t drawingIndex, size_t stroke) {
    saved = DrawingsOf(Note());
    EXPECT_GT(saved.size(), drawingIndex);
    EXPECT_GT(saved[drawingIndex].strokes.size(), stroke);
    return saved[drawingIndex].strokes[stroke];
  }

  std::vector<CStroke> original;
  std::string loaded;
  CBoundDrawing* drawing = nullptr;
  int ox = 0, oy = 0;
  std::vector<StrokeRecord> saved;
};

TEST_F(SelectionEditTest, DraggingInsideMovesTheSelectedStrokesByTheDragAsOneStep) {
  SelectFirst();
  // Hovering over the selection shows the move cursor.
  Glib::RefPtr<Gdk::Window> text = notebook.get_window(Gtk::TEXT_WINDOW_TEXT);
  text->set_cursor(Glib::RefPtr<Gdk::Cursor>());
  // A motion with no button held is a hover.
  notebook.Pen().OnMotion(Event(20, 20, 0), nullptr);
  EXPECT_TRUE(text->get_cursor());

  // A drag that ends over the text below still moves the strokes inside
  // their own drawing, which grows down.
  Drag({{20, 20}, {31, 40}, {50, 97}});
  // Text after the drawing moves only by how much the note grew, so the drag changed nothing but
  // the drawing's link.
  EXPECT_EQ(Note().find("last line"), loaded.find("last line") + (Note().size() - loaded.size()));
  const CStroke& moved = Saved(0, 0);
  ASSERT_EQ(moved.xcoords.size(), original[0].xcoords.size());
  for (size_t j = 0; j < moved.xcoords.size(); ++j) {
    EXPECT_EQ(moved.xcoords[j], original[0].xcoords[j] + 30);
    EXPECT_EQ(moved.ycoords[j], original[0].ycoords[j] + 77);
  }
  EXPECT_EQ(Saved(0, 1).xcoords, original[1].xcoords) << "the unselected stroke stays";
  // The moved square's lower edge reaches 30 + 77, plus the stroke width.
  EXPECT_GE(saved[0].height, 30 + 77 + 2);
  // Releasing ends the move, so no strokes are left lifted.
  EXPECT_FALSE(drawing->Model().Lifted());

  const std::string afterMove = Note();
  // The whole drag undoes and redoes as a single step.
  Undo();
  EXPECT_EQ(Note(), loaded);
  Redo();
  EXPECT_EQ(Note(), afterMove);
}

TEST_F(SelectionEditTest, ACornerDragScalesAboutTheOppositeCornerAndWeightsTheWidths) {
  SelectFirst();
  // Bounds 8..32 each way (points 10..30, width 2): the bottom-right
  // handle to (56, 56) doubles the strokes about (8, 8).
  Drag({{32, 32}, {40, 40}, {56, 56}});
  const CStroke& scaled = Saved(0, 0);
  for (size_t j = 0; j < scaled.xcoords.size(); ++j) {
    EXPECT_EQ(scaled.xcoords[j], 8 + (original[0].xcoords[j] - 8) * 2);
    EXPECT_EQ(scaled.ycoords[j], 8 + (original[0].ycoords[j] - 8) * 2);
    // Doubling the scale also doubles the widths, from 2 to 4.
    EXPECT_EQ(scaled.widths[j], 4);
  }
  Undo();
  EXPECT_EQ(Note(), loaded);
}

TEST_F(SelectionEditTest, PaletteAndWidthButtonsActOnTheSelectionOneStepEach) {
  SelectFirst();
  const float red[4] = {1, 0, 0, 1};
  ASSERT_TRUE(notebook.Pen().RecolourSelection(red));
  EXPECT_EQ(Saved(0, 0).color[0], 1);
  // Only the selected stroke turns red.
  EXPECT_EQ(Saved(0, 1).color[0], 0);
  const std::string red_note = Note();
  // stroke3 sets width 3 on the selected stroke; the other stroke keeps 2.
  notebook.ActionGroup()->activate_action("stroke3");
  Settle();
  EXPECT_EQ(Saved(0, 0).widths, std::vector<float>(6, 3));
  EXPECT_EQ(Saved(0, 1).widths, std::vector<float>(6, 2));
  EXPECT_EQ(notebook.PenState().stroke_width, 3) << "the pen takes the width too";
  // Undo steps back through the width and then the colour, one step each.
  Undo();
  EXPECT_EQ(Note(), red_note);
  Undo();
  EXPECT_EQ(Note(), loaded);
}

TEST_F(SelectionEditTest, CopyAndPasteMakeASecondDrawingAndCutIsOneStep) {
  SelectFirst();
  testing::internal::CaptureStdout();
  g_signal_emit_by_name(notebook.gobj(), "copy-clipboard");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Note(), loaded) << "a copy changes nothing";
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(notebook.gobj()), GDK_SELECTION_CLIPBOARD);
  gchar* plain = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(plain, nullptr);
  // The copy reaches the clipboard as text holding a PNG image link.
  EXPECT_EQ(std::string(plain).rfind("![](data:image/png;base64,", 0), 0u) << plain;
  g_free(plain);

  Buffer()->place_cursor(Buffer()->end());
  const std::string before = Note();
  g_signal_emit_by_name(notebook.gobj(), "paste-clipboard");
  // The paste completes later, so the test waits for the note to change.
  ASSERT_TRUE(RunUntil([&] { return Note() != before; }));
  Settle();
  std::vector<StrokeRecord> drawings = DrawingsOf(Note());
  ASSERT_EQ(drawings.size(), 2u);
  ASSERT_EQ(drawings[1].strokes.size(), 1u);
  // The same stroke, laid out from the copy's top-left corner in whole pixels.
  const CStroke& pasted = drawings[1].strokes[0];
  for (size_t j = 0; j < pasted.xcoords.size(); ++j) {
    EXPECT_EQ(pasted.xcoords[j] - pasted.xcoords[0], original[0].xcoords[j] - original[0].xcoords[0]);
    EXPECT_EQ(pasted.ycoords[j] - pasted.ycoords[0], original[0].ycoords[j] - original[0].ycoords[0]);
  }
  // The copy's corner is the selection bounds at 8, so the first point, at 10, lands at 2.
  EXPECT_EQ(pasted.xcoords[0], 10 - 8);
  EXPECT_EQ(pasted.widths, original[0].widths);
  Undo();
  EXPECT_EQ(Note(), loaded);

  SelectFirst();
  testing::internal::CaptureStdout();
  g_signal_emit_by_name(notebook.gobj(), "cut-clipboard");
  testing::internal::GetCapturedStdout();
  drawings = DrawingsOf(Note());
  // Cut removes the first stroke but leaves the drawing with the second, so there is still one
  // drawing.
  ASSERT_EQ(drawings[0].strokes.size(), 1u);
  EXPECT_EQ(drawings[0].strokes[0].xcoords, original[1].xcoords);
  EXPECT_EQ(DrawingsOf(Note()).size(), 1u);
  Undo();
  EXPECT_EQ(Note(), loaded);
}

TEST_F(SelectionEditTest, AClickOutsideOrAnotherToolClearsTheSelection) {
  SelectFirst();
  Drag({{90, 50}, {90.5, 50.5}});  // a click beside the bounds
  EXPECT_FALSE(drawing->Model().HasSelection());
  SelectFirst();
  // Switching to the draw tool also clears the selection.
  notebook.ActionGroup()->activate_action("cmode-draw");
  EXPECT_FALSE(drawing->Model().HasSelection());
  // Neither way of clearing the selection changes the note.
  EXPECT_EQ(Note(), loaded);
}

}  // namespace
