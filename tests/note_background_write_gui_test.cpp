// Writes run off the main loop, one at a time, and switching notes,
// closing or the tree's moves wait for the write in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "note_sync_fixture.h"

namespace {

// The write runs while the main loop goes on; a later save waits for it,
// and what is typed meanwhile is kept for the next one.
TEST_F(NoteSyncTest, WritesRunOffTheMainLoopOneAtATime) {
  Note("/n.md", "start");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  std::atomic<int> writing{0}, most{0}, writes{0};
  std::atomic<bool> release{false};
  auto write = window->NoteWriter().write;
  window->NoteWriter().write = [&, write](const void* data, size_t size, FILE* file) {
    int now = ++writing;
    most = std::max(most.load(), now);
    while (!release) g_usleep(1000);
    size_t done = write(data, size, file);
    --writing;
    ++writes;
    return done;
  };
  Buffer()->place_cursor(Buffer()->end());
  Type(" one");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(window->AutosaveTick(g_get_monotonic_time() + 6000000));
  EXPECT_TRUE(window->SaveInProgress());
  // The main loop runs, and the user types, while the write waits.
  int turns = 0;
  Glib::signal_idle().connect_once([&] { ++turns; });
  RunFor(50);
  EXPECT_EQ(turns, 1);
  Type(" two");
  EXPECT_TRUE(window->AutosaveTick(g_get_monotonic_time() + 6000000));  // waits for the first
  EXPECT_TRUE(window->SaveInProgress());
  release = true;
  ASSERT_TRUE(RunUntil([&] { return writes >= 2 && !window->SaveInProgress(); }));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two");

  // Switching notes finishes a write in flight before it decides.
  release = false;
  Type(" three");
  ::testing::internal::CaptureStdout();
  window->AutosaveTick(g_get_monotonic_time() + 6000000);
  ::testing::internal::GetCapturedStdout();
  Type(" four");
  std::thread releaser([&] {
    g_usleep(100000);
    release = true;
  });
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  releaser.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two three four");
  EXPECT_FALSE(window->SaveInProgress());
}

// A write that ends while the note is left asked for another save: the
// switch writes the rest itself, alone, and the late write's result is
// never taken for the next note's.
TEST_F(NoteSyncTest, LeavingDuringAWriteWritesOnceForTheRightNote) {
  Note("/n.md", "start");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  UseSlowDisk();
  Buffer()->place_cursor(Buffer()->end());
  TypeAndTick(" one");
  TypeAndTick(" two");  // while " one" is written: saved once that is done
  ASSERT_TRUE(window->SaveInProgress());
  std::thread releaser = ReleaseSoon();
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  releaser.join();
  ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
  EXPECT_EQ(slow.most_open, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two");
  EXPECT_EQ(Text(), "other");

  // other.md is known as it was read: its own save finds no conflict.
  Type("edited ");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/other.md"), "edited other");
  EXPECT_EQ(Files(), (std::vector<std::string>{"n.md", "other.md"}));
  EXPECT_FALSE(window->ConflictBar().get_visible());
}

// The same at close, when the last edit's write fails: closing asks.
TEST_F(NoteSyncTest, ClosingDuringAWriteAsksWhenTheLastEditCannotBeSaved) {
  Note("/n.md", "start");
  Start(R"({"active_document": "/n.md"})");
  UseSlowDisk();
  slow.working_writes = 1;
  Buffer()->place_cursor(Buffer()->end());
  TypeAndTick(" one");
  TypeAndTick(" two");
  ASSERT_TRUE(window->SaveInProgress());
  std::thread releaser = ReleaseSoon();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(CloseRefused());
  ::testing::internal::GetCapturedStderr();
  releaser.join();
  answer.disconnect();
  EXPECT_EQ(asked, "Close without saving?");
  EXPECT_EQ(Text(), "start one two");
  EXPECT_EQ(Disk("/n.md"), "start one");
  EXPECT_TRUE(window->SaveErrorBar().get_visible());
}

// The tree renames, moves or deletes the open note, or a folder above it,
// while its write waits between the check of the note and the rename: the
// write ends first, so the old name never comes back with the newest text.
TEST_F(NoteSyncTest, TheTreeMovesTheOpenNoteOnlyAfterItsWrite) {
  const struct {
    const char* name;
    std::function<void(CNavigationView&)> act;
    const char* now;  // where the note is then; empty when deleted
  } cases[] = {
      {"note renamed",
       [this](CNavigationView& nav) {
         nav.OnNameEdited(nav.Store()->get_path(TreeRow("/w/n.md")).to_string(), "m");
       },
       "/w/m.md"},
      {"folder renamed",
       [this](CNavigationView& nav) {
         nav.OnNameEdited(nav.Store()->get_path(TreeRow("/w")).to_string(), "v");
       },
       "/v/n.md"},
      {"note dropped into another folder",
       [this](CNavigationView& nav) {
         Gtk::TreeModel::Path into = nav.Store()->get_path(TreeRow("/dest"));
         into.push_back(0);
         ::testing::internal::CaptureStdout();
         EXPECT_TRUE(nav.MoveRow(nav.Store()->get_path(TreeRow("/w/n.md")), into));
         ::testing::internal::GetCapturedStdout();
       },
       "/dest/n.md"},
      {"note deleted", [this](CNavigationView& nav) { EXPECT_TRUE(nav.DeleteRow(TreeRow("/w/n.md"))); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    slow.release = slow.renaming = false;
    ASSERT_EQ(system(("rm -rf '" + tree.Notes("/w") + "' '" + tree.Notes("/v") + "' '" + tree.Notes("/dest") +
                      "' && mkdir '" + tree.Notes("/w") + "' '" + tree.Notes("/dest") + "'")
                         .c_str()),
              0);
    Note("/w/n.md", "start");
    Start(R"({"active_document": "/w/n.md"})");
    window->NavigationView().SelectPath("/w/n.md");
    UseSlowDisk();
    Buffer()->place_cursor(Buffer()->end());
    TypeAndTick(" typed");
    ASSERT_TRUE(window->SaveInProgress());
    while (!slow.renaming) g_usleep(1000);
    std::thread releaser = ReleaseSoon();
    ::testing::internal::CaptureStderr();
    c.act(window->NavigationView());
    releaser.join();
    ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(PathExists(tree.Notes("/w/n.md")));
    EXPECT_FALSE(window->SaveErrorBar().get_visible()) << errors;
    if (*c.now) {
      EXPECT_EQ(Disk(c.now), "start typed");
      EXPECT_EQ(window->OpenNotePath(), c.now);
      EXPECT_FALSE(PathExists(tree.Notes(c.now) + ".tmp"));
    }
  }
}

}  // namespace
