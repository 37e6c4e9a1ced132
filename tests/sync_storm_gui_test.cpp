// Another program keeps changing the open note while the user writes: a
// new file with the same bytes is no change, the user's keys all end up in
// the note or in one conflict copy, the note's version waits until the
// user pauses, and "Keep mine" and "Take theirs" lose nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "note_window_fixture.h"

namespace {

class SyncStormTest : public NoteWindowTest {
protected:
  void Start(const std::string& note) {
    StartWindow(R"({"active_document": ")" + note + R"("})");
    window->Notebook().grab_focus();
    Buffer()->place_cursor(Buffer()->end());
  }
  void Type(const std::string& text) { TypeKeys(*window, text); }
  // What a sync tool does: a whole new file renamed over the note.
  void Replace(const std::string& path, const std::string& bytes) {
    WriteFileText(tree.Notes("/.incoming"), bytes);
    ASSERT_EQ(rename(tree.Notes("/.incoming").c_str(), tree.Notes(path).c_str()), 0);
  }
  void Append(const std::string& path, const std::string& bytes) {
    int fd = open(tree.Notes(path).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  }
  std::string CopyPath() {
    for (const std::string& f : Files())
      if (f != "n.md") return "/" + f;
    return "";
  }
  // An autosave tick as if the first unsaved change were 11 s old: every
  // tick writes what is pending.
  void Tick() {
    ::testing::internal::CaptureStdout();
    window->AutosaveTick(g_get_monotonic_time() + 11 * G_USEC_PER_SEC);
    ::testing::internal::GetCapturedStdout();
  }
  int TreeRows(const std::string& notePath) {
    CNavigationView& nav = window->NavigationView();
    int rows = 0;
    auto children = nav.Store()->children();
    for (auto it = children.begin(); it != children.end(); ++it) rows += nav.RowPath(it) == notePath;
    return rows;
  }
  // The labels of the bar's visible buttons, sorted; "close" for its close
  // button.
  static std::vector<std::string> Buttons(Gtk::InfoBar& bar) {
    std::vector<std::string> labels;
    for (Gtk::Widget* child : dynamic_cast<Gtk::Container*>(bar.get_action_area())->get_children())
      if (auto* button = dynamic_cast<Gtk::Button*>(child))
        if (button->get_visible()) labels.push_back(button->get_label().empty() ? "close" : button->get_label());
    std::sort(labels.begin(), labels.end());
    return labels;
  }
};

// `touch`, a checkout or a sync tool writing the same bytes gives the note
// a new identity and nothing else: the unsaved edit stays in the window
// and reaches the note, with no conflict copy. A version holding exactly
// the editor's text is no conflict either.
TEST_F(SyncStormTest, AFileWithTheSameBytesIsNoConflict) {
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"touched",
       [this] {
         struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 5}};
         ASSERT_EQ(utimensat(AT_FDCWD, tree.Notes("/n.md").c_str(), times, 0), 0);
       }},
      {"the same bytes renamed over", [this] { Replace("/n.md", "base\n"); }},
      {"the same bytes written in place", [this] { Note("/n.md", "base\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    for (const std::string& f : Files()) unlink(tree.Notes("/" + f).c_str());
    Note("/n.md", "base\n");
    Start("/n.md");
    Type("mine ");
    c.change();
    ::testing::internal::CaptureStderr();
    window->CheckNoteOnDisk();  // as the file monitor's report does
    RunFor(400);
    EXPECT_EQ(Text(), "base\nmine ");
    EXPECT_EQ(Disk("/n.md"), "base\n") << "nothing is saved early";
    Tick();
    window->FinishSave();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Disk("/n.md"), "base\nmine ");
    EXPECT_EQ(Files(), std::vector<std::string>{"n.md"});
    EXPECT_FALSE(window->ConflictBar().get_visible());
    EXPECT_EQ(errors.find("changed by another program"), std::string::npos) << errors;
  }

  // Another program writes what the editor shows (the same edit made on
  // another machine): taken as synced, nothing written over it.
  Type("and more");
  Replace("/n.md", "base\nmine and more");
  const ino_t theirs = Inode("/n.md");
  window->CheckNoteOnDisk();
  Tick();
  window->FinishSave();
  EXPECT_EQ(Inode("/n.md"), theirs);
  EXPECT_EQ(Files(), std::vector<std::string>{"n.md"});
  EXPECT_FALSE(window->ConflictBar().get_visible());
  EXPECT_EQ(window->Notebook().Document().ChangeTimes().last, 0);
}

