// Changing the notes base from the tree: creating and renaming by editing
// the name cell, deleting after confirmation, and the open note saved
// before its path changes.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "navigation_edit_fixture.h"

TEST_F(NavigationEdit, NewEntryRowCreatesNotesAndFolders) {
  Start();
  Gtk::Entry entry;
  entry.set_text("+");
  nav->OnEditingStarted(&entry, "0");
  EXPECT_EQ(entry.get_text(), "");

  Edit("/+", "Ideas");
  EXPECT_TRUE(PathExists(File("/Ideas.md")));
  EXPECT_EQ(Level(), "Ideas,+");
  EXPECT_EQ(CursorPath(), "/Ideas.md");

  Edit("/+", "Work/");
  EXPECT_TRUE(Glib::file_test(File("/Work"), Glib::FILE_TEST_IS_DIR));
  EXPECT_EQ(Level(), "Ideas,Work,+");
  EXPECT_EQ(Type("/Work"), ROW_FOLDER);
  EXPECT_TRUE(Expanded("/Work"));
  EXPECT_EQ(Level("/Work"), "+");
  EXPECT_EQ(CursorPath(), "/Work");
  if (XattrsSupported()) {
    EXPECT_EQ(GetXattr("/Work", "qlexpand"), std::optional<std::string>("1"));
  }

  Edit("/Work/+", "Inner");
  EXPECT_TRUE(PathExists(File("/Work/Inner.md")));
  EXPECT_EQ(Level("/Work"), "Inner,+");

  // A typed ".md" is the extension, not a second one that would hide the
  // note at the next start.
  Edit("/+", "Plan.md");
  EXPECT_TRUE(PathExists(File("/Plan.md")));
  EXPECT_FALSE(PathExists(File("/Plan.md.md")));
  EXPECT_EQ(Level(), "Ideas,Plan,Work,+");
  EXPECT_EQ(CursorPath(), "/Plan.md");

  // Empty names, names with "/" and a note that exists already change nothing.
  for (const char* text : {"", "/", "a/b", "a/b/", "Ideas", "Ideas.md"}) Edit("/+", text);
  EXPECT_EQ(Level(), "Ideas,Plan,Work,+");
  EXPECT_FALSE(PathExists(File("/a")));
  EXPECT_FALSE(PathExists(File("/.md")));

  Start();  // what is listed at the next start
  EXPECT_EQ(Level(), "Ideas,Plan,Work,+");
}

TEST_F(NavigationEdit, RenameMovesTheFileAndItsSubtree) {
  MakeNote("/a.md", "A");
  MakeNote("/b.md", "B");
  MakeFolder("/w");
  MakeNote("/w/n.md", "N");
  Start();
  view->expand_row(PathOf("/w"), false);

  Edit("/a.md", "c");
  EXPECT_FALSE(PathExists(File("/a.md")));
  EXPECT_EQ(ReadFileText(File("/c.md")), "A");
  EXPECT_EQ(Level(), "b,c,w,+");

  // Renaming onto an existing note would overwrite it: refused.
  Edit("/c.md", "b");
  EXPECT_EQ(ReadFileText(File("/b.md")), "B");
  EXPECT_EQ(ReadFileText(File("/c.md")), "A");
  EXPECT_EQ(Level(), "b,c,w,+");

  Edit("/w", "v");
  EXPECT_EQ(ReadFileText(File("/v/n.md")), "N");
  EXPECT_EQ(Level(), "b,c,v,+");
  ASSERT_TRUE(Row("/v/n.md"));
  Edit("/v/+", "m");  // the "+" row follows its folder
  EXPECT_TRUE(PathExists(File("/v/m.md")));

  // A typed ".md" is the note's extension; a folder's name keeps it.
  Edit("/c.md", "d.md");
  EXPECT_EQ(ReadFileText(File("/d.md")), "A");
  EXPECT_FALSE(PathExists(File("/d.md.md")));
  Edit("/d.md", "d.md");  // its own name: nothing to do
  EXPECT_EQ(ReadFileText(File("/d.md")), "A");
  Edit("/v", "v.md");
  EXPECT_EQ(ReadFileText(File("/v.md/n.md")), "N");
  Start();
  EXPECT_EQ(Level(), "b,d,v.md,+");
}

