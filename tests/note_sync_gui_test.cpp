// The open note against other programs: a sync tool's change is never
// overwritten, a conflict keeps both texts, and saving keeps what the file
// had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <regex>

#include "note_sync_fixture.h"

namespace {

TEST_F(NoteSyncTest, ASyncToolsChangeOfAnUntouchedNoteIsReloadedInPlace) {
  Note("/n.md", "one\ntwo\nthree\nfour\n");
  Start(R"({"active_document": "/n.md"})");
  Buffer()->place_cursor(Buffer()->get_iter_at_line(2));
  SyncTool("/n.md", "ONE\nTWO\nTHREE\nFOUR\nFIVE\n");
  const ino_t synced = Inode("/n.md");
  // The file monitor reports it; nothing is pressed or saved.
  ASSERT_TRUE(RunUntil([&] { return Text() == "ONE\nTWO\nTHREE\nFOUR\nFIVE\n"; })) << Text();
  EXPECT_EQ(Buffer()->get_insert()->get_iter().get_line(), 2);
  EXPECT_EQ(Inode("/n.md"), synced);  // nothing written
  EXPECT_FALSE(window->ConflictBar().get_visible());
  EXPECT_FALSE(Buffer()->can_undo());

  // A reload is no edit: nothing is written, not even the same bytes,
  // which would only make the sync tool send the note back.
  EXPECT_FALSE(Autosave());
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(Inode("/n.md"), synced);

  // And the next save after an edit writes the synced text, not the old one.
  Buffer()->place_cursor(Buffer()->end());
  Type("SIX\n");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/n.md"), "ONE\nTWO\nTHREE\nFOUR\nFIVE\nSIX\n");
}

TEST_F(NoteSyncTest, WhenBothChangedTheEditorsTextGoesToAConflictCopy) {
  Note("/n.md", "base\n");
  Start(R"({"active_document": "/n.md"})");
  Buffer()->place_cursor(Buffer()->end());
  Type("typed here\n");
  ::testing::internal::CaptureStderr();
  SyncTool("/n.md", "from elsewhere\n");
  ASSERT_TRUE(RunUntil([&] { return window->ConflictBar().get_visible(); }));
  std::string errors = ::testing::internal::GetCapturedStderr();

  const std::string copy = window->ConflictCopyPath();
  EXPECT_TRUE(std::regex_match(copy, std::regex(R"(/n \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\)\.md)"))) << copy;
  EXPECT_EQ(Disk(copy), "base\ntyped here\n");
  EXPECT_EQ(Disk("/n.md"), "from elsewhere\n");
  EXPECT_EQ(Text(), "from elsewhere\n");
  EXPECT_NE(Label(window->ConflictBar()).find(copy), std::string::npos) << Label(window->ConflictBar());
  EXPECT_NE(errors.find("WARNING: /n.md was changed by another program"), std::string::npos) << errors;

  // The bar offers the copy, which the tree shows at once.
  EXPECT_TRUE(TreeRow(copy));
  window->ConflictBar().response(1);
  EXPECT_EQ(window->OpenNotePath(), copy);
  EXPECT_EQ(Text(), "base\ntyped here\n");
  EXPECT_FALSE(window->ConflictBar().get_visible());
  EXPECT_EQ(SelectedPath(), copy);
}

// In a folder the tree has read, the copy gets its row beside the note; a
// folder read later lists it once, like any other note.
TEST_F(NoteSyncTest, TheTreeListsAConflictCopyOnce) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "folder read" : "folder not read yet");
    window.reset();
    ASSERT_EQ(system(("rm -rf '" + tree.Notes("/w") + "' && mkdir '" + tree.Notes("/w") + "'").c_str()), 0);
    Note("/w/n.md", "base\n");
    Start(R"({"active_document": "/w/n.md"})");
    if (read) window->NavigationView().SelectPath("/w/n.md");
    Type("mine ");
    SyncTool("/w/n.md", "theirs\n");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Autosave());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(window->ConflictBar().get_visible());
    const std::string copy = window->ConflictCopyPath();
    EXPECT_EQ(bool(TreeRow(copy)), read);
    window->NavigationView().SelectPath(copy);
    EXPECT_EQ(SelectedPath(), copy);
    int rows = 0;
    auto children = TreeRow("/w")->children();
    for (auto it = children.begin(); it != children.end(); ++it) rows += window->NavigationView().RowPath(it) == copy;
    EXPECT_EQ(rows, 1);
  }
}

// A note whose name is near the file system's limit still gets its copy:
// the copy's name is shortened to fit, by whole characters.
TEST_F(NoteSyncTest, TheConflictCopyOfALongNameFits) {
  std::string name;
  for (int i = 0; i < 80; ++i) name += "\u65e5";  // 240 bytes
  const std::string note = "/" + name + ".md";
  Note(note, "base\n");
  Start(R"({"active_document": ")" + note + R"("})");
  ASSERT_EQ(window->OpenNotePath(), note);
  Type("mine ");
  SyncTool(note, "theirs\n");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Autosave());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window->SaveErrorBar().get_visible()) << errors;
  ASSERT_TRUE(window->ConflictBar().get_visible()) << errors;
  const std::string copy = window->ConflictCopyPath();
  EXPECT_LE(copy.size() - 1, 255u - 4) << "room for the writer's temporary name";
  EXPECT_TRUE(g_utf8_validate(copy.data(), gssize(copy.size()), nullptr)) << copy;
  EXPECT_EQ(copy.compare(0, 1 + 3 * 70, note, 0, 1 + 3 * 70), 0) << copy;
  EXPECT_EQ(Disk(copy), "mine base\n");
  EXPECT_EQ(Disk(note), "theirs\n");
  EXPECT_TRUE(TreeRow(copy));
}

