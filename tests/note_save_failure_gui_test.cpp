// A failing disk under the open note: a failed save is shown and never
// thrown away, the note is not left until it saves, and discarding or
// closing without saving is the user's explicit choice.
#include <gtest/gtest.h>

#include <thread>

#include "note_sync_fixture.h"

namespace {

// FailWrites makes writes fail with the no-space error the bar later shows. Stderr is captured to
// keep the error logs out of the test output.
TEST_F(NoteSyncTest, AFailedSaveIsShownAndTheNoteIsNotLeftUntilItSaves) {
  Note("/n.md", "old");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  // A copy of the working writer is kept so the disk can be made to recover later.
  const CSafeFileWriter good = window->NoteWriter();
  FailWrites(window->NoteWriter());
  Buffer()->place_cursor(Buffer()->end());
  Type(" and new");

  ::testing::internal::CaptureStderr();
  // Autosave reports that it ran. The failure appears in the bar, which names the note and the
  // system's error text.
  EXPECT_TRUE(Autosave());
  EXPECT_TRUE(window->SaveErrorBar().get_visible());
  const std::string shown = Label(window->SaveErrorBar());
  EXPECT_NE(shown.find("/n.md"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;

  // Another note, a link, the empty path before a delete: all refused.
  for (const char* other : {"/other.md", ""}) {
    // While the save keeps failing, opening another note or the empty path is refused, and the
    // unsaved text and the bar both stay.
    EXPECT_FALSE(window->OpenDocument(other)) << other;
    EXPECT_EQ(window->OpenNotePath(), "/n.md");
    EXPECT_EQ(Text(), "old and new");
    EXPECT_TRUE(window->SaveErrorBar().get_visible());
  }
  // Following a link leaves the open note in place too.
  window->OnLinkActivated("/other.md");
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
  ::testing::internal::GetCapturedStderr();

  // The bar stays until a save works.
  window->NoteWriter() = good;
  // Response 1 retries with the restored writer; the bar hides only because that save works.
  window->SaveErrorBar().response(1);  // "Try Again"
  EXPECT_FALSE(window->SaveErrorBar().get_visible());
  EXPECT_EQ(Disk("/n.md"), "old and new");
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  EXPECT_EQ(Text(), "other");
}

// The delete is confirmed with OK, yet the file stays and the note stays open with its unsaved
// text.
TEST_F(NoteSyncTest, TheTreeDeletesNothingWhileTheOpenNoteCannotBeSaved) {
  Note("/n.md", "old");
  Start(R"({"active_document": "/n.md"})");
  FailWrites(window->NoteWriter());
  Type("unsaved ");
  window->NavigationView().SelectPath("/n.md");
  AnswerDialogs(Gtk::RESPONSE_OK);
  ::testing::internal::CaptureStderr();
  window->NavigationView().OnDelete();
  ::testing::internal::GetCapturedStderr();
  answer.disconnect();
  EXPECT_EQ(asked, "Delete note n?");
  EXPECT_TRUE(PathExists(tree.Notes("/n.md")));
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
  EXPECT_EQ(Text(), "unsaved old");
}

TEST_F(NoteSyncTest, ANoteThatWasOnlyReadCanBeLeftWhenItCannotBeWritten) {
  Note("/n.md", "read only here");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  // Only the final rename fails, with EROFS. Nothing was typed, so switching needs no write and
  // succeeds, and the file is left unchanged.
  window->NoteWriter().rename = [](const char*, const char*) {
    errno = EROFS;
    return -1;
  };
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Text(), "other");
  EXPECT_EQ(Disk("/n.md"), "read only here");
}

TEST_F(NoteSyncTest, DiscardingIsTheUsersExplicitChoice) {
  Note("/n.md", "on disk");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  FailWrites(window->NoteWriter());
  Type("lost on purpose ");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(window->OpenDocument("/other.md"));
  // Response 2 discards: the document reloads what is on disk and the bar goes, after which
  // switching works and the file is unchanged.
  window->SaveErrorBar().response(2);  // "Discard Changes"
  EXPECT_EQ(Text(), "on disk");
  EXPECT_FALSE(window->SaveErrorBar().get_visible());
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Disk("/n.md"), "on disk");
}

// Discarding while a later edit is being written waits for that write: the
// editor then shows what it left on disk, and nothing more is saved.
TEST_F(NoteSyncTest, DiscardingWaitsForTheWriteInProgress) {
  // working_writes sets how many writes on the slow disk succeed. With none, the write in flight
  // fails, the disk keeps the old text, and that text is what the editor shows.
  const struct {
    const char* name;
    int working_writes;
    const char* shown;
  } cases[] = {
      {"the write works", 1, "lost again on disk"},
      {"the write fails", 0, "on disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    slow.release = false;
    slow.writes = 0;
    Note("/n.md", "on disk");
    Start(R"({"active_document": "/n.md"})");
    const CSafeFileWriter good = window->NoteWriter();
    FailWrites(window->NoteWriter());
    ::testing::internal::CaptureStderr();
    Type("lost ");
    EXPECT_TRUE(Autosave());
    ASSERT_TRUE(window->SaveErrorBar().get_visible());
    window->NoteWriter() = good;
    UseSlowDisk();
    slow.working_writes = c.working_writes;
    TypeAndTick("again ");
    ASSERT_TRUE(window->SaveInProgress());
    // ReleaseSoon frees the held write from another thread, so the discard below waits for that
    // write and sees how it ended.
    std::thread releaser = ReleaseSoon();
    window->SaveErrorBar().response(2);  // "Discard Changes"
    releaser.join();
    ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(), c.shown);
    EXPECT_EQ(Disk("/n.md"), c.shown);
    EXPECT_FALSE(window->SaveErrorBar().get_visible());
    // After the discard nothing is unsaved, so another autosave writes nothing.
    EXPECT_FALSE(Autosave());
    EXPECT_EQ(Disk("/n.md"), c.shown);
  }
}

TEST_F(NoteSyncTest, ClosingWithUnsavedChangesAsksAndCancelIsTheDefault) {
  Note("/n.md", "old");
  Start(R"({"active_document": "/n.md"})");
  const CSafeFileWriter good = window->NoteWriter();
  FailWrites(window->NoteWriter());
  Type("unsaved ");
  ::testing::internal::CaptureStderr();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  // CloseRefused is true when the window stayed open. Cancel keeps it open, and the dialog names
  // the note and the error.
  EXPECT_TRUE(CloseRefused());
  answer.disconnect();
  EXPECT_EQ(asked, "Close without saving?");
  EXPECT_TRUE(cancel_is_default);
  EXPECT_NE(secondary.find("/n.md"), std::string::npos) << secondary;
  EXPECT_NE(secondary.find("No space left on device"), std::string::npos) << secondary;
  EXPECT_EQ(Text(), "unsaved old");

  // Choosing Close leaves without writing, so the disk still holds the old text.
  AnswerDialogs(Gtk::RESPONSE_CLOSE);
  EXPECT_FALSE(CloseRefused());
  answer.disconnect();
  EXPECT_EQ(Disk("/n.md"), "old");

  // Once the save works, closing asks nothing and writes the note.
  window->NoteWriter() = good;
  asked.clear();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  // With the writer restored, closing saves first, so no dialog appears even though cancel would
  // be the answer.
  EXPECT_FALSE(CloseRefused());
  answer.disconnect();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked, "");
  EXPECT_EQ(Disk("/n.md"), "unsaved old");
}

}  // namespace
