// What screen readers are told of a note's widgets, through ATK, the
// interface the toolkit's AT-SPI bridge reads: drawings are images that
// count their strokes, and check buttons are named by their tasks.
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "drawing/bound_drawing.h"
#include "drawing/drawing_accessible.h"
#include "ink/drawing_payload.h"
#include "markup_fixture.h"
#include "support/note_drawings.h"

namespace {

std::string Description(AtkObject* object) {
  const gchar* text = atk_object_get_description(object);
  return text ? text : "";
}

TEST(DrawingAccessible, DescriptionSaysWhatTheDrawingHolds) {
  const struct {
    size_t strokes;
    const char* text;
  } cases[] = {{0, "Empty drawing"},
               {1, "Drawing with 1 stroke"},
               {2, "Drawing with 2 strokes"},
               {12, "Drawing with 12 strokes"}};
  for (const auto& c : cases) EXPECT_EQ(DrawingDescription(c.strokes), c.text);
}

// Screen readers keep what they read: every change of the strokes sends
// the new description, and a drawing read before its strokes are decoded
// counts them all the same.
TEST(DrawingAccessible, AnImageWhoseDescriptionFollowsTheStrokes) {
  Gtk::Window window;
  auto* drawing = Gtk::manage(new CBoundDrawing(Glib::RefPtr<Gdk::Window>()));
  window.add(*drawing);
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(drawing->gobj()));
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_IMAGE);
  EXPECT_STREQ(atk_object_get_name(accessible), "Drawing");
  EXPECT_EQ(Description(accessible), "Empty drawing");
  ASSERT_TRUE(ATK_IS_IMAGE(accessible));

  std::vector<std::string> sent;
  gulong handler = g_signal_connect(
      accessible, "property-change::accessible-description",
      G_CALLBACK(+[](AtkObject*, AtkPropertyValues* values, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(g_value_get_string(&values->new_value));
      }),
      &sent);

  for (float y : {10.0f, 30.0f, 50.0f}) {
    CStroke stroke = StraightStroke(10, y, 90, y);
    ASSERT_TRUE(drawing->Model().AddStroke(stroke, false, 0, 0));
  }
  EXPECT_EQ(Description(accessible), "Drawing with 3 strokes");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "Drawing with 3 strokes");
  EXPECT_STREQ(atk_image_get_image_description(ATK_IMAGE(accessible)), "Drawing with 3 strokes");
  int width = 0, height = 0;
  atk_image_get_image_size(ATK_IMAGE(accessible), &width, &height);
  EXPECT_EQ(width, drawing->Model().Width());
  EXPECT_EQ(height, drawing->Model().Height());

  ::testing::internal::CaptureStdout();
  drawing->Model().EraseAt(10, 30, 3);  // on the middle stroke's first point
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sent.back(), "Drawing with 2 strokes");
  EXPECT_EQ(Description(accessible), "Drawing with 2 strokes");
  g_signal_handler_disconnect(accessible, handler);

  // Stored strokes are decoded only when someone asks.
  auto* stored = Gtk::manage(new CBoundDrawing(Glib::RefPtr<Gdk::Window>()));
  stored->Model().Deserialize(
      EncodeDrawingPayload(100, 60, {StraightStroke(1, 1, 9, 9), StraightStroke(2, 2, 8, 8), StraightStroke(3, 3, 7, 7), StraightStroke(4, 4, 6, 6)}));
  window.remove();
  window.add(*stored);
  EXPECT_EQ(Description(gtk_widget_get_accessible(GTK_WIDGET(stored->gobj()))), "Drawing with 4 strokes");
}

using CheckButtonNames = MarkupTest;

// The name is the task's text after the box, kept as the text changes.
TEST_F(CheckButtonNames, EachCheckButtonIsNamedByItsTask) {
  Load("- [ ] Buy milk\n* [X]   Call the bank  \n- [x] \n\nend");
  std::vector<std::string> names;
  std::vector<Gtk::CheckButton*> buttons;
  for (Gtk::TextIter i = Buffer()->begin(); !i.is_end(); i.forward_char())
    if (auto* button = WidgetAt<Gtk::CheckButton>(i.get_offset())) {
      buttons.push_back(button);
      const gchar* name = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(button->gobj())));
      names.push_back(name ? name : "");
    }
  EXPECT_EQ(names, (std::vector<std::string>{"Buy milk", "Call the bank", ""}));

  // Typed at the end of the task, away from the cursor (as a sync or an
  // undo changes it): the same button says the new text.
  Gtk::TextIter end = Buffer()->get_iter_at_line(0);
  end.forward_to_line_end();
  Buffer()->insert(end, " today");
  Settle();
  Gtk::CheckButton* first = nullptr;
  for (Gtk::TextIter i = Buffer()->begin(); !i.ends_line() && !first; i.forward_char())
    first = WidgetAt<Gtk::CheckButton>(i.get_offset());
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(first->gobj()))), "Buy milk today");
}

}  // namespace