// The check before every save finds the change even when no report of the
// monitor came first (the main loop does not run between).
TEST_F(NoteSyncTest, EverySaveComparesWithTheDiskFirst) {
  struct Case {
    const char* name;
    bool typed;
    std::function<void(CMainWindow&)> save;
  } cases[] = {
      {"autosave", true, [](CMainWindow& w) {
         ::testing::internal::CaptureStdout();
         w.AutosaveTick(g_get_monotonic_time() + 6000000);
         w.FinishSave();
         ::testing::internal::GetCapturedStdout();
       }},
      {"autosave, untouched", false, [](CMainWindow& w) {
         ::testing::internal::CaptureStdout();
         w.AutosaveTick(g_get_monotonic_time() + 6000000);
         w.FinishSave();
         ::testing::internal::GetCapturedStdout();
       }},
      {"opening another note", true, [](CMainWindow& w) { EXPECT_TRUE(w.OpenDocument("/other.md")); }},
      {"opening another note, untouched", false, [](CMainWindow& w) { EXPECT_TRUE(w.OpenDocument("/other.md")); }},
      {"save", true, [](CMainWindow& w) { EXPECT_TRUE(w.SaveDocument()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : Files()) unlink(tree.Notes("/" + f).c_str());
    Note("/n.md", "base\n");
    Note("/other.md", "other\n");
    Start(R"({"active_document": "/n.md"})");
    if (c.typed) Type("mine ");
    SyncTool("/n.md", "theirs\n");
    ::testing::internal::CaptureStderr();
    c.save(*window);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Disk("/n.md"), "theirs\n");
    std::vector<std::string> files = Files();
    if (c.typed) {
      ASSERT_EQ(files.size(), 3u);
      EXPECT_EQ(Disk("/" + files[0]), "mine base\n") << files[0];
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{"n.md", "other.md"}));
    }
    window->FinishSave();
    window.reset();
  }
}

TEST_F(NoteSyncTest, ANewNotesBaseInTheConfigurationWaitsForTheNextStart) {
  const std::string otherBase = dir / "other-base";
  ASSERT_EQ(mkdir(otherBase.c_str(), 0755), 0);
  WriteFileText(otherBase + "/n.md", "a different note");
  Note("/n.md", "mine");
  Note("/b.md", "b");
  Start(R"({"active_document": "/n.md"})");
  const std::string started = window->NotesBase();
  window->Config()["base_path"] = otherBase;  // as the confirmed preferences do
  Buffer()->place_cursor(Buffer()->end());
  Type(" edited");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/n.md"), "mine edited");
  EXPECT_EQ(ReadFileText(otherBase + "/n.md"), "a different note");
  EXPECT_TRUE(window->OpenDocument("/b.md"));
  EXPECT_EQ(Text(), "b");
  EXPECT_EQ(window->NotesBase(), started);
  EXPECT_EQ(window->NavigationView().BasePath(), started);
}

TEST_F(NoteSyncTest, SavingKeepsModeAttributesAndLinks) {
  const std::string outside = dir / "elsewhere";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  WriteFileText(outside + "/target.md", "linked");
  ASSERT_EQ(symlink("../elsewhere/target.md", tree.Notes("/link.md").c_str()), 0);
  Note("/private.md", "private");
  ASSERT_EQ(chmod(tree.Notes("/private.md").c_str(), 0600), 0);
  ASSERT_EQ(setxattr(tree.Notes("/private.md").c_str(), "user.qlorder", "5", 1, 0), 0);
  Start(R"({"active_document": "/link.md"})");
  Type("edit of the ");
  EXPECT_TRUE(Autosave());
  struct stat st;
  ASSERT_EQ(lstat(tree.Notes("/link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileText(outside + "/target.md"), "edit of the linked");

  // A sync tool replacing the link's target is seen through the link.
  WriteFileText(outside + "/.incoming", "synced target");
  ASSERT_EQ(rename((outside + "/.incoming").c_str(), (outside + "/target.md").c_str()), 0);
  ASSERT_TRUE(RunUntil([&] { return Text() == "synced target"; })) << Text();

  EXPECT_TRUE(window->OpenDocument("/private.md"));
  Type("more ");
  EXPECT_TRUE(Autosave());
  ASSERT_EQ(stat(tree.Notes("/private.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  char value[8] = {};
  EXPECT_EQ(getxattr(tree.Notes("/private.md").c_str(), "user.qlorder", value, sizeof value), 1);
  EXPECT_STREQ(value, "5");
  EXPECT_EQ(Disk("/private.md"), "more private");
}

}  // namespace
