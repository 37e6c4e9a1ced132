/*
 * Drives the default GLib main context and the toolkit from inside the test process: loops that
 * iterate the context until idle, for a set time or until a condition holds, and key events built
 * by hand and handed straight to gtk_main_do_event. It also keeps one shared registered
 * application, lays out a resource tree exported through QL_DEVEL, answers message dialogs from a
 * repeating timer and places pen events in a text view's coordinates. Key helpers need a realized
 * window, since each event carries its GdkWindow.
 */
#include "support/gui_util.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "support/test_util.h"

void RunUntilIdle() {
  // With may_block FALSE each iteration returns whether it dispatched anything, so the loop ends
  // on the first pass that found nothing ready.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void RunFor(int milliseconds) {
  // The deadline is in microseconds, the unit of g_get_monotonic_time: 250 ms gives now + 250000.
  gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  // Work that became ready on the last spin is still run after the deadline.
  RunUntilIdle();
}

bool RunUntil(const std::function<bool()>& done, int milliseconds) {
  gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    // Sleeps 1 ms only when nothing was dispatched, so pending work runs at full speed while an
    // idle wait does not spin.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  // Checked again so a condition met on the last iteration before the deadline still counts.
  return done();
}

namespace {

// One key pressed and released through the toolkit's event dispatch.
void DispatchKey(Gtk::Window& window, guint keyval, guint modifiers) {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  guint8 group = 0;
  // The first keymap entry is used; a keyval with no entry keeps keycode and group 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    keycode = guint16(keys[0].keycode);
    group = guint8(keys[0].group);
    // Level 1 is the key's shifted level, so Shift is added to the state.
    if (keys[0].level == 1) modifiers |= GDK_SHIFT_MASK;
  }
  g_free(keys);
  gchar text[8] = {};
  // The event's text is the keyval's character in UTF-8, or empty; eight zeroed bytes hold any
  // character with its terminator.
  if (gunichar c = gdk_keyval_to_unicode(keyval)) g_unichar_to_utf8(c, text);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.state = modifiers;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    event->key.time = GDK_CURRENT_TIME;
    event->key.string = g_strdup(text);
    event->key.length = gint(std::strlen(text));
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    // Dispatch is synchronous, so every handler for this press has run before the release is
    // built.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

}  // namespace

void SendKey(Gtk::Window& window, guint keyval, guint modifiers) {
  DispatchKey(window, keyval, modifiers);
  RunUntilIdle();
}

// Typed without a pause: nothing queued on the main loop runs in between.
void TypeKeys(Gtk::Window& window, const std::string& text) {
  // Each byte becomes a keyval on its own and no idle work runs between keys, unlike SendKey.
  for (char c : text) DispatchKey(window, c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(guchar(c)), 0);
}

Glib::RefPtr<Gtk::Application> TestApplication() {
  // Built and registered once, on the first call; every later call returns the same object.
  static Glib::RefPtr<Gtk::Application> app = [] {
    auto made = Gtk::Application::create("org.quillon.Tests", Gio::APPLICATION_NON_UNIQUE);
    made->register_application();
    return made;
  }();
  return app;
}

DevelTree::DevelTree(const std::string& dir) : root(dir) {
  std::string command = "mkdir -p '" + root + "/notesbase' && ln -sfn '" QL_SOURCE_DIR "/data' '" + root +
                        "/data' && ln -sfn '" QL_SOURCE_DIR "/sourceview' '" + root + "/sourceview'";
  // Without this tree no test using it can run, so the process stops.
  if (system(command.c_str()) != 0) abort();
  setenv("QL_DEVEL", root.c_str(), 1);
}

void DevelTree::WriteConfig(const std::string& json) const { WriteFileText(Notes("/config.json"), json); }

sigc::connection AnswerMessageDialogs(int response, std::function<void(Gtk::MessageDialog&)> seen) {
  return Glib::signal_timeout().connect(
      [response, seen] {
        // Every 20 ms tick scans all top-level windows and skips hidden ones; returning true keeps
        // the timer until the connection is disconnected.
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w);
          if (!dialog || !dialog->get_visible()) continue;
          seen(*dialog);
          dialog->response(response);
        }
        return true;
      },
      20);
}

SPenEvent PenEventAt(Gtk::TextView& view, const void* device, double bx, double by) {
  int ox, oy;
  // Buffer origin in widget-window coordinates; subtracting it turns a buffer point into where the
  // toolkit would report it.
  view.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
  SPenEvent e;
  e.device = device;
  e.source = EPenSource::PEN;
  e.axes = 6;
  e.x = bx - ox;
  e.y = by - oy;
  e.has_pressure = true;
  e.pressure = 1;
  e.button = 1;
  return e;
}
