// Reading the notes base: naming, order, lazy loading, stored expansion,
// walking and selecting.
#include <unistd.h>

#include <functional>

#include "navigation_fixture.h"

using NavigationView = NavigationFixture;

// Of the plain files, only a.md is expected as a row; b.md.md, c.MD, .hidden.md, notes.txt and ab
// are all left out. Among the folders, /d.md is kept under its full name and /.images is dropped.
TEST_F(NavigationView, ShowsNotesAndFoldersOnly) {
  for (const char* name : {"/a.md", "/b.md.md", "/c.MD", "/.hidden.md", "/notes.txt", "/ab"}) MakeNote(name);
  MakeFolder("/d.md");
  MakeFolder("/.images");
  // The link targets are relative, so they resolve inside the notes base. l.md lists like the note
  // it points to, and linked lists like the folder d.md.
  ASSERT_EQ(symlink("a.md", File("/l.md").c_str()), 0);
  ASSERT_EQ(symlink("d.md", File("/linked").c_str()), 0);
  Start();

  // A level is read as its rows' shown names joined by commas. Notes lose ".md", and the "+" row
  // comes after every entry.
  EXPECT_EQ(Level(), "a,d.md,l,linked,+");
  // dir is the path of the level a row sits in, ending in "/", and ext is ".md" for notes only.
  const struct {
    const char* path;
    int type;
    const char *dir, *ext;
  } rows[] = {
      {"/a.md", ROW_NOTE, "/", ".md"},
      {"/l.md", ROW_NOTE, "/", ".md"},
      {"/d.md", ROW_FOLDER_UNLOADED, "/", ""},
      {"/linked", ROW_FOLDER_UNLOADED, "/", ""},
      {"/d.md/+", ROW_NEW_ENTRY, "/d.md/", ""},
      {"/+", ROW_NEW_ENTRY, "/", ""},
  };
  // For example, "/d.md/+" must report dir "/d.md/", the folder it would add into, while "/+"
  // reports "/".
  for (const auto& r : rows) {
    auto it = Row(r.path);
    ASSERT_TRUE(it) << r.path;
    EXPECT_EQ((*it)[Cols().type], r.type) << r.path;
    EXPECT_EQ(Glib::ustring((*it)[Cols().dir]), r.dir) << r.path;
    EXPECT_EQ(Glib::ustring((*it)[Cols().ext]), r.ext) << r.path;
  }
  // An empty folder holds only its "+" row, also once it has been read.
  EXPECT_EQ(Level("/d.md"), "+");
  // Expanding reads the folder, which turns ROW_FOLDER_UNLOADED into ROW_FOLDER without adding
  // rows when the folder is empty.
  view->expand_row(PathOf("/d.md"), false);
  EXPECT_EQ(Type("/d.md"), ROW_FOLDER);
  EXPECT_EQ(Level("/d.md"), "+");
}

TEST_F(NavigationView, OrderKeysPlaceRowsAndPlusStaysLast) {
  // Order keys live in the user extended attribute "qlorder", so the test cannot run where TMPDIR
  // does not store them.
  if (!XattrsSupported()) GTEST_SKIP() << "the file system of TMPDIR has no user extended attributes";
  for (const char* name : {"/Zeta.md", "/beta.md", "/ten.md", "/nine.md", "/alpha.md"}) MakeNote(name);
  MakeFolder("/Mid");
  ASSERT_TRUE(SetXattr("/Zeta.md", "qlorder", "a"));
  ASSERT_TRUE(SetXattr("/ten.md", "qlorder", "10"));
  ASSERT_TRUE(SetXattr("/nine.md", "qlorder", "9"));
  ASSERT_TRUE(SetXattr("/Mid", "qlorder", "b"));
  Start();
  // "10" < "9" < "a" < "alpha" < "b" < "beta"
  EXPECT_EQ(Level(), "ten,nine,Zeta,alpha,Mid,beta,+");
  // The order column holds the attribute's text exactly as stored.
  EXPECT_EQ(Glib::ustring((*Row("/Zeta.md"))[Cols().order]), "a");

  // A row that changes its name is placed again; "+" stays last.
  (*Row("/alpha.md"))[Cols().name] = "zz";
  // Writing the name column is enough for the store to move the row, from second-to-last among the
  // entries to after beta.
  EXPECT_EQ(Level(), "ten,nine,Zeta,Mid,beta,zz,+");
}

