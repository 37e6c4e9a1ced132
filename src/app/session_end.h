#pragma once

#include <gtkmm/application.h>

#include <functional>
#include <vector>

// The session ends under the application: SIGTERM, SIGHUP and SIGINT (a
// logout, `kill`, a closed terminal) and the application's own shutdown
// save what closing the window would, then the application ends normally.
class CSessionEnd {
public:
  CSessionEnd(const Glib::RefPtr<Gtk::Application>& application, std::function<void()> save);
  ~CSessionEnd();
  CSessionEnd(const CSessionEnd&) = delete;
  CSessionEnd& operator=(const CSessionEnd&) = delete;

private:
  static gboolean OnSignal(gpointer self);

  Glib::RefPtr<Gtk::Application> application;
  std::function<void()> save;
  std::vector<guint> sources;
  sigc::connection shutdown;
};
