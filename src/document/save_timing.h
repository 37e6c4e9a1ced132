#pragma once

#include <glib.h>

// When the open note is written and when a waiting reload may replace the
// editor's text. Times are monotonic microseconds (g_get_monotonic_time),
// so setting the clock never holds a save back; 0 means "never".
namespace save_timing {

// A change is saved once the user paused this long after it...
constexpr gint64 kQuiet = 5 * G_USEC_PER_SEC;
// ...or once it waited this long, however busy the user is. The autosave
// timer looks every 5 seconds, so a change waits at most 15 seconds.
constexpr gint64 kLongestWait = 10 * G_USEC_PER_SEC;
// How long the user must have left the editor alone before a version from
// another program replaces what they were writing.
constexpr gint64 kReloadPause = 3 * G_USEC_PER_SEC;

// Whether the unsaved changes, the first made at `first` and the latest
// at `last`, are due on disk at `now`.
bool AutosaveDue(gint64 first, gint64 last, gint64 now);

// Whether a user whose latest key, click or edit came at `lastInput` has
// paused at `now`.
bool UserPaused(gint64 lastInput, gint64 now);

// When a user whose latest input came at `lastInput` will have paused.
inline gint64 PauseEnds(gint64 lastInput) { return lastInput + kReloadPause; }

}  // namespace save_timing
