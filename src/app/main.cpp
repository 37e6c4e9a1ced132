#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <memory>

#include "app/app_identity.h"
#include "app/main_window.h"
#include "app/session_end.h"
#include "app/translations.h"

int main(int argc, char* argv[]) {
  // Before any text of the window is made.
  SetUpTranslations();
  Gsv::init();
  // The program name is the Wayland app ID and the X11 class: the desktop
  // finds the desktop entry and the icon by it.
  g_set_prgname(kApplicationId);
  g_set_application_name("Quillon");
  auto application = Gtk::Application::create(argc, argv, kApplicationId);
  Gtk::Window::set_default_icon_name(kApplicationId);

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

  // The window sets the accelerators of its actions (CShortcuts).

  CSessionEnd sessionEnd(application, [&]() {
    if (window) window->EndSession();
  });

  int status = application->run();
  window.reset();
  return status;
}
