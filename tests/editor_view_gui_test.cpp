/*
 * Checks how CNotebook sets up its source view inside a shown window, and how it treats input,
 * clipboard class handlers and change times. The fixture initialises the notebook from the source
 * directory, puts it in a 400×300 window and runs the main loop until idle, so each test starts
 * with a realized, laid-out view. The internal-API define must come before the GTK includes so
 * that gtktextlayout.h can be included. That header lets one test reach the view's GtkTextLayout
 * and ask whether it is valid. The other tests only use the notebook's public accessors and GTK's
 * class records.
 */
#define GTK_TEXT_USE_INTERNAL_UNSUPPORTED_API
#include <gtest/gtest.h>
#include <gtk/gtktextlayout.h>

#include "editor/notebook.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

class EditorViewTest : public ::testing::Test {
protected:
  // Showing and idling first realizes the view; Event() below needs the widget's GdkWindow, which
  // exists only after realization.
  void SetUp() override {
    notebook.Initialise(QL_SOURCE_DIR, false);
    window.add(notebook);
    window.set_default_size(400, 300);
    window.show_all();
    RunUntilIdle();
  }
  Gtk::Window window;
  CNotebook notebook;
};

TEST_F(EditorViewTest, HighlightingSetUp) {
  auto buffer = notebook.SourceBuffer();
  ASSERT_TRUE(buffer->get_style_scheme());
  EXPECT_EQ(buffer->get_style_scheme()->get_id(), "quillon");
  ASSERT_TRUE(buffer->get_language());
  EXPECT_EQ(buffer->get_language()->get_id(), "markdown");

  // A fresh manager's default path is the reference: the notebook's path must be exactly that with
  // the project's sourceview directory added in front.
  auto defaults = Gsv::LanguageManager::create()->get_search_path();
  auto path = notebook.LanguageManager()->get_search_path();
  ASSERT_EQ(path.size(), defaults.size() + 1);
  EXPECT_EQ(path.front(), std::string(QL_SOURCE_DIR) + "/sourceview/");
  EXPECT_EQ(notebook.get_wrap_mode(), Gtk::WRAP_WORD_CHAR);
}

// With the second Initialise argument true, a fence naming a language puts a generated directory
// under /tmp/quillon.gsv/listing- at the front, ahead of the source directory.
TEST_F(EditorViewTest, GeneratedLanguageComesFirstWithTheHighlightingFlag) {
  CNotebook proxied;
  proxied.Initialise(QL_SOURCE_DIR, true);
  // Nothing generated until a fence names a language.
  EXPECT_EQ(proxied.LanguageManager()->get_search_path().front(), std::string(QL_SOURCE_DIR) + "/sourceview/");
  proxied.CoverFenceLanguages("```python\n");
  auto path = proxied.LanguageManager()->get_search_path();
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path[0].rfind("/tmp/quillon.gsv/listing-", 0), 0u) << path[0];
  EXPECT_EQ(path[1], std::string(QL_SOURCE_DIR) + "/sourceview/");
}

TEST_F(EditorViewTest, TagsMarkAndFormats) {
  EXPECT_TRUE(notebook.HiddenTag()->property_invisible().get_value());
  EXPECT_EQ(notebook.SpacingTag()->property_pixels_above_lines().get_value(), 8);
  EXPECT_EQ(notebook.QuoteTag()->property_indent().get_value(), -16);
  EXPECT_EQ(notebook.MonospaceTag()->property_family().get_value(), "monospace");
  EXPECT_DOUBLE_EQ(notebook.MonospaceTag()->property_scale().get_value(), 0.8);
  EXPECT_TRUE(notebook.SourceBuffer()->get_mark("last_position"));
  EXPECT_TRUE(notebook.ProximityTag());

  // The buffer's deserialize formats are atoms; each name and the array are freed with g_free once
  // the custom markdown format can be looked up by name.
  std::vector<std::string> formats;
  gint count = 0;
  GdkAtom* atoms = gtk_text_buffer_get_deserialize_formats(GTK_TEXT_BUFFER(notebook.SourceBuffer()->gobj()), &count);
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    formats.push_back(name);
    g_free(name);
  }
  g_free(atoms);
  EXPECT_NE(std::find(formats.begin(), formats.end(), "text/quillon-markdown"), formats.end());
}

// Actions apply on top of each other: mode actions change the mode and keep the width, and stroke
// actions set the width and keep the mode. So "stroke2" after "cmode-draw" leaves mode 1 with
// width 2.
TEST_F(EditorViewTest, ModeAndStrokeActions) {
  struct {
    const char* action;
    int mode;
    float width;
  } cases[] = {{"cmode-draw", 1, 0}, {"stroke2", 1, 2.0f}, {"cmode-erase", 2, 2.0f},
               {"cmode-select", 3, 2.0f}, {"stroke3", 3, 3.0f}, {"cmode-text", 0, 3.0f}, {"stroke1", 0, 1.0f}};
  for (const auto& c : cases) {
    notebook.PenState().cursor_refresh = false;
    notebook.ActionGroup()->activate_action(c.action);
    // Before any pointer event the last device is null, a key like any other.
    EXPECT_TRUE(notebook.PenState().device_modes.Knows(nullptr));
    EXPECT_EQ(notebook.PenState().device_modes.ModeOf(nullptr), c.mode) << c.action;
    EXPECT_EQ(notebook.PenState().stroke_width, c.width) << c.action;
  }
  // All seven actions stored their mode under the same null device, so there is one entry.
  EXPECT_EQ(notebook.PenState().device_modes.Size(), 1u);
}