// Replaced or appended to every 300 ms while the user types a key every
// 60 ms: the window keeps the user's text, one copy holds it and is
// updated in place, the tree lists it once; when the user pauses, the copy
// takes the last keys and the window shows the note's newest version.
TEST_F(SyncStormTest, TypingThroughAStormKeepsEveryKeyInOneCopy) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending writer" : "replacing writer");
    window.reset();
    for (const std::string& f : Files()) unlink(tree.Notes("/" + f).c_str());
    Note("/n.md", "base\n");
    Start("/n.md");
    std::string theirs = "base\n";
    int version = 0;
    auto storm = Glib::signal_timeout().connect(
        [&] {
          ++version;
          if (append) {
            const std::string line = "log " + std::to_string(version) + "\n";
            Append("/n.md", line);
            theirs += line;
          } else {
            theirs = "theirs " + std::to_string(version) + "\n";
            Replace("/n.md", theirs);
          }
          return true;
        },
        300);
    auto ticks = Glib::signal_timeout().connect(
        [&] {
          Tick();
          return true;
        },
        700);
    const std::string words = "the quick brown fox jumps over the lazy dog and keeps on running ";
    std::string typed;
    ::testing::internal::CaptureStderr();
    for (char c : words) {
      Type(std::string(1, c));
      typed += c;
      RunFor(60);
      // Never reloaded under the typing user.
      ASSERT_EQ(Text(), "base\n" + typed);
    }
    EXPECT_TRUE(window->ReloadWaiting());
    EXPECT_GT(window->ExternalChanges(), 5);
    const std::string copy = CopyPath();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_EQ(TreeRows(copy), 1);
    EXPECT_NE(Label(window->ConflictBar()).find(copy), std::string::npos) << Label(window->ConflictBar());
    EXPECT_NE(Label(window->ConflictBar()).find(std::to_string(window->ExternalChanges()) + " changes arrived"),
              std::string::npos)
        << Label(window->ConflictBar());
    EXPECT_EQ(Buttons(window->ConflictBar()),
              (std::vector<std::string>{"_Keep mine", "_Open Conflict Copy", "_Take theirs", "close"}));

    // The user pauses, the storm goes on a little and stops.
    ticks.disconnect();
    RunFor(1000);
    storm.disconnect();
    ASSERT_TRUE(RunUntil([&] { return !window->ReloadWaiting() && Text() == theirs; }, 6000)) << Text();
    RunFor(500);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(), theirs);
    EXPECT_EQ(Disk("/n.md"), theirs);
    EXPECT_EQ(Disk(copy), "base\n" + typed);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_EQ(TreeRows(copy), 1);
    // One warning for the run, not one per save.
    size_t warnings = 0;
    for (size_t at = errors.find("changed by another program"); at != std::string::npos;
         at = errors.find("changed by another program", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, 1u) << errors;

    // Another note: the bar still says where the user's version is, and
    // offers no choice about a note no longer open.
    Note("/other.md", "other\n");
    EXPECT_TRUE(window->OpenDocument("/other.md"));
    EXPECT_TRUE(window->ConflictBar().get_visible());
    EXPECT_EQ(Buttons(window->ConflictBar()), (std::vector<std::string>{"_Open Conflict Copy", "close"}));
    EXPECT_NE(Label(window->ConflictBar()).find(copy), std::string::npos) << Label(window->ConflictBar());
    // Its close button, among the choices, closes it.
    for (Gtk::Widget* child : dynamic_cast<Gtk::Container*>(window->ConflictBar().get_action_area())->get_children())
      if (auto* button = dynamic_cast<Gtk::Button*>(child); button && button->get_label().empty()) button->clicked();
    EXPECT_FALSE(window->ConflictBar().get_visible());
  }
}

