// The note saver without a window: when autosave writes, what a failed
// save keeps and refuses, discarding, read-only notes, and the ends of a
// session. A fake document and clock, real files.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/saver_fixture.h"

namespace {

constexpr gint64 kSecond = G_USEC_PER_SEC;

class NoteSaverTest : public SaverTest {};

TEST_F(NoteSaverTest, AQuietChangeIsWrittenByTheFirstTickFiveSecondsAfterIt) {
  Start("/n.md", "text");
  EXPECT_EQ(document.times.last, 0) << "loading is no change";
  EXPECT_FALSE(document.kept_line) << "a note opens at its start";
  const ino_t opened = Inode("/n.md");
  clock.Advance(60 * kSecond);
  EXPECT_FALSE(Tick()) << "an untouched note is not written";
  EXPECT_EQ(Inode("/n.md"), opened);

  document.Type(" more");
  clock.Advance(5 * kSecond);
  EXPECT_FALSE(Tick());
  EXPECT_EQ(Disk("/n.md"), "text");
  clock.Advance(1);
  EXPECT_TRUE(Tick());
  EXPECT_EQ(Disk("/n.md"), "text more");
  EXPECT_EQ(document.times.last, 0);
  clock.Advance(60 * kSecond);
  EXPECT_FALSE(Tick()) << "nothing changed since";
  EXPECT_EQ(ticks_printed, "autosave\n");

  // What the index hears: the note, the bytes written and the file they are in.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].note, "/n.md");
  EXPECT_EQ(saved[0].bytes, "text more");
  EXPECT_EQ(saved[0].identity, note_sync::ReadIdentity(File("/n.md")));
}

// A user who never pauses for five seconds still has every key on disk at
// most 20 seconds after typing it, with the timer's 5-second ticks.
TEST_F(NoteSaverTest, ABusyUsersKeysReachTheDiskWithinTwentySeconds) {
  for (const gint64 every : {kSecond / 2, 2 * kSecond, 4 * kSecond + kSecond / 2}) {
    SCOPED_TRACE(every);
    Start("/n.md", "");
    std::vector<gint64> typedAt;
    gint64 nextTick = clock.now + 5 * kSecond;
    const gint64 end = clock.now + 90 * kSecond;
    while (clock.now < end) {
      if (clock.now + every < nextTick) {
        clock.Advance(every);
        document.Type("x");
        typedAt.push_back(clock.now);
        continue;
      }
      clock.Advance(nextTick - clock.now);
      nextTick += 5 * kSecond;
      Tick();
      const size_t onDisk = Disk("/n.md").size();
      for (size_t key = onDisk; key < typedAt.size(); ++key)
        ASSERT_LE(clock.now - typedAt[key], 20 * kSecond) << "key " << key << " still not on disk";
    }
  }
}

// A failed write keeps the change pending, its first time and all, also
// when keys came while it was written: once the disk works again, the next
// tick writes it, though the user types on and never pauses.
TEST_F(NoteSaverTest, AFailedWriteIsTriedAgainAndKeepsItsFirstChange) {
  Start("/n.md", "old");
  const CSafeFileWriter good = saver.Writer();
  std::atomic<bool> hold{false}, holding{false};
  saver.Writer().write = [&](const void*, size_t, FILE*) -> size_t {
    holding = true;
    while (hold) g_usleep(1000);
    errno = ENOSPC;
    return 0;
  };
  const gint64 first = clock.now;
  for (int i = 0; i < 10; ++i) {
    document.Type("a");
    clock.Advance(kSecond);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Tick()) << "ten seconds after the first change";
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("Error: Failed to save document /n.md: ", 0), 0u) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().first.find("No space left on device"), std::string::npos) << errors.back().first;
  EXPECT_FALSE(errors.back().second) << "a failed autosave refuses nothing";
  EXPECT_EQ(document.times.first, first);
  EXPECT_GT(document.times.last, 0);
  EXPECT_EQ(Disk("/n.md"), "old");
  EXPECT_FALSE(PathExists(File("/n.md.tmp")));
  EXPECT_TRUE(saved.empty());

  // The next try fails too, with a key typed while it is written.
  clock.Advance(kSecond);
  hold = true;
  holding = false;
  ::testing::internal::CaptureStdout();
  const bool due = saver.AutosaveTick(clock.now);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(due) << "the first change is still the old one";
  while (!holding) g_usleep(1000);
  document.Type("b");
  hold = false;
  ::testing::internal::CaptureStderr();
  saver.FinishWrite();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(document.times.first, first);

  // The disk comes back; the user types a key a second.
  saver.Writer() = good;
  for (int i = 0; i < 2; ++i) {
    clock.Advance(kSecond);
    document.Type("!");
  }
  EXPECT_TRUE(Tick());
  EXPECT_EQ(Disk("/n.md"), "oldaaaaaaaaaab!!");
  EXPECT_EQ(errors.back(), (std::pair<std::string, bool>("", false))) << "the failure is over";
}