TEST_F(NavigationView, StoredExpansionReopensAndFollowsTheUser) {
  if (!XattrsSupported()) GTEST_SKIP() << "the file system of TMPDIR has no user extended attributes";
  MakeFolder("/Work");
  MakeNote("/Work/Ideas.md");
  MakeFolder("/Work/Deep");
  MakeNote("/Work/Deep/x.md");
  MakeFolder("/Closed");
  MakeNote("/Closed/y.md");
  // The stored expansion state is the "qlexpand" attribute on the folder itself.
  ASSERT_TRUE(SetXattr("/Work", "qlexpand", "0"));  // any non-empty value counts
  ASSERT_TRUE(SetXattr("/Work/Deep", "qlexpand", "1"));
  Start();

  EXPECT_TRUE(Expanded("/Work"));
  // /Work/Deep is opened at start-up because its own attribute is set and its parent is expanded,
  // so its rows are read as well.
  EXPECT_TRUE(Expanded("/Work/Deep"));
  EXPECT_EQ(Level("/Work/Deep"), "x,+");
  // Folders never expanded are not read.
  EXPECT_FALSE(Expanded("/Closed"));
  EXPECT_EQ(Type("/Closed"), ROW_FOLDER_UNLOADED);
  EXPECT_EQ(Level("/Closed"), "+");

  // Collapsing rewrites the attribute and clears the row's expanded column.
  view->collapse_row(PathOf("/Work"));
  EXPECT_EQ(GetXattr("/Work", "qlexpand"), std::optional<std::string>(""));  // emptied, not removed
  EXPECT_EQ((*Row("/Work"))[Cols().expanded], 0);
  view->expand_row(PathOf("/Closed"), false);
  EXPECT_EQ(GetXattr("/Closed", "qlexpand"), std::optional<std::string>("1"));
  EXPECT_EQ(Level("/Closed"), "y,+");
  // Collapsing /Work leaves the stored state of the folders under it as it was.
  EXPECT_EQ(GetXattr("/Work/Deep", "qlexpand"), std::optional<std::string>("1"));

  // Start() builds the view again from the disk, so only the attributes carry the state across.
  Start();  // the state survives a restart
  EXPECT_FALSE(Expanded("/Work"));
  EXPECT_TRUE(Expanded("/Closed"));
  view->expand_row(PathOf("/Work"), false);
  // Expanding /Work by hand reads it, and its child opens again from the "1" still stored on
  // /Work/Deep.
  EXPECT_TRUE(Expanded("/Work/Deep"));  // re-expanded from its own stored state
}

TEST_F(NavigationView, FailedScanKeepsOnlyThePlusRow) {
  MakeFolder("/Gone");
  MakeNote("/Gone/n.md");
  Start();
  ASSERT_EQ(system(("rm -r '" + File("/Gone") + "'").c_str()), 0);
  testing::internal::CaptureStdout();
  auto gone = Row("/Gone");
  // The folder vanished after start-up, so reading it fails. The failure is reported on stdout,
  // and the level keeps just its "+" row.
  nav->Populate("/Gone", gone);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 checks that the output begins with this text.
  EXPECT_EQ(out.rfind("Gio error when expanding directory: ", 0), 0u) << out;
  EXPECT_EQ(Level("/Gone"), "+");
}

