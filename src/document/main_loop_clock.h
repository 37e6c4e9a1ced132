#pragma once

#include "document/saver_clock.h"

// Monotonic time and timeouts of the default main loop.
class CMainLoopClock : public ISaverClock {
public:
  gint64 Now() const override;
  sigc::connection After(guint ms, const sigc::slot<void>& due) override;
};
