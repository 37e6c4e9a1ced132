// The note saver against other programs, without a window: a changed file
// is reloaded when the user did not touch the note, bytes decide what a
// new file is, and when both sides changed one conflict copy keeps the
// user's version while the reload waits for a pause. A fake document and
// clock, real files and a real file monitor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

#include "support/saver_fixture.h"

namespace {

constexpr gint64 kSecond = G_USEC_PER_SEC;

class NoteSaverSyncTest : public SaverTest {
protected:
  // Runs the main loop, where the file monitor reports, until `done` or
  // for at most `ms` milliseconds of real time.
  bool Iterate(const std::function<bool()>& done, int ms = 2000) {
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (!done() && g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return done();
  }
  // Takes in what the monitor reports for `ms` of real time, then lets the
  // saver's clock run past any check it asked for.
  void Settle(int ms) {
    Iterate([] { return false; }, ms);
    clock.Advance(kSecond);
  }
  // The user types, another program replaces the note, the monitor's
  // report is looked at: a conflict copy is written.
  void Conflict(const std::string& mine, const std::string& theirs) {
    document.Type(mine);
    SyncTool("/n.md", theirs);
    ::testing::internal::CaptureStderr();
    saver.CheckDisk();
    saver.FinishWrite();
    warnings += ::testing::internal::GetCapturedStderr();
  }

  std::string warnings;
};

// What another program may leave at the note's name, and what the saver
// makes of it, with and without an unsaved edit.
TEST_F(NoteSaverSyncTest, BytesDecideWhatAnotherProgramsFileIs) {
  const struct {
    const char* name;
    const char* typed;  // before the change; empty: untouched
    std::function<void(NoteSaverSyncTest&)> change;
    const char* shown;  // the document afterwards
    bool reloaded;
    const char* saved;  // on disk after the next autosave
    bool written;       // by that autosave
  } cases[] = {
      {"another version, untouched: reloaded in place", "",
       [](NoteSaverSyncTest& t) { t.SyncTool("/n.md", "theirs\n"); }, "theirs\n", true, "theirs\n", false},
      {"appended to, untouched: reloaded", "",
       [](NoteSaverSyncTest& t) {
         int fd = open(t.File("/n.md").c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "log\n", 4), 4);
         close(fd);
       },
       "base\nlog\n", true, "base\nlog\n", false},
      {"touched under an edit: no conflict, the edit is saved", "mine ",
       [](NoteSaverSyncTest& t) {
         struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 5}};
         ASSERT_EQ(utimensat(AT_FDCWD, t.File("/n.md").c_str(), times, 0), 0);
       },
       "base\nmine ", false, "base\nmine ", true},
      {"the same bytes renamed over an edit", "mine ", [](NoteSaverSyncTest& t) { t.SyncTool("/n.md", "base\n"); },
       "base\nmine ", false, "base\nmine ", true},
      {"the document's own text, written elsewhere: taken as saved", "mine ",
       [](NoteSaverSyncTest& t) { t.SyncTool("/n.md", "base\nmine "); }, "base\nmine ", false, "base\nmine ",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start("/n.md", "base\n");
    reloads = 0;
    conflicts.clear();
    if (*c.typed) document.Type(c.typed);
    c.change(*this);
    const ino_t changed = Inode("/n.md");
    ::testing::internal::CaptureStderr();
    saver.CheckDisk();
    EXPECT_EQ(document.text, c.shown);
    EXPECT_EQ(reloads, c.reloaded ? 1 : 0);
    if (c.reloaded) {
      EXPECT_TRUE(document.kept_line) << "a reload keeps the cursor's line";
    }
    EXPECT_EQ(Inode("/n.md"), changed) << "nothing written at the report";
    clock.Advance(11 * kSecond);
    Tick();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Disk("/n.md"), c.saved);
    EXPECT_EQ(Inode("/n.md") != changed, c.written);
    EXPECT_EQ(Files(), std::vector<std::string>{"n.md"});
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(document.times.last, 0);
  }
}

// The file monitor's report is looked at 150 ms after it comes, on the
// saver's clock.
TEST_F(NoteSaverSyncTest, TheMonitorsReportIsLookedAtSoonAfter) {
  Start("/n.md", "base\n");
  SyncTool("/n.md", "theirs\n");
  ASSERT_TRUE(Iterate([&] { return clock.Pending() > 0; })) << "no report of the monitor";
  clock.Advance(149 * 1000);
  EXPECT_EQ(document.text, "base\n");
  clock.Advance(1000);
  EXPECT_EQ(document.text, "theirs\n");

  // A renamed note is watched at its new name.
  ASSERT_EQ(std::rename(File("/n.md").c_str(), File("/m.md").c_str()), 0);
  saver.SetNotePath("/m.md");
  Settle(300);
  ASSERT_EQ(clock.Pending(), 0u);
  SyncTool("/m.md", "theirs again\n");
  ASSERT_TRUE(Iterate([&] { return clock.Pending() > 0; }));
  clock.Advance(kSecond);
  EXPECT_EQ(document.text, "theirs again\n");
}

