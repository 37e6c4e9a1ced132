// The preferences dialog: what confirming and cancelling store, that the
// style shows at once, and that nothing else changes before the next start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// Runs at static initialisation, before any test, so GSettings reads and writes during the tests
// stay in memory; TRUE overwrites any value already set.
const bool kMemorySettings = g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

class PreferencesTest : public ::testing::Test {
protected:
  // Declared before tree: members are built in declaration order, so the folder exists when tree
  // takes its path.
  TempDir dir;
  DevelTree tree{dir.path()};

  // Starts a window with startup stdout captured, waits until the first note has opened and events
  // are idle, and keeps the output in startup.
  std::unique_ptr<CMainWindow> Open() {
    ::testing::internal::CaptureStdout();
    auto window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    RunUntilIdle();
    startup = ::testing::internal::GetCapturedStdout();
    return window;
  }
  // Opens the dialog from the menu; `answer` sees its widgets and gives
  // the response. False when no dialog came.
  bool Answer(CMainWindow& window, const std::function<int(Gtk::FileChooserButton&, Gtk::CheckButton& headerBar,
                                                            Gtk::CheckButton& proxy)>& answer) {
    // Set by the polling callback when a Preferences dialog was found and answered.
    bool shown = false;
    // Connected before the menu item is activated, so polling is already in place when the dialog
    // appears; returning true polls again in 50 ms, false stops.
    Glib::signal_timeout().connect(
        [&]() {
          for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            auto* dialog = dynamic_cast<Gtk::Dialog*>(w);
            // Only a visible dialog titled "Preferences" is answered; other toplevels are skipped.
            if (!dialog || !dialog->get_visible() || dialog->get_title() != "Preferences") continue;
            shown = true;
            auto* chooser = dynamic_cast<Gtk::FileChooserButton*>(Find(dialog, "base_path"));
            auto* headerBar = dynamic_cast<Gtk::CheckButton*>(Find(dialog, "use_headerbar"));
            auto* proxy = dynamic_cast<Gtk::CheckButton*>(Find(dialog, "use_highlight_proxy"));
            // Cancels so the dialog closes rather than staying open after the failure is recorded.
            if (!chooser || !headerBar || !proxy) {
              ADD_FAILURE() << "the dialog lacks its widgets";
              dialog->response(Gtk::RESPONSE_CANCEL);
              return false;
            }
            RunFor(100);  // the chooser shows its folder once it is loaded
            // The callback's int becomes the dialog's response, OK or CANCEL or any other code.
            dialog->response(answer(*chooser, *headerBar, *proxy));
            return false;
          }
          return true;
        },
        50);
    // The Preferences item is looked for in the submenu of the menu bar's first child.
    auto* view = dynamic_cast<Gtk::MenuItem*>(window.MenuBar().get_children()[0]);
    for (auto* child : view->get_submenu()->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
        if (item->get_label() == "Preferences") item->activate();
    // Lets the response be handled before the caller reads the configuration.
    RunUntilIdle();
    return shown;
  }
  // The widget with the id the description gives it.
  static Gtk::Widget* Find(Gtk::Widget* widget, const char* id) {
    // Depth-first through containers by builder id; returns the first match, or null when none has
    // the id.
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget->gobj()));
    if (name && std::string(name) == id) return widget;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children())
        if (Gtk::Widget* found = Find(child, id)) return found;
    return nullptr;
  }
  // The configuration file as stored in the notes folder.
  std::string Config() { return ReadFileText(tree.Notes("/config.json")); }

  std::string startup;
};

TEST_F(PreferencesTest, ConfirmingUntouchedWritesTheKeysAtOnce) {
  // Only the proxy key is stored; the other keys must come out with their defaults.
  tree.WriteConfig(R"({"use_highlight_proxy": true})");
  auto window = Open();
  ASSERT_TRUE(Answer(*window, [](Gtk::FileChooserButton&, Gtk::CheckButton& headerBar, Gtk::CheckButton& proxy) {
    EXPECT_FALSE(headerBar.get_active());
    EXPECT_TRUE(proxy.get_active());
    return int(Gtk::RESPONSE_OK);
  }));
  std::string config = Config();
  // Each search expects its key on a tab-indented line with " : " between key and value; the
  // folder defaults to the notes folder.
  EXPECT_NE(config.find("\t\"base_path\" : \"" + tree.Notes() + "\""), std::string::npos) << config;
  EXPECT_NE(config.find("\t\"use_headerbar\" : false"), std::string::npos) << config;
  EXPECT_NE(config.find("\t\"use_highlight_proxy\" : true"), std::string::npos) << config;
  EXPECT_NE(config.find("\t\"style\" : \"system\""), std::string::npos) << config;
}