// While the change cannot be saved, no switch leaves it behind: not
// another note, not the empty path, not a move of the note by the tree.
// A note that was only read can be left, though its disk fails.
TEST_F(NoteSaverTest, AFailureRefusesEverySwitchUntilASaveWorks) {
  Note("/other.md", "other");
  Start("/n.md", "old");
  const CSafeFileWriter good = saver.Writer();
  ::testing::internal::CaptureStderr();
  saver.Writer().rename = [](const char*, const char*) {
    errno = EROFS;
    return -1;
  };
  EXPECT_TRUE(saver.SaveForSwitch(true)) << "untouched: nothing to lose";
  FailWrites(saver.Writer());
  document.Type(" and new");
  for (const bool leaving : {true, false}) {
    errors.clear();
    EXPECT_FALSE(saver.SaveForSwitch(leaving)) << leaving;
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_FALSE(errors[0].second) << "the write's own failure";
    EXPECT_TRUE(errors[1].second) << "then the refused switch";
    EXPECT_NE(errors[1].first.find("No space left on device"), std::string::npos);
    EXPECT_EQ(saver.NotePath(), "/n.md");
    EXPECT_EQ(document.text, "old and new");
    EXPECT_GT(document.times.last, 0);
  }
  ::testing::internal::GetCapturedStderr();

  saver.Writer() = good;
  EXPECT_TRUE(saver.SaveForSwitch(true));
  EXPECT_EQ(Disk("/n.md"), "old and new");
  EXPECT_TRUE(saver.Open("/other.md"));
  EXPECT_EQ(document.text, "other");
  EXPECT_EQ(errors.back().first, "");
}

// Discarding is the user's explicit choice: the document takes the note
// as it is on disk, or, where it cannot be read, keeps no change to save.
TEST_F(NoteSaverTest, DiscardingTakesTheDiskVersionAndNothingIsSaved) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the note was deleted meanwhile" : "the note is there");
    Start("/n.md", "on disk");
    FailWrites(saver.Writer());
    document.Type(" lost on purpose");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(saver.SaveForSwitch(true));
    ::testing::internal::GetCapturedStderr();
    if (gone) {
      ASSERT_EQ(unlink(File("/n.md").c_str()), 0);
    }
    const int reloadsBefore = reloads;
    saver.Discard();
    EXPECT_EQ(document.text, gone ? "on disk lost on purpose" : "on disk");
    EXPECT_EQ(reloads - reloadsBefore, gone ? 0 : 1);
    EXPECT_EQ(document.times.last, 0);
    EXPECT_EQ(errors.back().first, "");
    EXPECT_EQ(saver.SaveError(), "");
    EXPECT_TRUE(saver.SaveForSwitch(true));
    EXPECT_EQ(PathExists(File("/n.md")), !gone) << "a deleted note is not made again";
    if (!gone) {
      EXPECT_EQ(Disk("/n.md"), "on disk");
    }
    saver.Writer() = CSafeFileWriter::System();
  }
}

// Discarding while a later edit is being written waits for that write:
// the document then shows what it left on disk, and nothing more is saved.
TEST_F(NoteSaverTest, DiscardingWaitsForTheWriteInProgress) {
  Start("/n.md", "on disk");
  std::atomic<bool> release{false}, renaming{false};
  saver.Writer().rename = [&, rename = saver.Writer().rename](const char* from, const char* to) {
    renaming = true;
    while (!release) g_usleep(1000);
    return rename(from, to);
  };
  document.Type(" written");
  clock.Advance(6 * kSecond);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(saver.AutosaveTick(clock.now));
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saver.Busy());
  while (!renaming) g_usleep(1000);
  document.Type(" typed meanwhile");
  std::thread releaser([&] {
    g_usleep(50000);
    release = true;
  });
  saver.Discard();
  releaser.join();
  EXPECT_FALSE(saver.Busy());
  EXPECT_EQ(document.text, "on disk written");
  EXPECT_EQ(Disk("/n.md"), "on disk written");
  clock.Advance(60 * kSecond);
  EXPECT_FALSE(Tick());
}