// Both changed: the user's version goes to a conflict copy and stays in
// the document while the user is at work; further changes from elsewhere
// update the same copy in place and count; keys postpone the reload,
// which comes once the user pauses, with the copy holding every key.
TEST_F(NoteSaverSyncTest, AConflictRunKeepsOneCopyAndWaitsForAPause) {
  Start("/n.md", "base\n");
  Conflict("mine", "theirs 1\n");
  const std::string copy = CopyPath();
  EXPECT_TRUE(std::regex_match(copy, std::regex(R"(/n \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\)\.md)"))) << copy;
  EXPECT_EQ(Disk(copy), "base\nmine");
  EXPECT_EQ(Disk("/n.md"), "theirs 1\n");
  EXPECT_EQ(document.text, "base\nmine") << "not reloaded under the typing user";
  EXPECT_TRUE(saver.ReloadWaiting());
  EXPECT_EQ(saver.ConflictCopyPath(), copy);
  EXPECT_EQ(copies_saved, std::vector<std::string>{copy});
  ASSERT_FALSE(conflicts.empty());
  const CNoteSaver::SConflict& first = conflicts.back();
  EXPECT_TRUE(first.shown && first.run && first.reload_waiting);
  EXPECT_EQ(first.note, "/n.md");
  EXPECT_EQ(first.copy, copy);
  EXPECT_EQ(first.changes, 1);

  // The storm goes on while the user types a key a second.
  std::string typed = "base\nmine";
  for (int i = 2; i <= 6; ++i) {
    clock.Advance(kSecond);
    document.Type(std::to_string(i));
    typed += std::to_string(i);
    SyncTool("/n.md", "theirs " + std::to_string(i) + "\n");
    saver.CheckDisk();
    if (i % 2 == 0) {
      ::testing::internal::CaptureStdout();
      saver.AutosaveTick(clock.now + 11 * kSecond);
      ::testing::internal::GetCapturedStdout();
      saver.FinishWrite();
      EXPECT_EQ(Disk(copy), typed) << "the copy follows the user, in place";
    }
    EXPECT_EQ(document.text, typed);
  }
  EXPECT_EQ(saver.ExternalChanges(), 6);
  EXPECT_EQ(conflicts.back().changes, 6);
  EXPECT_EQ(Files().size(), 2u);

  // Half a pause, then a key: the reload waits on.
  clock.Advance(2 * kSecond);
  document.Type("!");
  typed += "!";
  clock.Advance(2 * kSecond);
  saver.FinishWrite();
  EXPECT_EQ(document.text, typed);
  EXPECT_TRUE(saver.ReloadWaiting());

  // Keys that only move the cursor count as work too.
  clock.Advance(2 * kSecond);
  document.last_input = clock.now;
  clock.Advance(2 * kSecond);
  saver.FinishWrite();
  EXPECT_EQ(document.text, typed);

  // A pause: the copy takes the last keys, then the note's version is shown.
  clock.Advance(2 * kSecond);
  saver.FinishWrite();
  EXPECT_EQ(Disk(copy), typed);
  EXPECT_EQ(document.text, "theirs 6\n");
  EXPECT_EQ(document.times.last, 0);
  EXPECT_FALSE(saver.ReloadWaiting());
  EXPECT_EQ(Disk("/n.md"), "theirs 6\n");
  EXPECT_EQ(Files().size(), 2u);
  EXPECT_TRUE(conflicts.back().run) << "the choices stay until the user makes one";
  EXPECT_FALSE(conflicts.back().reload_waiting);
  size_t said = 0;
  for (size_t at = warnings.find("changed by another program"); at != std::string::npos;
       at = warnings.find("changed by another program", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << warnings;

  // Leaving the note ends the run; the word about its copy stays, without choices.
  Note("/other.md", "other\n");
  ASSERT_TRUE(saver.SaveForSwitch(true));
  ASSERT_TRUE(saver.Open("/other.md"));
  EXPECT_TRUE(conflicts.back().shown);
  EXPECT_FALSE(conflicts.back().run);
  EXPECT_EQ(conflicts.back().copy, copy);
  EXPECT_EQ(conflicts.back().note, "/n.md");
}

// "Keep mine" puts the user's version over the note and the other
// program's into the copy; "Take theirs" shows the note's version and
// leaves the user's in the copy, with the keys typed since it was last
// written. Both while the document still holds the user's version and
// after the pause showed the other one.
TEST_F(NoteSaverSyncTest, KeepMineAndTakeTheirsLoseNothing) {
  const struct {
    const char* name;
    bool keep, paused;
  } cases[] = {
      {"keep mine while typing", true, false},
      {"take theirs while typing", false, false},
      {"keep mine after the pause", true, true},
      {"take theirs after the pause", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : Files()) unlink(File("/" + f).c_str());
    Start("/n.md", "base\n");
    Conflict("mine", "theirs 1\n");
    const std::string copy = CopyPath();
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(saver.ReloadWaiting());
    document.Type(" and more");  // after the copy was written
    SyncTool("/n.md", "theirs 2\n");
    saver.CheckDisk();
    EXPECT_EQ(saver.ExternalChanges(), 2);
    const std::string mine = "base\nmine and more";
    if (c.paused) {
      clock.Advance(4 * kSecond);
      saver.FinishWrite();
      ASSERT_FALSE(saver.ReloadWaiting());
      EXPECT_EQ(document.text, "theirs 2\n");
      EXPECT_EQ(Disk(copy), mine);
    }
    const size_t savedBefore = saved.size();
    if (c.keep)
      saver.KeepMine();
    else
      saver.TakeTheirs();
    EXPECT_EQ(Disk("/n.md"), c.keep ? mine : "theirs 2\n");
    EXPECT_EQ(Disk(copy), c.keep ? "theirs 2\n" : mine);
    EXPECT_EQ(document.text, c.keep ? mine : "theirs 2\n");
    EXPECT_EQ(saved.size() - savedBefore, c.keep && !c.paused ? 1u : 0u);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_FALSE(conflicts.back().shown);
    EXPECT_FALSE(saver.ReloadWaiting());
    EXPECT_EQ(clock.Pending(), 0u) << "no reload left waiting";

    // The note is in step again: the next edit is saved to it.
    document.Type("!");
    clock.Advance(11 * kSecond);
    Tick();
    EXPECT_EQ(Disk("/n.md"), (c.keep ? mine : std::string("theirs 2\n")) + "!");
    EXPECT_EQ(Files().size(), 2u);
  }
}

// A key typed while the copy is being written keeps its place in the
// user's version: the document is not reloaded under it, and the copy
// takes it before the note's version is shown.
TEST_F(NoteSaverSyncTest, AKeyTypedWhileTheCopyIsWrittenIsKept) {
  Start("/n.md", "base\n");
  std::atomic<bool> release{false}, renaming{false};
  saver.Writer().rename_new = [&, renameNew = saver.Writer().rename_new](const char* from, const char* to) {
    renaming = true;
    while (!release) g_usleep(1000);
    return renameNew(from, to);
  };
  document.Type("mine");
  SyncTool("/n.md", "theirs\n");
  ::testing::internal::CaptureStderr();
  saver.CheckDisk();
  ASSERT_TRUE(saver.Busy());
  while (!renaming) g_usleep(1000);
  clock.Advance(kSecond);
  document.Type("X");
  release = true;
  saver.FinishWrite();
  EXPECT_EQ(document.text, "base\nmineX");
  clock.Advance(4 * kSecond);
  saver.FinishWrite();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(document.text, "theirs\n");
  EXPECT_EQ(Disk(CopyPath()), "base\nmineX");
  EXPECT_EQ(Files().size(), 2u);
}

// A save finds another program's version itself, though no report of the
// monitor came first; a note about to be closed is not reloaded.
TEST_F(NoteSaverSyncTest, EverySaveComparesWithTheDiskFirst) {
  const struct {
    const char* name;
    bool typed;
    std::function<void(CNoteSaver&, CFakeClock&)> save;
  } cases[] = {
      {"autosave", true, [](CNoteSaver& s, CFakeClock& c) {
         ::testing::internal::CaptureStdout();
         s.AutosaveTick(c.now + 11 * kSecond);
         s.FinishWrite();
         ::testing::internal::GetCapturedStdout();
       }},
      {"a switch", true, [](CNoteSaver& s, CFakeClock&) { EXPECT_TRUE(s.SaveForSwitch(true)); }},
      {"a switch, untouched", false, [](CNoteSaver& s, CFakeClock&) { EXPECT_TRUE(s.SaveForSwitch(true)); }},
      {"a save", true, [](CNoteSaver& s, CFakeClock&) { EXPECT_TRUE(s.Save()); }},
      {"the session's end", true, [](CNoteSaver& s, CFakeClock&) { s.EndSession(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : Files()) unlink(File("/" + f).c_str());
    CNoteSaver fresh(document, base.path(), clock);
    Note("/n.md", "base\n");
    ASSERT_TRUE(fresh.Open("/n.md"));
    if (c.typed) document.Type("mine ");
    SyncTool("/n.md", "theirs\n");
    ::testing::internal::CaptureStderr();
    c.save(fresh, clock);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Disk("/n.md"), "theirs\n");
    const std::vector<std::string> files = Files();
    if (c.typed) {
      ASSERT_EQ(files.size(), 2u);
      EXPECT_EQ(Disk("/" + files[0]), "base\nmine ") << files[0];
    } else {
      EXPECT_EQ(files, std::vector<std::string>{"n.md"});
      EXPECT_EQ(document.text, "base\n") << "a note being left is not read again";
    }
  }
}

}  // namespace
