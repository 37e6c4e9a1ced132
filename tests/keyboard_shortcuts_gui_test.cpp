// The window's keyboard shortcuts, pressed as keys: the pen's modes and
// widths, the shortcuts window, and Ctrl+Q.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "app/main_window.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// Each test writes a configuration into a temporary development tree, opens one main window on it
// and destroys it in TearDown. Standard output is captured and dropped around opening, key presses
// and closing, so the window's printing stays out of the test log.
class KeyboardShortcuts : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;

  // Waits until the window no longer has its first open pending, then for idle, so the configured
  // note is loaded before any key is sent.
  void Open(const std::string& config) {
    tree.WriteConfig(config);
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    ASSERT_TRUE(RunUntil([&] { return !window->FirstOpenPending(); }));
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }
  // The window is destroyed here, before the tree and temporary directory members go, and the loop
  // runs to idle so work queued by the destruction finishes inside the capture.
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    window.reset();
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }
  // Looks the id up in the toolbar's builder. A missing object or one that is not a toggle tool
  // button gives false, so the expectation fails instead of dereferencing null.
  bool Active(const char* id) {
    auto* button = dynamic_cast<Gtk::ToggleToolButton*>(window->ToolbarBuilder()->get_object(id).get());
    return button && button->get_active();
  }
  void Key(guint keyval, guint modifiers) {
    ::testing::internal::CaptureStdout();
    SendKey(*window, keyval, modifiers);
    ::testing::internal::GetCapturedStdout();
  }
  // Only a visible GtkShortcutsWindow counts, so a hidden one makes this return nullptr; the test
  // relies on that to see the window close.
  GtkWidget* ShownShortcutsWindow() {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (GTK_IS_SHORTCUTS_WINDOW(w->gobj()) && w->get_visible()) return GTK_WIDGET(w->gobj());
    return nullptr;
  }
};

// Each key acts as a click on its toolbar button does: on the device used
// last, wherever the keyboard focus is, and without typing into the note.
TEST_F(KeyboardShortcuts, PenModesAndWidthsFollowTheirKeys) {
  WriteFileText(tree.Notes("/n.md"), "text");
  Open(R"({"active_document": "/n.md"})");
  CNotebook& notebook = window->Notebook();
  GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // The mode keys act on the device used last. Recording the seat's pointer here lets
  // ModeOf(mouse) read back the mode each key set.
  notebook.PenState().last_device = mouse;  // as the pen-device handler records it
  // With focus in the text view, the Alt combinations must be taken before the view types them,
  // while the plain digit in the last case is typed.
  notebook.grab_focus();
  // Each row gives the key pressed, the toolbar toggles expected active afterwards, the number
  // ModeOf returns (text 0, draw 1, erase 2, select 3), and the stroke width (thin 1, medium 2,
  // thick 3). Rows run in order, so each starts from the state the row above left.
  const struct {
    guint keyval, modifiers;
    const char *mode, *width;
    int deviceMode;
    float strokeWidth;
  } cases[] = {
      {GDK_KEY_2, GDK_MOD1_MASK, "draw", "medium", 1, 2},
      {GDK_KEY_3, GDK_MOD1_MASK, "erase", "medium", 2, 2},
      {GDK_KEY_4, GDK_MOD1_MASK, "select", "medium", 3, 2},
      {GDK_KEY_1, GDK_MOD1_MASK, "text", "medium", 0, 2},
      {GDK_KEY_2, GDK_MOD1_MASK, "draw", "medium", 1, 2},
      {GDK_KEY_minus, GDK_MOD1_MASK, "draw", "thin", 1, 1},
      {GDK_KEY_minus, GDK_MOD1_MASK, "draw", "thin", 1, 1},  // the thinnest stays
      {GDK_KEY_plus, GDK_MOD1_MASK, "draw", "medium", 1, 2},
      {GDK_KEY_equal, GDK_MOD1_MASK, "draw", "thick", 1, 3},  // plus without Shift
      {GDK_KEY_plus, GDK_MOD1_MASK, "draw", "thick", 1, 3},   // the thickest stays
      {GDK_KEY_minus, GDK_MOD1_MASK, "draw", "medium", 1, 2},
      {GDK_KEY_3, 0, "draw", "medium", 1, 2},  // a digit alone is typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(gdk_keyval_name(c.keyval)) + (c.modifiers ? " with Alt" : ""));
    Key(c.keyval, c.modifiers);
    EXPECT_TRUE(Active(c.mode));
    EXPECT_TRUE(Active(c.width));
    EXPECT_EQ(notebook.PenState().device_modes.ModeOf(mouse), c.deviceMode);
    EXPECT_EQ(notebook.PenState().stroke_width, c.strokeWidth);
  }
  // Only the unmodified 3 reached the buffer, at the cursor before the loaded text, so no Alt
  // combination typed a character.
  EXPECT_EQ(notebook.SourceBuffer()->get_text(), "3text");
}