TEST_F(NoteSaverTest, ANoteThatIsNotUtf8IsReadOnlyAndNeverWritten) {
  const std::string bytes = "valid start \xff\xfe broken \xc3 end\n";
  Note("/bad.md", bytes);
  Note("/good.md", "good");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(saver.Open("/bad.md"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Error: /bad.md is not valid UTF-8"), std::string::npos) << said;
  EXPECT_TRUE(document.read_only);
  EXPECT_EQ(saver.ReadOnly(), CNoteSaver::EReadOnly::kNotUtf8);
  EXPECT_EQ(read_only.back(), CNoteSaver::EReadOnly::kNotUtf8);
  EXPECT_TRUE(g_utf8_validate(document.text.data(), gssize(document.text.size()), nullptr));
  EXPECT_EQ(document.text.rfind("valid start ", 0), 0u);

  // Unchanged, it saves as nothing to do; changed anyway (a fault past
  // every gate), it is neither written nor reported saved, nor left unasked.
  EXPECT_TRUE(saver.Save());
  document.Type("forced in");
  clock.Advance(6 * kSecond);
  ::testing::internal::CaptureStderr();
  Tick();
  EXPECT_FALSE(saver.Save());
  EXPECT_FALSE(saver.SaveForSwitch(true));
  const std::string failed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed.rfind("Error: Failed to save document /bad.md: it is shown read-only", 0), 0u) << failed;
  EXPECT_TRUE(errors.back().second);
  EXPECT_GT(document.times.last, 0);
  EXPECT_EQ(Disk("/bad.md"), bytes);

  // Made UTF-8 by another program, it is a note to edit again.
  ::testing::internal::CaptureStderr();
  saver.Discard();
  ::testing::internal::GetCapturedStderr();
  Note("/bad.md", "# Now UTF-8\n");
  saver.CheckDisk();
  EXPECT_EQ(document.text, "# Now UTF-8\n");
  EXPECT_FALSE(document.read_only);
  EXPECT_EQ(read_only.back(), CNoteSaver::EReadOnly::kWritable);
  EXPECT_TRUE(saver.Open("/good.md"));
  EXPECT_EQ(Disk("/bad.md"), "# Now UTF-8\n");
}

TEST_F(NoteSaverTest, AMissingNoteOpensNothing) {
  Start("/n.md", "text");
  EXPECT_FALSE(saver.Open("/missing.md"));
  EXPECT_EQ(saver.NotePath(), "");
  EXPECT_EQ(document.text, "text") << "the document is left to the caller";
  document.Type("placeholder");
  EXPECT_TRUE(saver.Save());
  EXPECT_EQ(document.times.last, 0) << "with no note: nothing written, the change cleared";
  EXPECT_EQ(Files(), std::vector<std::string>{"n.md"});
}

// Closing the window saves and asks only when the changes cannot be
// saved; the session's end saves once and asks nothing.
TEST_F(NoteSaverTest, ClosingAsksOnlyWhenChangesWouldBeLost) {
  Start("/n.md", "old");
  std::vector<std::string> asked;
  bool answer = false;
  saver.confirm_close = [&](const std::string& cause) {
    asked.push_back(cause);
    return answer;
  };
  const CSafeFileWriter good = saver.Writer();
  FailWrites(saver.Writer());
  document.Type(" unsaved");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(saver.Close());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("No space left on device"), std::string::npos) << asked[0];
  EXPECT_FALSE(saver.Ended());
  answer = true;
  EXPECT_TRUE(saver.Close());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(saver.Ended());
  EXPECT_EQ(Disk("/n.md"), "old");

  // Closed is closed: the session's end that follows writes nothing.
  saver.Writer() = good;
  saver.EndSession();
  EXPECT_EQ(Disk("/n.md"), "old");
}

TEST_F(NoteSaverTest, TheSessionsEndWaitsForTheWriteAndSavesTheRestOnce) {
  Start("/n.md", "start");
  std::atomic<int> renames{0};
  std::atomic<bool> release{false};
  saver.Writer().rename = [&, rename = saver.Writer().rename](const char* from, const char* to) {
    while (!release) g_usleep(1000);
    ++renames;
    return rename(from, to);
  };
  int asked = 0;
  saver.confirm_close = [&](const std::string&) { return bool(++asked); };
  document.Type(" one");
  clock.Advance(6 * kSecond);
  ::testing::internal::CaptureStdout();
  saver.AutosaveTick(clock.now);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saver.Busy());
  document.Type(" two");
  std::thread releaser([&] {
    g_usleep(50000);
    release = true;
  });
  saver.EndSession();
  releaser.join();
  EXPECT_EQ(Disk("/n.md"), "start one two");
  EXPECT_EQ(renames, 2);
  EXPECT_TRUE(saver.Ended());
  EXPECT_EQ(asked, 0);
  document.Type(" late");
  saver.EndSession();
  EXPECT_EQ(renames, 2) << "once";

  // Nobody is asked at the session's end, even when the note cannot be saved.
  CNoteSaver other(document, base.path(), clock);
  int otherAsked = 0;
  other.confirm_close = [&](const std::string&) { return bool(++otherAsked); };
  ASSERT_TRUE(other.Open("/n.md"));
  FailWrites(other.Writer());
  document.Type(" three");
  ::testing::internal::CaptureStderr();
  other.EndSession();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("Error: Failed to save document /n.md: ", 0), 0u) << said;
  EXPECT_EQ(otherAsked, 0);
  EXPECT_EQ(Disk("/n.md"), "start one two");
}

}  // namespace