TEST_F(PreferencesTest, TheStyleShowsAtOnceAndACancelTakesItBack) {
  tree.WriteConfig("{}");
  auto window = Open();
  const std::string before = Config();
  // Answer passes only three widgets, so the style combo is found from the dialog's toplevel.
  auto styleOf = [](Gtk::Widget& inDialog) {
    return dynamic_cast<Gtk::ComboBoxText*>(Find(inDialog.get_toplevel(), "style"));
  };
  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& folder, Gtk::CheckButton&, Gtk::CheckButton&) {
    Gtk::ComboBoxText* style = styleOf(folder);
    if (!style) {
      ADD_FAILURE() << "no style choice";
      return int(Gtk::RESPONSE_CANCEL);
    }
    EXPECT_EQ(style->get_active_id(), "system");
    EXPECT_EQ(style->get_active_text(), "Follow the system");
    std::vector<std::string> shown;
    // Setting each id in turn checks its label and leaves "dark" chosen.
    for (const char* id : {"system", "light", "dark"}) {
      style->set_active_id(id);
      shown.push_back(style->get_active_text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Follow the system", "Light", "Dark"}));
    RunUntilIdle();
    // Chosen, not yet confirmed: the window is dark already.
    EXPECT_TRUE(window->DarkStyle());
    EXPECT_EQ(window->Notebook().SourceBuffer()->get_style_scheme()->get_id(), "quillon-dark");
    return int(Gtk::RESPONSE_CANCEL);
  }));
  // Cancelling restores the light style and leaves the file as it was before the dialog.
  EXPECT_FALSE(window->DarkStyle());
  EXPECT_EQ(window->Notebook().SourceBuffer()->get_style_scheme()->get_id(), "quillon");
  EXPECT_EQ(Config(), before);

  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& folder, Gtk::CheckButton&, Gtk::CheckButton&) {
    if (Gtk::ComboBoxText* style = styleOf(folder)) style->set_active_id("dark");
    return int(Gtk::RESPONSE_OK);
  }));
  EXPECT_NE(Config().find("\t\"style\" : \"dark\""), std::string::npos) << Config();
  // The first window is destroyed before the next start, so only one window exists at a time.
  window.reset();
  auto next = Open();
  EXPECT_TRUE(next->DarkStyle());
  EXPECT_EQ(next->Notebook().SourceBuffer()->get_style_scheme()->get_id(), "quillon-dark");
}

TEST_F(PreferencesTest, PenPressureIsStoredAndTakesEffectAtOnceWhileNoKeyKeepsTheOldWidths) {
  tree.WriteConfig(R"({"use_highlight_proxy": true})");
  auto window = Open();
  EXPECT_EQ(window->Notebook().PenState().pressure_curve, pen_rules::EPressureCurve::PROPORTIONAL);
  auto combo = [](Gtk::FileChooserButton& chooser) {
    return dynamic_cast<Gtk::ComboBoxText*>(Find(chooser.get_toplevel(), "pressure_curve"));
  };
  // No key: no curve is offered as chosen, and confirming leaves it out.
  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& chooser, Gtk::CheckButton&, Gtk::CheckButton&) {
    Gtk::ComboBoxText* pressure = combo(chooser);
    EXPECT_NE(pressure, nullptr);
    if (pressure) {
      // -1 means no row is active, so no curve shows as chosen.
      EXPECT_EQ(pressure->get_active_row_number(), -1);
    }
    return int(Gtk::RESPONSE_OK);
  }));
  EXPECT_EQ(Config().find("pressure_curve"), std::string::npos) << Config();
  EXPECT_EQ(window->Notebook().PenState().pressure_curve, pen_rules::EPressureCurve::PROPORTIONAL);

  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& chooser, Gtk::CheckButton&, Gtk::CheckButton&) {
    Gtk::ComboBoxText* pressure = combo(chooser);
    if (!pressure) return int(Gtk::RESPONSE_CANCEL);
    std::vector<std::string> labels;
    // Rows 0 to 3 give the labels in order; "firm" is then chosen by its id.
    for (int i = 0; i < 4; ++i) {
      pressure->set_active(i);
      labels.push_back(pressure->get_active_text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Light", "Medium", "Firm", "Fixed width"}));
    pressure->set_active_id("firm");
    return int(Gtk::RESPONSE_OK);
  }));
  EXPECT_NE(Config().find("\t\"pressure_curve\" : \"firm\""), std::string::npos) << Config();
  // The pen takes the new curve at once, without a restart.
  EXPECT_EQ(window->Notebook().PenState().pressure_curve, pen_rules::EPressureCurve::FIRM);
  window.reset();

  // The next start reads it back, and the dialog shows it.
  window = Open();
  EXPECT_EQ(window->Notebook().PenState().pressure_curve, pen_rules::EPressureCurve::FIRM);
  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& chooser, Gtk::CheckButton&, Gtk::CheckButton&) {
    Gtk::ComboBoxText* pressure = combo(chooser);
    if (pressure) {
      EXPECT_EQ(pressure->get_active_id(), "firm");
    }
    return int(Gtk::RESPONSE_CANCEL);
  }));
}

