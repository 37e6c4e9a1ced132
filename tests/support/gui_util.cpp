#include "support/gui_util.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "support/test_util.h"

void RunUntilIdle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void RunFor(int milliseconds) {
  gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  RunUntilIdle();
}

bool RunUntil(const std::function<bool()>& done, int milliseconds) {
  gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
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
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    keycode = guint16(keys[0].keycode);
    group = guint8(keys[0].group);
    if (keys[0].level == 1) modifiers |= GDK_SHIFT_MASK;
  }
  g_free(keys);
  gchar text[8] = {};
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
  for (char c : text) DispatchKey(window, c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(guchar(c)), 0);
}

Glib::RefPtr<Gtk::Application> TestApplication() {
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
  if (system(command.c_str()) != 0) abort();
  setenv("QL_DEVEL", root.c_str(), 1);
}

void DevelTree::WriteConfig(const std::string& json) const { WriteFileText(Notes("/config.json"), json); }