// While nothing is typed, every version is simply shown: no copy.
TEST_F(SyncStormTest, AStormWithoutTypingMakesNoCopyAndShowsTheNewest) {
  Note("/n.md", "base\n");
  Start("/n.md");
  std::string theirs;
  for (int i = 1; i <= 12; ++i) {
    theirs = "theirs " + std::to_string(i) + "\n";
    Replace("/n.md", theirs);
    RunFor(250);
    Tick();
  }
  ASSERT_TRUE(RunUntil([&] { return Text() == theirs; }));
  window->FinishSave();
  EXPECT_EQ(Files(), std::vector<std::string>{"n.md"});
  EXPECT_EQ(Disk("/n.md"), theirs);
  EXPECT_FALSE(window->ConflictBar().get_visible());
}

// "Keep mine" puts the user's version over the note and the other program's
// into the copy; "Take theirs" shows the note's version and leaves the
// user's in the copy, with the keys typed since the copy was last written.
// Both, while the window still shows the user's version and after it
// showed the other one.
TEST_F(SyncStormTest, KeepMineAndTakeTheirsLoseNothing) {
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
    window.reset();
    for (const std::string& f : Files()) unlink(tree.Notes("/" + f).c_str());
    Note("/n.md", "base\n");
    Start("/n.md");
    ::testing::internal::CaptureStderr();
    Type("mine");
    Replace("/n.md", "theirs 1\n");
    window->CheckNoteOnDisk();
    window->FinishSave();
    RunUntilIdle();
    const std::string copy = CopyPath();
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(window->ReloadWaiting());
    Type(" and more");  // after the copy was written
    Replace("/n.md", "theirs 2\n");
    window->CheckNoteOnDisk();
    RunUntilIdle();
    EXPECT_EQ(window->ExternalChanges(), 2);
    std::string mine = "base\nmine and more";
    if (c.paused) {
      ASSERT_TRUE(RunUntil([&] { return !window->ReloadWaiting(); }, 6000));
      EXPECT_EQ(Text(), "theirs 2\n");
      EXPECT_EQ(Disk(copy), mine);
    }
    window->ConflictBar().response(c.keep ? 3 : 4);
    ::testing::internal::GetCapturedStderr();
    if (c.keep) {
      EXPECT_EQ(Disk("/n.md"), mine);
      EXPECT_EQ(Disk(copy), "theirs 2\n");
      EXPECT_EQ(Text(), mine);
    } else {
      EXPECT_EQ(Disk("/n.md"), "theirs 2\n");
      EXPECT_EQ(Disk(copy), mine);
      EXPECT_EQ(Text(), "theirs 2\n");
    }
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_FALSE(window->ConflictBar().get_visible());
    EXPECT_FALSE(window->ReloadWaiting());

    // The note is in step again: the next edit is saved to it.
    Buffer()->place_cursor(Buffer()->end());
    Type("!");
    Tick();
    window->FinishSave();
    EXPECT_EQ(Disk("/n.md"), (c.keep ? mine : std::string("theirs 2\n")) + "!");
    EXPECT_EQ(Files().size(), 2u);
  }
}

// A key typed while the copy is being written keeps its place in the
// user's version: the window is not reloaded under it, and the copy takes
// it before the note's version is shown.
TEST_F(SyncStormTest, AKeyTypedWhileTheCopyIsWrittenIsKept) {
  Note("/n.md", "base\n");
  Start("/n.md");
  std::atomic<bool> release{false}, renaming{false};
  CSafeFileWriter& writer = window->NoteWriter();
  writer.rename_new = [&, renameNew = writer.rename_new](const char* from, const char* to) {
    renaming = true;
    while (!release) g_usleep(1000);
    return renameNew(from, to);
  };
  ::testing::internal::CaptureStderr();
  Type("mine");
  Replace("/n.md", "theirs\n");
  window->CheckNoteOnDisk();
  ASSERT_TRUE(window->SaveInProgress());
  while (!renaming) g_usleep(1000);
  Type("X");
  release = true;
  ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
  EXPECT_EQ(Text(), "base\nmineX");
  ASSERT_TRUE(RunUntil([&] { return Text() == "theirs\n"; }, 6000)) << Text();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Disk(CopyPath()), "base\nmineX");
  EXPECT_EQ(Files().size(), 2u);
}

}  // namespace