// Ctrl+? and the menu's "Keyboard Shortcuts" open one window that lists
// the keys of every shortcut, each as the application really has it.
TEST_F(KeyboardShortcuts, TheShortcutsWindowListsEveryShortcut) {
  Open("{}");
  Key(GDK_KEY_question, GDK_CONTROL_MASK);
  ASSERT_TRUE(RunUntil([&] { return ShownShortcutsWindow() != nullptr; }));
  GtkWidget* shortcuts = ShownShortcutsWindow();
  // The shortcuts window opens transient for the main window.
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(shortcuts)), GTK_WINDOW(window->gobj()));

  // Every shortcut listed: its keys as (key value, modifiers) pairs.
  std::vector<std::pair<std::string, std::set<std::pair<guint, guint>>>> listed;
  // Walks the widget tree recursively. Each GtkShortcutsShortcut's accelerator property may hold
  // several accelerators separated by spaces; each is parsed into a key value and modifier pair.
  // The std::function is passed through gtk_container_forall's user data because the C callback
  // lambda cannot capture.
  std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
    if (GTK_IS_SHORTCUTS_SHORTCUT(widget)) {
      gchar *title = nullptr, *accelerator = nullptr;
      g_object_get(widget, "title", &title, "accelerator", &accelerator, nullptr);
      std::set<std::pair<guint, guint>> keys;
      // A null accelerator is split as an empty string, which gives no parts, so the empty-keys
      // expectation below names that shortcut's title.
      gchar** parts = g_strsplit(accelerator ? accelerator : "", " ", -1);
      for (gchar** part = parts; *part; ++part) {
        guint keyval = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        gtk_accelerator_parse(*part, &keyval, &modifiers);
        EXPECT_NE(keyval, 0u) << title << ": " << *part;
        // Key values are lowered so a parsed upper-case key matches the lower-case key values in
        // the expected table.
        keys.insert({gdk_keyval_to_lower(keyval), guint(modifiers)});
      }
      g_strfreev(parts);
      EXPECT_FALSE(keys.empty()) << title;
      listed.emplace_back(title ? title : "", keys);
      // g_object_get hands back copies of string properties, which are freed here after use.
      g_free(title);
      g_free(accelerator);
    }
    if (GTK_IS_CONTAINER(widget))
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(child); },
          &collect);
  };
  collect(shortcuts);
  // Modifiers must match exactly, so Ctrl+Tab and Ctrl+Shift+Tab are checked as separate entries.
  auto lists = [&](guint keyval, guint modifiers) {
    for (const auto& entry : listed)
      if (entry.second.count({keyval, modifiers})) return true;
    return false;
  };
  const guint ctrl = GDK_CONTROL_MASK, shift = GDK_SHIFT_MASK, alt = GDK_MOD1_MASK;
  const struct {
    guint keyval, modifiers;
  } expected[] = {
      {GDK_KEY_f, ctrl},         {GDK_KEY_Tab, ctrl},    {GDK_KEY_Tab, ctrl | shift},
      {GDK_KEY_Return, shift},   {GDK_KEY_z, ctrl},      {GDK_KEY_z, ctrl | shift},
      {GDK_KEY_Delete, 0},       {GDK_KEY_BackSpace, 0}, {GDK_KEY_Escape, 0},
      {GDK_KEY_f, ctrl | shift}, {GDK_KEY_p, ctrl},      {GDK_KEY_q, ctrl},
      {GDK_KEY_question, ctrl},  {GDK_KEY_1, alt},       {GDK_KEY_2, alt},
      {GDK_KEY_3, alt},          {GDK_KEY_4, alt},       {GDK_KEY_minus, alt},
      {GDK_KEY_plus, alt},       {GDK_KEY_F2, 0},        {GDK_KEY_Menu, 0},
      {GDK_KEY_F10, shift},
  };
  // A missing pair is reported in accelerator syntax, so the failure shows which key is not
  // listed.
  for (const auto& e : expected)
    EXPECT_TRUE(lists(e.keyval, e.modifiers)) << gtk_accelerator_name(e.keyval, GdkModifierType(e.modifiers));
  // Every listed shortcut must carry a title.
  for (const auto& entry : listed) EXPECT_NE(entry.first, "");

  // Hiding keeps the widget alive, so the menu item below can be checked to show this very window
  // again, compared by pointer.
  gtk_widget_hide(shortcuts);
  ASSERT_EQ(ShownShortcutsWindow(), nullptr);
  // The menu's item opens the same window.
  Gtk::MenuItem* item = nullptr;
  // The menu bar's first item holds the submenu, and the item is found by its label.
  for (Gtk::Widget* child :
       dynamic_cast<Gtk::MenuItem*>(window->MenuBar().get_children().front())->get_submenu()->get_children())
    if (auto* menuItem = dynamic_cast<Gtk::MenuItem*>(child); menuItem && menuItem->get_label() == "Keyboard Shortcuts")
      item = menuItem;
  ASSERT_NE(item, nullptr);
  item->activate();
  EXPECT_TRUE(RunUntil([&] { return ShownShortcutsWindow() == shortcuts; }));
  gtk_widget_hide(shortcuts);
}

