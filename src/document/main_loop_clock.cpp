/*
 * Gives the saver GLib's monotonic microseconds and one-shot timeouts on the default main loop.
 */
#include "document/main_loop_clock.h"

#include <glibmm/main.h>

gint64 CMainLoopClock::Now() const { return g_get_monotonic_time(); }

sigc::connection CMainLoopClock::After(guint ms, const sigc::slot<void>& due) {
  return Glib::signal_timeout().connect(
      [due]() {
        due();
        return false;
      },
      ms);
}
