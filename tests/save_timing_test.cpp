// When autosave writes and when a waiting reload may replace what the user
// writes: plain decisions on a fake monotonic clock.
#include <gtest/gtest.h>

#include <vector>

#include "document/save_timing.h"

namespace {

constexpr gint64 kSecond = G_USEC_PER_SEC;

// A user who changes the note every `every` seconds from t = 100 s on
// (monotonic clocks start anywhere) and an autosave timer ticking every
// 5 s from `phase`: when each save happens.
std::vector<gint64> Saves(gint64 every, gint64 stopAt, gint64 phase, gint64 until) {
  std::vector<gint64> saves;
  gint64 first = 0, last = 0, nextChange = 100 * kSecond, nextTick = 100 * kSecond + phase;
  while (nextTick <= until) {
    if (nextChange <= nextTick && nextChange <= stopAt) {
      if (last == 0) first = nextChange;
      last = nextChange;
      nextChange += every;
      continue;
    }
    if (save_timing::AutosaveDue(first, last, nextTick)) {
      saves.push_back(nextTick);
      first = last = 0;
    }
    nextTick += 5 * kSecond;
  }
  return saves;
}

TEST(SaveTiming, AQuietChangeIsSavedFiveToTenSecondsAfterIt) {
  const gint64 t = 100 * kSecond;
  EXPECT_FALSE(save_timing::AutosaveDue(0, 0, t)) << "nothing unsaved";
  EXPECT_FALSE(save_timing::AutosaveDue(t, t, t + 5 * kSecond));
  EXPECT_TRUE(save_timing::AutosaveDue(t, t, t + 5 * kSecond + 1));
  // Every phase of the timer against a single change.
  for (gint64 phase = 0; phase < 5 * kSecond; phase += kSecond / 4) {
    const std::vector<gint64> saves = Saves(kSecond, t, phase, t + 60 * kSecond);
    ASSERT_EQ(saves.size(), 1u) << phase;
    EXPECT_GT(saves[0] - t, 5 * kSecond) << phase;
    EXPECT_LE(saves[0] - t, 10 * kSecond) << phase;
  }
}

// A user who never pauses for five seconds, a stroke every 1.5 s or a key
// every 100 ms, still has every change on disk within 20 seconds.
TEST(SaveTiming, ABusyUsersChangesWaitAtMostTwentySeconds) {
  const gint64 start = 100 * kSecond, stop = start + 1800 * kSecond;
  for (gint64 every : {kSecond / 10, 3 * kSecond / 2, 4 * kSecond, 49 * kSecond / 10}) {
    for (gint64 phase = 0; phase < 5 * kSecond; phase += 7 * kSecond / 10) {
      const std::vector<gint64> saves = Saves(every, stop, phase, stop + 30 * kSecond);
      ASSERT_FALSE(saves.empty());
      // Each change made before a save is on disk by it; the oldest
      // change a save covers is at most 20 s older than the save.
      gint64 unsavedSince = start;
      for (gint64 save : saves) {
        EXPECT_LE(save - unsavedSince, 20 * kSecond) << "every " << every << " phase " << phase;
        // The next unsaved change is the first one after this save.
        unsavedSince = start + ((save - start) / every + 1) * every;
      }
      const gint64 lastChange = start + (stop - start) / every * every;
      EXPECT_GT(saves.back(), lastChange) << "the last change is saved too";
    }
  }
}

// The clock is monotonic: times come as values, and a first change that
// is missing or later than the last counts from the last.
TEST(SaveTiming, OddFirstTimesCountFromTheLastChange) {
  const gint64 t = 100 * kSecond;
  EXPECT_FALSE(save_timing::AutosaveDue(0, t, t + 4 * kSecond));
  EXPECT_FALSE(save_timing::AutosaveDue(t + kSecond, t, t + 4 * kSecond));
  EXPECT_TRUE(save_timing::AutosaveDue(t - 10 * kSecond, t, t + kSecond / 2));
}

TEST(SaveTiming, AReloadWaitsUntilTheUserPauses) {
  const gint64 t = 100 * kSecond;
  struct {
    const char* name;
    gint64 lastInput, now;
    bool paused;
  } cases[] = {
      {"no input yet", 0, t, true},
      {"a key just now", t, t, false},
      {"a key 2.9 s ago", t, t + 29 * kSecond / 10, false},
      {"3 s of quiet", t, t + 3 * kSecond, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save_timing::UserPaused(c.lastInput, c.now), c.paused) << c.name;
    if (!c.paused) {
      EXPECT_TRUE(save_timing::UserPaused(c.lastInput, save_timing::PauseEnds(c.lastInput))) << c.name;
    }
  }
}

}  // namespace