TEST_F(PreferencesTest, ConfirmingStoresTheFolderTheUserChose) {
  tree.WriteConfig("{}");
  // The path is quoted for the shell because "My Notes" holds a space.
  ASSERT_EQ(system(("mkdir -p '" + dir.path() + "/elsewhere/My Notes'").c_str()), 0);
  const std::string chosen = dir.path() + "/elsewhere/My Notes";
  auto window = Open();
  // Choosing in the chooser's dialog selects the folder, as here.
  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& folder, Gtk::CheckButton&, Gtk::CheckButton&) {
    EXPECT_TRUE(folder.select_filename(chosen));
    // Gives the chooser time to take up the selection before OK is answered.
    RunFor(100);
    return int(Gtk::RESPONSE_OK);
  }));
  // Checked both in the window's in-memory configuration and in the file.
  EXPECT_EQ(window->Config()["base_path"].asString(), chosen);
  EXPECT_NE(Config().find("\t\"base_path\" : \"" + chosen + "\""), std::string::npos) << Config();
}

TEST_F(PreferencesTest, CancellingChangesNothing) {
  // "custom" is a key the dialog does not know; cancelling must keep it too.
  tree.WriteConfig(R"({"use_headerbar": false, "custom": 7})");
  auto window = Open();
  // Saving first makes the file match the window's own output, so before compares like with like.
  window->SaveConfig();
  const std::string before = Config();
  const Json::Value object = window->Config();
  // Both an explicit cancel and closing the dialog must discard the changed widgets.
  for (int response : {int(Gtk::RESPONSE_CANCEL), int(Gtk::RESPONSE_DELETE_EVENT)}) {
    ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton& folder, Gtk::CheckButton& headerBar,
                                    Gtk::CheckButton& proxy) {
      folder.set_current_folder(dir.path());
      headerBar.set_active(true);
      proxy.set_active(true);
      return response;
    }));
    EXPECT_EQ(Config(), before) << response;
    EXPECT_EQ(window->Config(), object) << response;
  }
}

// The chooser cannot be emptied: a notes base that has gone is kept as it
// stood rather than replaced by some other folder.
TEST_F(PreferencesTest, AVanishedNotesBaseIsKeptAsItStood) {
  // The folder is never created, yet confirming must store it unchanged.
  const std::string gone = dir.path() + "/gone";
  tree.WriteConfig("{\"base_path\": \"" + gone + "\"}");
  auto window = Open();
  ASSERT_TRUE(Answer(*window, [&](Gtk::FileChooserButton&, Gtk::CheckButton&, Gtk::CheckButton&) {
    return int(Gtk::RESPONSE_OK);
  }));
  EXPECT_NE(Config().find("\t\"base_path\" : \"" + gone + "\""), std::string::npos) << Config();
}

TEST_F(PreferencesTest, TheHeaderBarWaitsForTheNextStart) {
  tree.WriteConfig("{}");
  auto window = Open();
  ASSERT_TRUE(Answer(*window, [](Gtk::FileChooserButton&, Gtk::CheckButton& headerBar, Gtk::CheckButton&) {
    headerBar.set_active(true);
    return int(Gtk::RESPONSE_OK);
  }));
  EXPECT_NE(Config().find("\t\"use_headerbar\" : true"), std::string::npos) << Config();
  // The choice is stored, but the running window keeps its menu bar and title bar.
  EXPECT_FALSE(window->UsesHeaderBar());
  EXPECT_NE(window->get_titlebar(), &window->HeaderBar());
  EXPECT_TRUE(window->MenuBar().get_visible());
  window.reset();
  auto next = Open();
  // Only a window started after the change uses the header bar.
  EXPECT_TRUE(next->UsesHeaderBar());
  EXPECT_EQ(next->get_titlebar(), &next->HeaderBar());
}

}  // namespace