TEST_F(NavigationEdit, DeleteAsksFirstAndFillsTheTrash) {
  MakeNote("/a.md", "A");
  MakeNote("/b.md", "B");
  MakeFolder("/f");
  MakeNote("/f/inner.md", "I");
  FakeTreeHost host;
  host.open = host.current = "/b.md";
  Start(&host);
  const struct {
    const char* row;
    int response;
    const char *asked, *secondary;
    bool warning, deleted;
    const char* level;
  } cases[] = {
      {"/a.md", Gtk::RESPONSE_CANCEL, "Delete note a?", "The note goes to the trash, from where it can be restored.",
       false, false, "a,b,f,+"},
      {"/a.md", Gtk::RESPONSE_DELETE_EVENT, "Delete note a?",
       "The note goes to the trash, from where it can be restored.", false, false, "a,b,f,+"},
      {"/a.md", Gtk::RESPONSE_OK, "Delete note a?", "The note goes to the trash, from where it can be restored.", false,
       true, "b,f,+"},
      {"/f", Gtk::RESPONSE_OK, "Delete FOLDER f?",
       "The folder and every note in it go to the trash, from where they can be restored.", true, true, "b,+"},
      {"/+", Gtk::RESPONSE_OK, "", "", false, false, "b,+"},  // no dialog for the "+" row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    asked.clear();
    secondary.clear();
    warning = false;
    host.opened.clear();
    view->get_selection()->select(Row(c.row));
    AnswerDialogs(c.response);
    nav->OnDelete();
    answer.disconnect();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(secondary, c.secondary);
    EXPECT_EQ(warning, c.warning);
    if (std::string(c.row) != "/+") {
      EXPECT_EQ(PathExists(File(c.row)), !c.deleted);
      EXPECT_EQ(Trashed(c.row).empty(), !c.deleted);
    }
    // The open note is closed before anything goes, even an unrelated one.
    EXPECT_EQ(host.opened, c.deleted ? std::vector<std::string>{""} : std::vector<std::string>{});
    EXPECT_EQ(Level(), c.level);
  }
  EXPECT_EQ(ReadFileText(Trashed("/a.md")), "A");
  EXPECT_EQ(ReadFileText(Trashed("/f") + "/inner.md"), "I");
}

// While the open note cannot be saved it stays open, and then nothing may go.
TEST_F(NavigationEdit, NothingIsDeletedWhileTheOpenNoteStaysOpen) {
  MakeNote("/a.md", "A");
  FakeTreeHost host;
  host.open = host.current = "/a.md";
  host.refuse = true;
  Start(&host);
  view->get_selection()->select(Row("/a.md"));
  AnswerDialogs(Gtk::RESPONSE_OK);
  nav->OnDelete();
  answer.disconnect();
  EXPECT_EQ(asked, "Delete note a?");
  EXPECT_EQ(host.opened, std::vector<std::string>{""});
  EXPECT_EQ(ReadFileText(File("/a.md")), "A");
  EXPECT_EQ(Trashed("/a.md"), "");
  EXPECT_EQ(Level(), "a,+");
}

