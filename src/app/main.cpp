#include <glib-unix.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <csignal>
#include <functional>
#include <memory>

#include "app/main_window.h"

int main(int argc, char* argv[]) {
  Gsv::init();
  auto application = Gtk::Application::create(argc, argv, "org.quillon.Quillon");

  // One window for the process: a further activation (a second start hands
  // its activation to this one) shows it again, since a second editor on
  // the same notes would overwrite the first one's saves. The window is
  // destroyed when the loop returns.
  std::unique_ptr<CMainWindow> window;
  application->signal_activate().connect([&]() {
    if (window) {
      window->present();
      return;
    }
    window = std::make_unique<CMainWindow>(application);
    application->add_window(*window);
  });

  application->set_accel_for_action("notebook.next-note", "<Primary>Tab");
  application->set_accel_for_action("notebook.prev-note", "<Primary><Shift>Tab");
  application->set_accel_for_action("notebook.show-find", "<Primary>F");

  // The session's end saves what closing the window would: a logout, a
  // `kill` or a closed terminal ends the process with the note on disk,
  // and exits normally.
  auto endSession = [&]() {
    if (window) window->EndSession();
  };
  struct SEnding {
    std::function<void()> save;
    Glib::RefPtr<Gtk::Application> application;
  } ending{endSession, application};
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          auto* ending = static_cast<SEnding*>(data);
          ending->save();
          // A dialog's own loop would keep the application running: its
          // answer is "cancel".
          for (Gtk::Window* toplevel : Gtk::Window::list_toplevels())
            if (auto* dialog = dynamic_cast<Gtk::Dialog*>(toplevel))
              if (dialog->get_visible()) dialog->response(Gtk::RESPONSE_DELETE_EVENT);
          ending->application->quit();
          return G_SOURCE_CONTINUE;
        },
        &ending);
  // Before the toolkit's own shutdown takes the application apart.
  application->signal_shutdown().connect(endSession, false);

  int status = application->run();
  window.reset();
  return status;
}