// Builds a bare event of the given type aimed at the widget's window, with the default seat's
// pointer as device. Key and button events keep the window in different union members, so the type
// chooses which. The window is referenced because gdk_event_free releases it.
GdkEvent* Event(GdkEventType type, Gtk::Widget& widget) {
  GdkEvent* event = gdk_event_new(type);
  GdkWindow* window = widget.get_window()->gobj();
  if (type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE)
    event->key.window = GDK_WINDOW(g_object_ref(window));
  else
    event->button.window = GDK_WINDOW(g_object_ref(window));
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  return event;
}

TEST_F(EditorViewTest, ShiftEnterIsRemembered) {
  notebook.grab_focus();
  GdkEvent* event = Event(GDK_KEY_PRESS, notebook);
  event->key.keyval = GDK_KEY_Return;
  // Only modifier bits are kept in LastKeyState: Shift and Mod2 survive, bit 13 is dropped, as the
  // last expectation checks.
  event->key.state = GDK_SHIFT_MASK | GDK_MOD2_MASK | (1u << 13);  // bit 13 lies outside the modifier mask
  gtk_widget_event(GTK_WIDGET(notebook.gobj()), event);
  gdk_event_free(event);
  EXPECT_EQ(notebook.LastKey(), guint(GDK_KEY_Return));
  EXPECT_EQ(notebook.LastKeyState(), guint(GDK_SHIFT_MASK | GDK_MOD2_MASK));
}

// Nothing is swallowed while the layout is rebuilt (a long note just
// opened): a press, a release or a grab-broken lost there would lose ink
// or leave a gesture that never ends.
TEST_F(EditorViewTest, EventsPassOnWhileTheLayoutIsRebuilt) {
  // The layout is read as the first field of the text view's private data.
  auto* layout = *reinterpret_cast<GtkTextLayout**>(GTK_TEXT_VIEW(notebook.gobj())->priv);
  ASSERT_NE(layout, nullptr);
  ASSERT_TRUE(gtk_text_layout_is_valid(layout));
  GdkEvent* press = Event(GDK_BUTTON_PRESS, notebook);
  press->button.button = 1;
  GdkEvent* key = Event(GDK_KEY_PRESS, notebook);
  key->key.keyval = GDK_KEY_a;

  auto* view = GTK_WIDGET(notebook.gobj());
  GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(view);
  // Calling the class handler directly, without signal emission, returns whether the notebook
  // consumed the event; false means it passes on to other handlers.
  EXPECT_FALSE(klass->event(view, press));
  // A long insertion leaves the layout to be validated in idle time.
  notebook.SourceBuffer()->set_text(std::string(20000, 'x') + "\n" + std::string(20000, 'y'));
  ASSERT_FALSE(gtk_text_layout_is_valid(layout));
  EXPECT_FALSE(klass->event(view, press));
  EXPECT_FALSE(klass->event(view, key));
  gdk_event_free(press);
  gdk_event_free(key);
}

// The notebook overrides copy_clipboard in the GtkTextView class record shared with plain views,
// while move_cursor and extend_selection stay the plain ones. The object data "cppobj" points back
// at the notebook.
TEST_F(EditorViewTest, ClassRecordIsPatchedOnce) {
  auto* klass = GTK_TEXT_VIEW_CLASS(G_OBJECT_GET_CLASS(notebook.gobj()));
  auto* plain = GTK_TEXT_VIEW_CLASS(g_type_class_ref(GTK_TYPE_TEXT_VIEW));
  EXPECT_EQ(klass->move_cursor, plain->move_cursor);
  EXPECT_EQ(klass->extend_selection, plain->extend_selection);
  EXPECT_NE(klass->copy_clipboard, plain->copy_clipboard);
  EXPECT_EQ(g_object_get_data(G_OBJECT(notebook.gobj()), "cppobj"), &notebook);

  // A second view must not save the patched handlers as the originals:
  // copying from it still reaches the clipboard.
  Gtk::Window other;
  CNotebook second;
  second.Initialise(QL_SOURCE_DIR, false);
  other.add(second);
  second.SourceBuffer()->set_text("copied");
  second.SourceBuffer()->select_range(second.SourceBuffer()->begin(), second.SourceBuffer()->end());
  g_signal_emit_by_name(second.gobj(), "copy-clipboard");
  // wait_for_text runs the main loop until the clipboard answers, so the copy has finished when
  // the text is compared.
  auto text = Gtk::Clipboard::get()->wait_for_text();
  EXPECT_EQ(text, "copied");
  // Releases the class reference taken by g_type_class_ref.
  g_type_class_unref(plain);
}

TEST_F(EditorViewTest, ChangesStampTheLastChangeTime) {
  // The last change time is zeroed and the first kept, so a stamp read afterwards can only come
  // from the insertion. It must be no earlier than the monotonic clock read before it.
  notebook.Document().SetChangeTimes({notebook.Document().ChangeTimes().first, 0});
  gint64 before = g_get_monotonic_time();
  notebook.SourceBuffer()->insert_at_cursor("x");
  EXPECT_GE(notebook.Document().ChangeTimes().last, before);
}

TEST_F(EditorViewTest, ABufferKeptPastItsViewStaysEditable) {
  // Another holder of the buffer (a pending paste, an accessibility
  // client) may edit it after the view and its members are gone.
  auto* view = new CNotebook;
  view->Initialise(QL_SOURCE_DIR, false);
  Glib::RefPtr<Gsv::Buffer> buffer = view->SourceBuffer();
  buffer->set_text("```c\nint x;\n```\n");
  delete view;
  buffer->insert(buffer->end(), "```python\nprint()\n```\n");
  buffer->erase(buffer->begin(), buffer->get_iter_at_line(3));
  RunUntilIdle();
  EXPECT_EQ(buffer->get_text(), "```python\nprint()\n```\n");
}

}  // namespace