// The host saves the open note before it or a folder above it is renamed,
// moved or deleted; while its edit cannot be saved, that path stays put.
TEST_F(NavigationEdit, TheOpenNoteIsSavedBeforeItsPathChanges) {
  const struct {
    const char* name;
    bool refuse;
    std::function<void()> act;
    const char *before, *after;
    int saves;
    const char* open;
  } cases[] = {
      {"note renamed", false, [this] { Edit("/w/n.md", "m"); }, "/w/n.md", "/w/m.md", 1, "/w/m.md"},
      {"note renamed, edit not saved", true, [this] { Edit("/w/n.md", "m"); }, "/w/n.md", "/w/n.md", 1, "/w/n.md"},
      {"folder renamed, edit not saved", true, [this] { Edit("/w", "v"); }, "/w", "/w", 1, "/w/n.md"},
      {"note dropped, edit not saved", true,
       [this] {
         Gtk::TreeModel::Path into = PathOf("/dest");
         into.push_back(0);
         testing::internal::CaptureStdout();
         EXPECT_FALSE(nav->MoveRow(PathOf("/w/n.md"), into));
         testing::internal::GetCapturedStdout();
       },
       "/w/n.md", "/w/n.md", 1, "/w/n.md"},
      {"note deleted, edit not saved", true, [this] { EXPECT_FALSE(nav->DeleteRow(Row("/w/n.md"))); }, "/w/n.md",
       "/w/n.md", 1, "/w/n.md"},
      {"another note renamed", true, [this] { Edit("/w/o.md", "p"); }, "/w/o.md", "/w/p.md", 0, "/w/n.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    ASSERT_EQ(system(("rm -rf '" + base + "' && mkdir -p '" + base + "/w' '" + base + "/dest'").c_str()), 0);
    MakeNote("/w/n.md", "N");
    MakeNote("/w/o.md", "O");
    FakeTreeHost host;
    host.open = host.current = "/w/n.md";
    host.refuse = c.refuse;
    Start(&host);
    view->expand_row(PathOf("/w"), false);
    c.act();
    EXPECT_EQ(host.saves, c.saves);
    EXPECT_TRUE(PathExists(File(c.after)));
    EXPECT_TRUE(Row(c.after));
    if (std::string(c.before) != c.after) {
      EXPECT_FALSE(PathExists(File(c.before)));
    }
    EXPECT_EQ(host.OpenNotePath(), c.open);
    Stop();
  }
}

// A system mount (tmpfs) has no trash: the dialog says what OK will do.
TEST_F(NavigationEdit, WithoutATrashTheDialogSaysDeletedForGood) {
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat(temp.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no /dev/shm on a file system of its own";
  gchar* made = g_strdup("/dev/shm/quillon-test-XXXXXX");
  if (!g_mkdtemp(made)) {
    g_free(made);
    GTEST_SKIP() << "/dev/shm is not writable";
  }
  base = made;
  g_free(made);
  MakeNote("/n.md", "N");
  MakeFolder("/f");
  MakeNote("/f/inner.md", "I");
  Start();
  const struct {
    const char* row;
    int response;
    const char* secondary;
    bool deleted;
  } cases[] = {
      {"/n.md", Gtk::RESPONSE_CANCEL, "This file system has no trash: the note will be deleted for good.", false},
      {"/n.md", Gtk::RESPONSE_OK, "This file system has no trash: the note will be deleted for good.", true},
      {"/f", Gtk::RESPONSE_OK, "This file system has no trash: the folder and every note in it will be deleted for good.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    view->get_selection()->select(Row(c.row));
    AnswerDialogs(c.response);
    nav->OnDelete();
    answer.disconnect();
    EXPECT_EQ(secondary, c.secondary);
    EXPECT_TRUE(warning);
    EXPECT_EQ(PathExists(File(c.row)), !c.deleted);
  }
  EXPECT_EQ(Level(), "+");
  Stop();
  EXPECT_EQ(rmdir(base.c_str()), 0) << "something was left in the notes base";
}

TEST_F(NavigationEdit, FailedDeleteKeepsTheRow) {
  MakeNote("/a.md");
  Start();
  ASSERT_EQ(remove(File("/a.md").c_str()), 0);
  EXPECT_FALSE(nav->DeleteRow(Row("/a.md")));
  EXPECT_EQ(Level(), "a,+");
}