TEST_F(NavigationView, NextAndPreviousWalkEveryShownRow) {
  MakeNote("/a.md");
  MakeFolder("/m");
  MakeNote("/m/f1.md");
  MakeNote("/m/f2.md");
  MakeNote("/z.md");
  Start();
  view->expand_row(PathOf("/m"), false);

  view->set_cursor(PathOf("/a.md"));
  // Steps follow the shown order, including each "+" row. At the last row a further step stays
  // there, so "/+" appears twice.
  const char* forward[] = {"/m", "/m/f1.md", "/m/f2.md", "/m/+", "/z.md", "/+", "/+"};
  for (const char* expected : forward) {
    nav->NextNote();
    EXPECT_EQ(CursorPath(), expected);
  }
  // Going back retraces the same rows, and at the first row the cursor stays on "/a.md".
  const char* backward[] = {"/z.md", "/m/+", "/m/f2.md", "/m/f1.md", "/m", "/a.md", "/a.md"};
  for (const char* expected : backward) {
    nav->PreviousNote();
    EXPECT_EQ(CursorPath(), expected);
  }
  // A collapsed folder is stepped over as one row.
  view->collapse_row(PathOf("/m"));
  // With /m collapsed, two steps from "/m" go to "/z.md" and then "/+"...
  nav->NextNote();
  nav->NextNote();
  EXPECT_EQ(CursorPath(), "/z.md");
  nav->PreviousNote();
  EXPECT_EQ(CursorPath(), "/m");
}

// When the host keeps the open note (its edit cannot be saved), the cursor
// and selection go back to it, whichever way another note was asked for.
TEST_F(NavigationView, ARefusedSwitchLeavesTheOpenNoteSelected) {
  MakeNote("/a.md");
  MakeFolder("/m");
  MakeNote("/m/f0.md");
  MakeNote("/m/f1.md");
  MakeNote("/m/f2.md");
  FakeTreeHost host;
  host.open = host.current = "/m/f1.md";
  host.refuse = true;
  Start(&host);
  const struct {
    const char* name;
    std::function<void()> act;
    const char* asked;
  } cases[] = {
      {"clicked",
       [this] {
         view->set_cursor(PathOf("/a.md"));
         // Activating the row is what asks the host to open the note, as a click would.
         view->row_activated(PathOf("/a.md"), *view->get_column(0));
       },
       "/a.md"},
      {"next note", [this] { nav->NextNote(); }, "/m/f2.md"},
      {"previous note", [this] { nav->PreviousNote(); }, "/m/f0.md"},
      {"new note", [this] { nav->OnNameEdited(PathOf("/+").to_string(), "new"); }, "/new.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same state: /m open and the cursor on the open note.
    view->expand_row(PathOf("/m"), false);
    view->set_cursor(PathOf("/m/f1.md"));
    // Clearing first leaves only the request made by this case.
    host.opened.clear();
    testing::internal::CaptureStdout();
    c.act();
    testing::internal::GetCapturedStdout();
    // The host was asked exactly once for the other note, yet refused, so the view returns to
    // /m/f1.md.
    EXPECT_EQ(host.opened, std::vector<std::string>{c.asked});
    EXPECT_EQ(CursorPath(), "/m/f1.md");
    EXPECT_EQ(SelectedPath(), "/m/f1.md");
  }
}

TEST_F(NavigationView, SelectPathLoadsFoldersOnTheWay) {
  MakeFolder("/A");
  MakeFolder("/A/B");
  MakeNote("/A/B/c.md");
  MakeFolder("/Work");
  MakeFolder("/Workshop");
  MakeNote("/Workshop/n.md");
  Start();
  ASSERT_EQ(Type("/A"), ROW_FOLDER_UNLOADED);

  // Selecting a deep path reads and expands each folder above it, which turns /A/B from unloaded
  // to read.
  nav->SelectPath("/A/B/c.md");
  EXPECT_EQ(SelectedPath(), "/A/B/c.md");
  EXPECT_EQ(Type("/A/B"), ROW_FOLDER);
  EXPECT_TRUE(Expanded("/A"));
  EXPECT_TRUE(Expanded("/A/B"));

  // /Work is not on the way to /Workshop.
  nav->SelectPath("/Workshop/n.md");
  EXPECT_EQ(SelectedPath(), "/Workshop/n.md");
  EXPECT_EQ(Type("/Work"), ROW_FOLDER_UNLOADED);

  // A path with no row leaves the earlier selection in place.
  nav->SelectPath("/A/missing.md");
  EXPECT_EQ(SelectedPath(), "/Workshop/n.md");
}
