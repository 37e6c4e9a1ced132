#include "app/session_end.h"

#include <glib-unix.h>
#include <gtkmm/dialog.h>

#include <csignal>

CSessionEnd::CSessionEnd(const Glib::RefPtr<Gtk::Application>& app, std::function<void()> saveNow)
    : application(app), save(std::move(saveNow)) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sources.push_back(g_unix_signal_add(signal, &CSessionEnd::OnSignal, this));
  // Before the toolkit's own shutdown takes the application apart.
  shutdown = application->signal_shutdown().connect([this]() { save(); }, false);
}

CSessionEnd::~CSessionEnd() {
  shutdown.disconnect();
  for (guint source : sources) g_source_remove(source);
}

gboolean CSessionEnd::OnSignal(gpointer data) {
  auto* self = static_cast<CSessionEnd*>(data);
  self->save();
  // A dialog's own loop would keep the application running: its answer
  // is "cancel".
  for (Gtk::Window* toplevel : Gtk::Window::list_toplevels())
    if (auto* dialog = dynamic_cast<Gtk::Dialog*>(toplevel))
      if (dialog->get_visible()) dialog->response(Gtk::RESPONSE_DELETE_EVENT);
  self->application->quit();
  return G_SOURCE_CONTINUE;
}
