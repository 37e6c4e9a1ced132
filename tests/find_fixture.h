// A main window over a temporary notes base whose search index is ready,
// for the tests of finding notes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main_window.h"
#include "ink/drawing_payload.h"
#include "ink/stroke.h"
#include "support/gui_util.h"
#include "support/test_util.h"

class FindWindowTest : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;

  void Note(const std::string& path, const std::string& text) {
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + tree.Notes(path) + "')\"").c_str()), 0);
    WriteFileText(tree.Notes(path), text);
  }

  // The window with its note open, its sidebar read and its index built.
  CMainWindow& Open(const std::string& config) {
    tree.WriteConfig(config);
    window = std::make_unique<CMainWindow>(TestApplication());
    EXPECT_TRUE(RunUntil([&] { return !window->FirstOpenPending(); }, 10000));
    EXPECT_TRUE(RunUntil([&] { return window->Finder().Index().Ready(); }, 30000));
    RunUntilIdle();
    return *window;
  }

  CNoteFinder& Finder() { return window->Finder(); }

  // A key pressed on the window, as the display would deliver it: window
  // accelerators first, then the focused widget.
  void Press(guint keyval, guint state = 0) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &count) &&
        count > 0)
      event->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    event->type = GDK_KEY_RELEASE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    RunUntilIdle();
  }

  // Types into the search view and waits for its answer.
  bool Search(const std::string& text) {
    CSearchView& view = Finder().SearchView();
    view.Entry().set_text(text);
    return RunUntil([&] { return view.Results().query == text; }, 10000);
  }

  // A drawing's storage link with one stroke.
  static std::string DrawingLink() {
    CStroke stroke;
    stroke.color[3] = 1;
    for (int i = 0; i < 8; ++i) stroke.Append(10.0f + 4 * i, 12.0f + 2 * i, 2.0f);
    return "![](ql:" + EncodeDrawingPayload(120, 60, {stroke}) + ")";
  }

  std::string Selected() {
    auto buffer = window->Notebook().SourceBuffer();
    Gtk::TextIter from, to;
    if (!buffer->get_selection_bounds(from, to)) return "";
    return buffer->get_text(from, to, true);
  }
  int SelectedLine() {
    auto buffer = window->Notebook().SourceBuffer();
    return buffer->get_insert()->get_iter().get_line() + 1;
  }
};
