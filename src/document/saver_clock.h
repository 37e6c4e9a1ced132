#pragma once

#include <glib.h>
#include <sigc++/sigc++.h>

// The time the saver decides by, and its one-shot timers. The program's is
// the main loop's (CMainLoopClock); tests pass one whose time they move.
class ISaverClock {
public:
  virtual ~ISaverClock() = default;
  // Monotonic microseconds.
  virtual gint64 Now() const = 0;
  // Calls `due` once, `ms` milliseconds from now, unless the connection
  // returned is disconnected first.
  virtual sigc::connection After(guint ms, const sigc::slot<void>& due) = 0;
};
