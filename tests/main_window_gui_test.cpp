/*
 * Builds a whole main window from a configuration written into a temporary development tree, then
 * checks what it does. The checks cover its start-up report and layouts, colour buttons, actions,
 * note navigation, link handling, saving after a rename, loading order, typed-ahead keys, session
 * end, closing and search. Tests write notes and config.json under the tree, then open the window
 * through the fixture's Open, which waits for the first note load and keeps what start-up printed.
 * They then act on widgets, actions or synthetic events and read the files back to see what was
 * saved.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "app/main_window.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};

  // A Glib::Error during construction or the wait is recorded as a test failure; with no window,
  // the runtime_error then ends the test. RunUntil's result is not checked here, so a load that
  // never finishes shows up in the test's own expectations.
  std::unique_ptr<CMainWindow> Open(const std::string& config) {
    tree.WriteConfig(config);
    ::testing::internal::CaptureStdout();
    std::unique_ptr<CMainWindow> window;
    try {
      window = std::make_unique<CMainWindow>(TestApplication());
      RunUntil([&] { return !window->FirstOpenPending(); });
      RunUntilIdle();
    } catch (const Glib::Error& error) {
      ADD_FAILURE() << error.what();
    }
    // Everything printed while opening is kept in startup for the start-up report checks.
    startup = ::testing::internal::GetCapturedStdout();
    if (!window) throw std::runtime_error("no main window");
    return window;
  }
  // Creates the note's parent folders with mkdir -p on the path's dirname, so nested notes such as
  // /w/deep/n.md can be written.
  void Note(const std::string& path, const std::string& text) {
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + tree.Notes(path) + "')\"").c_str()), 0);
    WriteFileText(tree.Notes(path), text);
  }
  std::string startup;
};

// Separators read as "-", so the expected list shows where the menu's groups break.
std::vector<std::string> Labels(Gtk::Menu& menu) {
  std::vector<std::string> labels;
  for (auto* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    labels.push_back(dynamic_cast<Gtk::SeparatorMenuItem*>(child) ? "-" : std::string(item->get_label()));
  }
  return labels;
}

TEST_F(MainWindowTest, StartupReportAndMenuBarLayout) {
  auto window = Open(R"({"colors": []})");
  EXPECT_NE(startup.find("== This is quillon, built at "), std::string::npos);
  // The report lists the detected paths in a fixed order ending with a blank line. Config, default
  // and active notes paths are all the tree's notes directory; the resource path is the temporary
  // directory itself.
  EXPECT_NE(startup.find("Detected paths:\nConfig: " + tree.Notes() + "\nDefault notes path: " + tree.Notes() +
                         "\nResource path: " + dir.path() + "\nActive notes path: " + tree.Notes() + "\n\n"),
            std::string::npos)
      << startup;

  // Without "use_headerbar": a menu bar whose item "View" holds the menu;
  // after it only the item of the open note's backlinks.
  auto* outer = dynamic_cast<Gtk::Box*>(window->get_child());
  ASSERT_NE(outer, nullptr);
  // Without a header bar, the menu bar is the first child of the window's outer box.
  EXPECT_EQ(outer->get_children().front(), &window->MenuBar());
  auto items = window->MenuBar().get_children();
  ASSERT_EQ(items.size(), 2u);
  auto* view = dynamic_cast<Gtk::MenuItem*>(items.front());
  EXPECT_EQ(view->get_label(), "View");
  // The second and last menu bar item is the backlinks item owned by the finder.
  EXPECT_EQ(items.back(), &window->Finder().Backlinks().MenuBarItem());
  EXPECT_EQ(Labels(*view->get_submenu()),
            (std::vector<std::string>{"Search All Notes", "Go to Note", "-", "Preferences", "Export current", "-",
                                      "Hide sidebar", "Full markdown rendering", "-", "Keyboard Shortcuts"}));
  EXPECT_FALSE(window->get_style_context()->has_class("csd"));
  EXPECT_EQ(window->get_icon_name(), "org.quillon.Quillon");
  EXPECT_TRUE(window->get_style_context()->has_class("quillon"));
  // With no active document configured, the title has an empty note name before " - Quillon".
  EXPECT_EQ(window->get_title(), " - Quillon");
  EXPECT_TRUE(window->FullRenderingItem().get_active());
  EXPECT_EQ(window->Notebook().get_name(), "mainView");
  EXPECT_EQ(window->Notebook().Margin(), 32);
  auto* text = dynamic_cast<Gtk::ToggleToolButton*>(window->ToolbarBuilder()->get_object("text").get());
  EXPECT_TRUE(text->get_active());
  // The "medium" button ran its stroke action once at start-up.
  EXPECT_EQ(window->Notebook().PenState().stroke_width, 2.0f);
}

TEST_F(MainWindowTest, HeaderBarLayout) {
  auto window = Open(R"({"use_headerbar": true})");
  EXPECT_EQ(window->get_titlebar(), &window->HeaderBar());
  EXPECT_EQ(window->HeaderBar().get_title(), "Quillon");
  EXPECT_TRUE(window->get_style_context()->has_class("csd"));
  // The window carries our own icon, which the theme finds; the menu
  // button the usual menu icon.
  EXPECT_EQ(window->get_icon_name(), "org.quillon.Quillon");
  // Both icon names must resolve in the default icon theme at 48 px.
  for (const char* name : {"org.quillon.Quillon", "org.quillon.Quillon-symbolic"})
    EXPECT_TRUE(Gtk::IconTheme::get_default()->lookup_icon(name, 48, Gtk::IconLookupFlags())) << name;
  auto* menu = dynamic_cast<Gtk::MenuButton*>(window->HeaderBar().get_children().front());
  ASSERT_NE(menu, nullptr);
  auto* image = dynamic_cast<Gtk::Image*>(menu->get_image());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->property_icon_name().get_value(), "open-menu-symbolic");
  // With a header bar, the sidebar takes the menu bar's place as the box's first child.
  EXPECT_EQ(dynamic_cast<Gtk::Box*>(window->get_child())->get_children().front(), &window->Sidebar());
}

TEST_F(MainWindowTest, ColourButtonsRulesAndPenColour) {
  // Three colour entries: the second lacks "b" and the third is empty. Each still gets a toolbar
  // button and an action, numbered from color1.
  auto window = Open(R"({"colors": [{"r": 0.5, "g": 0, "b": 1}, {"r": 0.2, "g": 0.4}, {}]})");
  std::vector<std::string> names;
  for (auto* item : window->Toolbar()->get_children())
    if (item->get_name().find("color") == 0) names.push_back(item->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"color1", "color2", "color3"}));
  for (const char* action : {"color1", "color2", "color3"})
    EXPECT_TRUE(window->Notebook().ActionGroup()->has_action(action)) << action;

  // Colour 1 is selected at start-up.
  const float* color = window->Notebook().PenState().active_stroke.color;
  EXPECT_EQ(color[0], 0.5f);
  EXPECT_EQ(color[2], 1.0f);
  EXPECT_EQ(color[3], 1.0f);

  ::testing::internal::CaptureStdout();
  window->Notebook().ActionGroup()->activate_action("color2");
  // Activating a colour action prints its name and a newline.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "color2\n");
  EXPECT_FLOAT_EQ(color[0], 0.2f);
  EXPECT_FLOAT_EQ(color[1], 0.4f);
  EXPECT_EQ(color[2], 0.0f);  // missing component reads as 0

  // WriteColor numbers colours from 1: colour 2 lands in entry [1] of the configuration's "colors"
  // array.
  window->WriteColor(2, 0.25f, 1.0f, 0.0f);
  window->WriteColorRules();
  EXPECT_EQ(window->Config()["colors"][1]["g"].asFloat(), 1.0f);
}

// Screen readers and tooltips name a colour button by its colour, and a
// colour changed with a right click renames its button at once, while the
// pen keeps the colour it had.
TEST_F(MainWindowTest, ColourButtonsAreNamedByTheirColour) {
  // The first colour is expected to be named "Blue"; the second has no name and reads "Custom
  // colour".
  auto window = Open(R"({"colors": [{"r": 0.11, "g": 0.44, "b": 0.85}, {"r": 0, "g": 0.5, "b": 0.5}]})");
  auto button = [&](int n) {
    for (auto* item : window->Toolbar()->get_children())
      if (item->get_name() == "color" + std::to_string(n)) return dynamic_cast<Gtk::ToolButton*>(item);
    return static_cast<Gtk::ToolButton*>(nullptr);
  };
  auto accessibleName = [&](int n) {
    const gchar* name = atk_object_get_name(gtk_widget_get_accessible(button(n)->get_child()->gobj()));
    return std::string(name ? name : "");
  };
  ASSERT_NE(button(1), nullptr);
  EXPECT_EQ(accessibleName(1), "Blue");
  EXPECT_EQ(button(1)->get_child()->get_tooltip_text(), "Blue (right-click to change)");
  EXPECT_EQ(accessibleName(2), "Custom colour");

  // Every 20 ms, any visible colour chooser gets a new colour and is answered OK.
  auto choose = Glib::signal_timeout().connect(
      [] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
          if (auto* chooser = dynamic_cast<Gtk::ColorChooserDialog*>(w); chooser && chooser->get_visible()) {
            chooser->set_rgba(Gdk::RGBA("rgb(224,27,36)"));
            chooser->response(Gtk::RESPONSE_OK);
          }
        return true;
      },
      20);
  // A synthetic right-button press is emitted straight at the button. The expectations after
  // disconnecting the timer show the chooser ran and was answered during the emission.
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.button = 3;
  gboolean handled = FALSE;
  g_signal_emit_by_name(button(1)->gobj(), "button-press-event", press, &handled);
  gdk_event_free(press);
  choose.disconnect();
  EXPECT_TRUE(handled);
  EXPECT_EQ(accessibleName(1), "Red");
  EXPECT_EQ(button(1)->get_child()->get_tooltip_text(), "Red (right-click to change)");
  // Recolouring a button leaves the pen's active stroke with the blue component it had.
  EXPECT_FLOAT_EQ(window->Notebook().PenState().active_stroke.color[2], 0.85f);
}

TEST_F(MainWindowTest, ActionKindsPrintTheirNameAndAct) {
  auto window = Open("{}");
  auto& notebook = window->Notebook();

  ::testing::internal::CaptureStdout();
  // Each toggle of the hide-sidebar item prints toggle-sidebar, and likewise for full rendering,
  // as the captured output below lists.
  window->HideSidebarItem().set_active(true);
  EXPECT_FALSE(window->Sidebar().get_visible());
  window->HideSidebarItem().set_active(false);
  EXPECT_TRUE(window->Sidebar().get_visible());

  window->FullRenderingItem().set_active(false);
  EXPECT_FALSE(notebook.FullRendering());
  window->FullRenderingItem().set_active(true);
  EXPECT_TRUE(notebook.FullRendering());

  window->SearchEntry().set_text("old search");
  // show-find clears any old search text and turns search mode on.
  notebook.ActionGroup()->activate_action("show-find");
  EXPECT_EQ(window->SearchEntry().get_text(), "");
  EXPECT_TRUE(window->SearchBar().get_search_mode());

  // An unknown kind with arbitrary arguments only prints its name.
  window->OnAction("no-such-kind", 99, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "toggle-sidebar\ntoggle-sidebar\ntoggle-markdown-rendering\ntoggle-markdown-rendering\nshow-find\n"
            "no-such-kind\n");
}

// next-note moves from /a.md to /b.md and prev-note back. Idle is run after each because the
// switch completes on the main loop.
TEST_F(MainWindowTest, NextAndPreviousNoteWalkTheTree) {
  Note("/a.md", "A");
  Note("/b.md", "B");
  auto window = Open(R"({"active_document": "/a.md"})");
  ASSERT_EQ(window->OpenNotePath(), "/a.md");
  ::testing::internal::CaptureStdout();
  window->Notebook().ActionGroup()->activate_action("next-note");
  RunUntilIdle();
  EXPECT_EQ(window->OpenNotePath(), "/b.md");
  window->Notebook().ActionGroup()->activate_action("prev-note");
  RunUntilIdle();
  EXPECT_EQ(window->OpenNotePath(), "/a.md");
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("next-note\n"), std::string::npos);
  EXPECT_NE(printed.find("prev-note\n"), std::string::npos);
}

// Relative targets resolve against the linking note's folder, and absolute ones against the notes
// base. An empty target or an unhandled scheme leaves the current note open.
TEST_F(MainWindowTest, LinksOpenNotesInsideTheBase) {
  Note("/a/b.md", "b");
  Note("/a/c.md", "ac");
  Note("/c.md", "c");
  auto window = Open(R"({"active_document": "/a/b.md"})");
  struct {
    const char* from;
    const char* target;
    const char* opened;
  } cases[] = {
      {"/a/b.md", "c.md", "/a/c.md"},       {"/a/b.md", "../c.md", "/c.md"},
      {"/c.md", "/a/b.md", "/a/b.md"},      {"/a/b.md", "", "/a/b.md"},
      {"/a/b.md", "no-handler-scheme:x", "/a/b.md"},
      // A target that climbs out of the base opens nothing, absolute or
      // not, and never its namesake at the base's root.
      {"/a/b.md", "../../c.md", "/a/b.md"},
      {"/a/b.md", "/../outside.md", "/a/b.md"},
      {"/a/b.md", "/a/../../outside.md", "/a/b.md"},
  };
  // One file is written at the base's root and one just outside the base, so an escaping target
  // would find a file to open. The saves below must leave both untouched.
  Note("/outside.md", "inside");
  WriteFileText(tree.Notes("/../outside.md"), "outside");
  for (const auto& c : cases) {
    window->OpenDocument(c.from);
    ::testing::internal::CaptureStdout();
    window->OnLinkActivated(c.target);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(window->OpenNotePath(), c.opened) << c.target;
    // rfind with position 0 tests that the printed text starts with the click report.
    EXPECT_EQ(printed.rfind("clicked link '" + std::string(c.target) + "'; scheme is '", 0), 0u) << printed;
  }
  window->Notebook().SourceBuffer()->set_text("edited");
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(ReadFileText(tree.Notes("/a/b.md")), "edited");
  EXPECT_EQ(ReadFileText(tree.Notes("/outside.md")), "inside");
  EXPECT_EQ(ReadFileText(tree.Notes("/../outside.md")), "outside");
}

// The tree renames a folder it never read while a note deep inside is open:
// the next save goes to the note's new place and brings back no old folder.
TEST_F(MainWindowTest, SavesFollowAFolderRenamedInTheTree) {
  // Only the deep note is open, so its top folder /w stays an unloaded row in the tree.
  Note("/w/deep/n.md", "N");
  auto window = Open(R"({"active_document": "/w/deep/n.md"})");
  ASSERT_EQ(window->OpenNotePath(), "/w/deep/n.md");
  CNavigationView& tree = window->NavigationView();
  auto rows = tree.Store()->children();
  Gtk::TreeModel::iterator folder;
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (tree.RowPath(it) == "/w") folder = it;
  ASSERT_TRUE(folder);
  ASSERT_EQ(int((*folder)[tree.Columns().type]), ROW_FOLDER_UNLOADED);
  // The rename goes through the tree's name-edited handler, given the row's path as a string.
  tree.OnNameEdited(tree.Store()->get_path(folder).to_string(), "v");

  // Both the open note's path and the configuration's active document follow the renamed folder.
  EXPECT_EQ(window->OpenNotePath(), "/v/deep/n.md");
  EXPECT_EQ(window->Config()["active_document"].asString(), "/v/deep/n.md");
  window->Notebook().SourceBuffer()->set_text("N2");
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(ReadFileText(this->tree.Notes("/v/deep/n.md")), "N2");
  // Saving to the new place leaves no /w folder recreated.
  EXPECT_FALSE(PathExists(this->tree.Notes("/w")));
}

// The window shows itself first: the configured note loads only after the
// window's first frame is drawn.
TEST_F(MainWindowTest, TheNoteLoadsAfterTheWindowsFirstFrame) {
  Note("/n.md", "# Long\n\ntext\n");
  tree.WriteConfig(R"({"active_document": "/n.md"})");
  ::testing::internal::CaptureStdout();
  auto window = std::make_unique<CMainWindow>(TestApplication());
  bool drawn = false, loadedUndrawn = false;
  // The draw handler, connected before the default one, marks that the window has drawn at least
  // once.
  window->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  // Construction returns before any note is loaded.
  EXPECT_TRUE(window->OpenNotePath().empty());
  EXPECT_TRUE(RunUntil([&] {
    // Records whether the note path ever appeared before a draw; it must never have.
    loadedUndrawn = loadedUndrawn || (!window->OpenNotePath().empty() && !drawn);
    return !window->OpenNotePath().empty();
  }));
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(loadedUndrawn);
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
}

// Keys typed after the window shows and before its note arrives wait for
// the note and go into it, in the order typed, with those typed while they
// are handed on: none is lost in the empty editor the note replaces.
TEST_F(MainWindowTest, KeysTypedBeforeTheNoteArrivesGoIntoIt) {
  Note("/n.md", "# Note\n");
  tree.WriteConfig(R"({"active_document": "/n.md"})");
  ::testing::internal::CaptureStdout();
  auto window = std::make_unique<CMainWindow>(TestApplication());
  auto buffer = window->Notebook().SourceBuffer();
  window->Notebook().grab_focus();
  ASSERT_TRUE(window->OpenNotePath().empty());
  // Keys typed before the note loads leave the empty editor untouched.
  TypeKeys(*window, "ab");
  EXPECT_EQ(buffer->get_text(), "");
  ASSERT_TRUE(RunUntil([&] { return !window->OpenNotePath().empty(); }));
  // "c" is typed just after the note arrives and "d" after idle; all four keys land in order
  // before the note's text.
  TypeKeys(*window, "c");
  RunUntilIdle();
  TypeKeys(*window, "d");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(buffer->get_text(), "abcd# Note\n");
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(ReadFileText(tree.Notes("/n.md")), "abcd# Note\n");
}

// The session's end saves the configuration and the note once, and asks
// nothing, even when the note cannot be written.
TEST_F(MainWindowTest, TheSessionsEndSavesWithoutAsking) {
  // Each pass opens a fresh window. In the failing pass, rename fails with EROFS, so the note's
  // save fails.
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "the note cannot be written" : "the note is written");
    Note("/n.md", "first");
    auto window = Open(R"({"active_document": "/n.md", "custom": 7})");
    if (failing)
      window->NoteWriter().rename = [](const char*, const char*) {
        errno = EROFS;
        return -1;
      };
    auto buffer = window->Notebook().SourceBuffer();
    buffer->insert(buffer->end(), " and more");
    // The configuration is overwritten with {} so what EndSession writes can be seen.
    WriteFileText(tree.Notes("/config.json"), "{}");
    bool asked = false;
    // Any visible dialog sets asked and is cancelled; the session's end must show none.
    auto watch = Glib::signal_timeout().connect(
        [&] {
          for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (auto* dialog = dynamic_cast<Gtk::Dialog*>(w); dialog && dialog->get_visible()) {
              asked = true;
              dialog->response(Gtk::RESPONSE_CANCEL);
            }
          return true;
        },
        20);
    ::testing::internal::CaptureStderr();
    window->EndSession();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    watch.disconnect();
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadFileText(tree.Notes("/n.md")), failing ? "first" : "first and more");
    // The save error is printed only in the failing pass.
    EXPECT_EQ(errors.find("Error: Failed to save document /n.md") != std::string::npos, failing) << errors;
    const std::string config = ReadFileText(tree.Notes("/config.json"));
    // Written keys are tab-indented, and the unknown key "custom" is kept.
    EXPECT_NE(config.find("\t\"active_document\" : \"/n.md\""), std::string::npos) << config;
    EXPECT_NE(config.find("\t\"custom\" : 7"), std::string::npos) << config;

    // Once: a second end writes nothing more.
    WriteFileText(tree.Notes("/config.json"), "{}");
    // A second EndSession leaves the {} just written untouched.
    window->EndSession();
    EXPECT_EQ(ReadFileText(tree.Notes("/config.json")), "{}");
  }
}

TEST_F(MainWindowTest, CloseWritesConfigurationThenNote) {
  Note("/n.md", "first");
  auto window = Open(R"({"active_document": "/n.md", "custom": {"kept": [1, 2]}})");
  auto buffer = window->Notebook().SourceBuffer();
  buffer->insert(buffer->end(), " and more");
  // A GDK_DELETE event, as a window manager's close sends, delivered through the main event
  // handler. The event holds its own reference to the window, released by gdk_event_free.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
  gtk_main_do_event(event);
  gdk_event_free(event);
  RunUntilIdle();

  std::string config = ReadFileText(tree.Notes("/config.json"));
  EXPECT_NE(config.find("\t\"active_document\" : \"/n.md\""), std::string::npos) << config;
  EXPECT_NE(config.find("\"kept\""), std::string::npos);
  // The nested unknown value survives, and the unset use_headerbar is written as null.
  EXPECT_NE(config.find("\t\"use_headerbar\" : null"), std::string::npos);
  EXPECT_EQ(ReadFileText(tree.Notes("/n.md")), "first and more");
}

TEST_F(MainWindowTest, SearchEntryFindsForwardAndBack) {
  Note("/s.md", "one fish two fish red fish");
  auto window = Open(R"({"active_document": "/s.md"})");
  auto buffer = window->Notebook().SourceBuffer();
  auto selected = [&]() {
    Gtk::TextIter a, b;
    buffer->get_selection_bounds(a, b);
    return std::make_pair(a.get_offset(), b.get_offset());
  };
  window->Notebook().ActionGroup()->activate_action("show-find");
  RunUntilIdle();
  // The search ignores case: "FISH" first selects offsets 4 to 8.
  window->SearchEntry().set_text("FISH");
  // The entry reports changes after a short delay.
  EXPECT_TRUE(RunUntil([&] { return selected() == std::make_pair(4, 8); }));
  EXPECT_EQ(window->SearchEntry().get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "emblem-ok-symbolic");

  // Return key presses are sent straight to the search entry with the keyboard device; the state
  // passed decides the direction.
  auto key = [&](guint state) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->key.keyval = GDK_KEY_Return;
    event->key.state = state;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(window->SearchEntry().gobj()), event);
    gdk_event_free(event);
  };
  // From 4..8, Return moves to 13..17, then 22..26, then wraps to 4..8.
  key(0);
  EXPECT_EQ(selected(), std::make_pair(13, 17));
  key(0);
  key(0);  // wraps to the first match
  EXPECT_EQ(selected(), std::make_pair(4, 8));
  // Shift+Return steps backward, wrapping from the first match to the last at 22..26.
  key(GDK_SHIFT_MASK);  // and back to the last
  EXPECT_EQ(selected(), std::make_pair(22, 26));

  // A text with no match switches the icon to window-close-symbolic and keeps the last selection.
  window->SearchEntry().set_text("absent");
  EXPECT_TRUE(RunUntil([&] {
    return window->SearchEntry().get_icon_name(Gtk::ENTRY_ICON_SECONDARY) == "window-close-symbolic";
  }));
  EXPECT_EQ(selected(), std::make_pair(22, 26));
}

}  // namespace
