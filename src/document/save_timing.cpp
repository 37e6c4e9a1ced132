#include "document/save_timing.h"

namespace save_timing {

bool AutosaveDue(gint64 first, gint64 last, gint64 now) {
  if (last <= 0) return false;
  // The first change can be no later than the last one; one the editor
  // did not stamp counts from the last.
  if (first <= 0 || first > last) first = last;
  return now - last > kQuiet || now - first >= kLongestWait;
}

bool UserPaused(gint64 lastInput, gint64 now) { return lastInput <= 0 || now - lastInput >= kReloadPause; }

}  // namespace save_timing