// Ctrl+Q closes the window as its close button does: the note's edit is
// saved, with the configuration, and a note that cannot be saved asks.
TEST_F(KeyboardShortcuts, CtrlQSavesAndQuitsLikeClosingTheWindow) {
  WriteFileText(tree.Notes("/n.md"), "first");
  Open(R"({"active_document": "/n.md", "kept": true})");
  // A copy of the writer is kept so the working write function can be restored after the failing
  // attempt.
  const CSafeFileWriter good = window->NoteWriter();
  // The replacement writes nothing and sets ENOSPC, so saving the edited note fails.
  window->NoteWriter().write = [](const void*, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  auto buffer = window->Notebook().SourceBuffer();
  buffer->insert(buffer->end(), " and more");
  std::string asked;
  // Every 20 ms, any visible message dialog has its text recorded and is answered with Cancel.
  // Returning true keeps the timer running until it is disconnected.
  auto answer = Glib::signal_timeout().connect(
      [&asked] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
          if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w); dialog && dialog->get_visible()) {
            asked = dialog->property_text().get_value();
            dialog->response(Gtk::RESPONSE_CANCEL);
          }
        return true;
      },
      20);
  ::testing::internal::CaptureStderr();
  Key(GDK_KEY_q, GDK_CONTROL_MASK);
  // With the note unsaveable, Ctrl+Q asks before closing and Cancel keeps the window open with the
  // file unchanged. Standard error is captured so the save error stays out of the log.
  RunFor(100);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked, "Close without saving?");
  EXPECT_TRUE(window->get_visible());
  EXPECT_EQ(ReadFileText(tree.Notes("/n.md")), "first");

  // With the writer restored, the same key saves without asking and hides the window.
  window->NoteWriter() = good;
  asked.clear();
  Key(GDK_KEY_q, GDK_CONTROL_MASK);
  EXPECT_TRUE(RunUntil([&] { return !window->get_visible(); }));
  answer.disconnect();
  EXPECT_EQ(asked, "");
  EXPECT_EQ(ReadFileText(tree.Notes("/n.md")), "first and more");
  const std::string config = ReadFileText(tree.Notes("/config.json"));
  // The saved configuration keeps the unknown key "kept" beside the active document, in the JSON
  // writer's " : " spacing.
  EXPECT_NE(config.find("\"active_document\" : \"/n.md\""), std::string::npos) << config;
  EXPECT_NE(config.find("\"kept\" : true"), std::string::npos) << config;
}

}  // namespace
