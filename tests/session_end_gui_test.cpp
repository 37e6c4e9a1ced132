// The session's end saves and ends the application normally: the signals
// of a logout, `kill` and a closed terminal, sent for real, and the
// application's own shutdown.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <csignal>
#include <cstring>

#include "app/session_end.h"
#include "support/gui_util.h"

namespace {

TEST(SessionEnd, SignalsAndShutdownSaveAndEndTheApplicationNormally) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, 0}) {
    SCOPED_TRACE(signal ? strsignal(signal) : "shutdown");
    auto application = Gtk::Application::create("org.quillon.SessionEndTest", Gio::APPLICATION_NON_UNIQUE);
    int saves = 0;
    bool savedBeforeShutdown = false;
    CSessionEnd end(application, [&]() { ++saves; });
    // A dialog open at the time does not keep the application running.
    Gtk::Dialog dialog("Preferences", false);
    int answer = 0;
    application->signal_activate().connect([&]() {
      application->hold();
      Glib::signal_idle().connect_once([&]() {
        if (!signal) return application->quit();
        Glib::signal_idle().connect_once([&]() { raise(signal); });
        answer = dialog.run();
      });
    });
    application->signal_shutdown().connect([&]() { savedBeforeShutdown = saves > 0; });
    const int status = application->run();
    EXPECT_EQ(status, 0);
    EXPECT_GE(saves, 1);
    if (signal) {
      EXPECT_TRUE(savedBeforeShutdown);
      EXPECT_EQ(answer, Gtk::RESPONSE_DELETE_EVENT);
    }
  }
}

}  // namespace
