// LANGUAGE=de: the window's menus, toolbar, dialogs and info bars speak
// German from the build's catalogue, while the diagnostics on standard
// output and error stay English.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/translations.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// Runs at static initialisation, before any fixture builds a window, so every window here stores
// its settings in GSettings' in-memory backend rather than the user's; the bool exists only to
// make the call happen at load time.
const bool kMemorySettings = g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

// Each test gets a fresh temporary notes tree with two notes and a window started under German,
// with the window's startup output on standard output kept in startup.
class GermanTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A locale other than C, in which gettext heeds LANGUAGE.
    g_setenv("LC_ALL", "C.UTF-8", TRUE);
    g_setenv("LANGUAGE", "de", TRUE);
    // Must come after both variables are set: the catalogue is chosen from LANGUAGE when the
    // translations are set up, so a window built earlier would stay English.
    SetUpTranslations();
    // A lone 0xE9 byte is not valid UTF-8, which the info-bar test relies on to get the read-only
    // bar.
    WriteFileText(tree.Notes("/latin.md"), "caf\xe9\n");
    WriteFileText(tree.Notes("/good.md"), "# Gut\n");
    // good.md is the note opened first; the single black colour becomes the toolbar button named
    // color1 that the first test expects to read "Schwarz".
    tree.WriteConfig(R"({"use_headerbar": false, "active_document": "good.md",
                         "colors": [{"r": 0, "g": 0, "b": 0}]})");
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    startup = ::testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    // The window's shutdown output is captured only to keep it out of the test log.
    window.reset();
    ::testing::internal::GetCapturedStdout();
    g_unsetenv("LANGUAGE");
    g_unsetenv("LC_ALL");
    // Undone in reverse order and the translations set up again, so later tests in the same
    // process run without German.
    SetUpTranslations();
  }
  // Collects the top-level menu labels and those one submenu deep; deeper menus are not walked.
  std::set<std::string> MenuLabels() {
    std::set<std::string> labels;
    for (Gtk::Widget* top : window->MenuBar().get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(top)) {
        labels.insert(item->get_label());
        if (Gtk::Menu* menu = item->get_submenu())
          for (Gtk::Widget* child : menu->get_children())
            if (auto* entry = dynamic_cast<Gtk::MenuItem*>(child)) labels.insert(entry->get_label());
      }
    return labels;
  }

  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;
  std::string startup;
};

}  // namespace

TEST_F(GermanTest, MenusAndToolbarSpeakGerman) {
  const std::set<std::string> labels = MenuLabels();
  for (const char* german : {"Ansicht", "Einstellungen", "Seitenleiste verbergen", "Markdown vollständig darstellen",
                             "Aktuelle exportieren", "Tastenkürzel", "Alle Notizen durchsuchen"})
    EXPECT_TRUE(labels.count(german)) << german;
  // The English label must be gone, not merely joined by the German one.
  EXPECT_FALSE(labels.count("View"));

  auto tool = [&](const char* id) {
    // Null when the builder's object with that id is not a tool button, which the assertion below
    // catches.
    return dynamic_cast<Gtk::ToolButton*>(window->ToolbarBuilder()->get_object(id).get());
  };
  ASSERT_NE(tool("draw"), nullptr);
  EXPECT_EQ(tool("draw")->get_label(), "Zeichnen");
  // A tool item's tooltip is its button's.
  EXPECT_EQ(tool("draw")->get_child()->get_tooltip_text(), "Zeichnen: von Hand über die Notiz schreiben (Alt+2)");
  bool black = false;
  // black stays false when no button is named color1.
  for (Gtk::Widget* child : window->Toolbar()->get_children())
    if (auto* button = dynamic_cast<Gtk::ToolButton*>(child); button && button->get_name() == "color1")
      black = button->get_label() == "Schwarz" &&
              button->get_child()->get_tooltip_text() == "Schwarz (Rechtsklick zum Ändern)";
  EXPECT_TRUE(black);
  // Standard output stays English.
  EXPECT_NE(startup.find("Detected paths:"), std::string::npos) << startup;
}

TEST_F(GermanTest, ThePreferencesDialogSpeaksGerman) {
  std::string title, style, restart;
  // Polls every 50 ms until a visible dialog exists, then reads it, cancels it and returns false
  // to stop; it is installed before the menu item is activated so it runs whenever the dialog
  // appears.
  Glib::signal_timeout().connect(
      [&]() {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::Dialog*>(w);
          if (!dialog || !dialog->get_visible()) continue;
          title = dialog->get_title();
          // Recursive walk over the whole dialog: style ends as the active text of the last combo
          // box met, restart gathers every label mentioning "Stil", joined by "|".
          std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* widget) {
            if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) style = combo->get_active_text();
            if (auto* label = dynamic_cast<Gtk::Label*>(widget))
              if (label->get_text().find("Stil") != Glib::ustring::npos) restart += label->get_text() + "|";
            if (auto* container = dynamic_cast<Gtk::Container*>(widget))
              for (Gtk::Widget* child : container->get_children()) walk(child);
          };
          walk(dialog);
          dialog->response(Gtk::RESPONSE_CANCEL);
          return false;
        }
        return true;
      },
      50);
  // Activates any submenu entry labelled "Einstellungen", reached only through its German name.
  for (Gtk::Widget* top : window->MenuBar().get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(top); item && item->get_submenu())
      for (Gtk::Widget* child : item->get_submenu()->get_children())
        if (auto* entry = dynamic_cast<Gtk::MenuItem*>(child); entry && entry->get_label() == "Einstellungen")
          entry->activate();
  RunUntilIdle();
  EXPECT_EQ(title, "Einstellungen");
  EXPECT_EQ(style, "Dem System folgen");
  EXPECT_NE(restart.find("Stil"), std::string::npos) << restart;
}

TEST_F(GermanTest, InfoBarsSpeakGermanWhileTheStreamsStayEnglish) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // Standard output is discarded; standard error is kept to check that the UTF-8 complaint stays
  // English.
  window->OpenDocument("latin.md");
  RunFor(100);
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(window->ReadOnlyBar().get_visible());
  EXPECT_EQ(window->ReadOnlyLabel().get_text(),
            "Diese Notiz ist kein UTF-8-Text; Quillon zeigt sie schreibgeschützt, damit nichts darin verloren geht.");
  EXPECT_NE(errors.find("is not valid UTF-8; it is shown read-only"), std::string::npos) << errors;

  // An export into a folder that does not exist: the bar says so in German.
  window->OpenDocument("good.md");
  RunFor(50);
  window->ExportTo(dir.path() + "/missing/out.md", false);
  RunUntilIdle();
  std::string shown;
  // Joins every label's text under a widget with "|", so a single find can test the whole bar.
  std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) shown += label->get_text() + "|";
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children()) walk(child);
  };
  walk(&window->NoteExport().Bar());
  // Only the German start of the message is checked; whatever follows the colon is left unchecked.
  EXPECT_NE(shown.find("Export nach " + dir.path() + "/missing/out.md fehlgeschlagen: "), std::string::npos) << shown;
}
