// The order of the sidebar's rows: order keys, names by the locale's
// collation, folders among notes, the "+" row last, whichever way a level
// is read (at start-up, or when a folder first expands).
#include <clocale>
#include <string>
#include <vector>

#include "navigation_fixture.h"

namespace {

struct SEntry {
  const char* name;  // a note's name without ".md", or a folder's
  bool folder;
  const char* order;  // "xattr::qlorder"; "" for none
};

struct SOrderCase {
  const char* what;
  std::vector<SEntry> entries;
  const char* level;  // names in the order shown
};

// Collation decides among names; pinned here so that the table holds on
// any machine. The locale's own collation is checked against the same
// comparison in tree_rules_test.
class CollationPinned {
public:
  CollationPinned() : saved(std::setlocale(LC_COLLATE, nullptr)) { std::setlocale(LC_COLLATE, "C.UTF-8"); }
  ~CollationPinned() { std::setlocale(LC_COLLATE, saved.c_str()); }

private:
  std::string saved;
};

}  // namespace

using NavigationOrder = NavigationFixture;

TEST_F(NavigationOrder, LevelsKeepTheirOrder) {
  CollationPinned collation;
  const bool xattrs = XattrsSupported();
  const SOrderCase cases[] = {
      {"names only",
       {{"beta", false, ""}, {"alpha", false, ""}, {"gamma", false, ""}, {"Alpha", false, ""}},
       "Alpha,alpha,beta,gamma"},
      {"folders and notes interleave",
       {{"m", true, ""}, {"a", false, ""}, {"z", true, ""}, {"k", false, ""}, {"b", true, ""}},
       "a,b,k,m,z"},
      {"digits, blanks and punctuation as text",
       {{"10", false, ""}, {"9", false, ""}, {"1", false, ""}, {"a b", false, ""}, {"a-b", false, ""},
        {"a_b", false, ""}, {"ab", false, ""}, {"A", true, ""}, {"~x", false, ""}},
       "1,10,9,A,a b,a-b,a_b,ab,~x"},
      {"beyond ASCII",
       {{"\u00e9clair", false, ""}, {"eclair", false, ""}, {"\u00c4rger", false, ""}, {"zebra", false, ""},
        {"\u65e5\u672c", true, ""}, {"\u0391\u03bb\u03c6\u03b1", false, ""}},
       "eclair,zebra,\u00c4rger,\u00e9clair,\u0391\u03bb\u03c6\u03b1,\u65e5\u672c"},
      {"order keys among names",
       {{"Zeta", false, "a"}, {"beta", false, ""}, {"ten", false, "10"}, {"nine", false, "9"},
        {"alpha", false, ""}, {"Mid", true, "b"}, {"last", false, "zz"}, {"Aa", true, ""}},
       "ten,nine,Aa,Zeta,alpha,Mid,beta,last"},
      {"order keys that look like names",
       {{"c", false, "a"}, {"a", false, "c"}, {"b", false, ""}, {"d", true, "bb"}},
       "c,b,d,a"},
      {"empty level", {}, ""},
  };
  for (const SOrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool usesOrder = false;
    for (const SEntry& e : c.entries) usesOrder = usesOrder || *e.order;
    if (usesOrder && !xattrs) continue;  // TMPDIR without user extended attributes
    Stop();
    ASSERT_EQ(system(("rm -rf '" + base + "' && mkdir '" + base + "'").c_str()), 0);
    // The same entries at the top level and in a folder read on expanding.
    MakeFolder("/~sub");
    for (const std::string folder : {"", "/~sub"}) {
      for (const SEntry& e : c.entries) {
        const std::string path = folder + "/" + e.name;
        if (e.folder)
          MakeFolder(path);
        else
          MakeNote(path + ".md");
        if (*e.order) {
          ASSERT_TRUE(SetXattr(e.folder ? path : path + ".md", "qlorder", e.order));
        }
      }
    }
    Start();
    const std::string level = c.level;
    // The folder of the second copy takes its own place among them.
    std::string top = "," + Level();
    top.erase(top.find(",~sub"), 5);
    EXPECT_EQ(top.substr(1), level + (level.empty() ? "" : ",") + "+");
    view->expand_row(PathOf("/~sub"), false);
    EXPECT_EQ(Level("/~sub"), level + (level.empty() ? "" : ",") + "+");
  }
}

// Rows added one at a time, renamed or moved in are placed by the same
// order, and the "+" row stays last.
TEST_F(NavigationOrder, SingleChangesFindTheirPlace) {
  CollationPinned collation;
  for (const char* name : {"/b.md", "/d.md", "/f.md"}) MakeNote(name);
  MakeFolder("/F");
  for (const char* name : {"/F/b.md", "/F/d.md"}) MakeNote(name);
  FakeTreeHost host;
  Start(&host);
  view->expand_row(PathOf("/F"), false);
  testing::internal::CaptureStdout();

  nav->OnNameEdited(PathOf("/+").to_string(), "e");
  EXPECT_EQ(Level(), "F,b,d,e,f,+");
  nav->OnNameEdited(PathOf("/+").to_string(), "A/");
  EXPECT_EQ(Level(), "A,F,b,d,e,f,+");
  nav->OnNameEdited(PathOf("/F/+").to_string(), "c");
  EXPECT_EQ(Level("/F"), "b,c,d,+");
  nav->OnNameEdited(PathOf("/f.md").to_string(), "a");
  EXPECT_EQ(Level(), "A,F,a,b,d,e,+");
  nav->OnNameEdited(PathOf("/A").to_string(), "z");
  EXPECT_EQ(Level(), "F,a,b,d,e,z,+");
  // Into a folder already read, and out to the top level.
  auto folder = PathOf("/F");
  folder.down();
  EXPECT_TRUE(nav->MoveRow(PathOf("/e.md"), folder));
  EXPECT_EQ(Level("/F"), "b,c,d,e,+");
  EXPECT_TRUE(nav->MoveRow(PathOf("/F/c.md"), Gtk::TreeModel::Path("0")));
  EXPECT_EQ(Level(), "F,a,b,c,d,z,+");
  EXPECT_EQ(Level("/F"), "b,d,e,+");
  testing::internal::GetCapturedStdout();
}

// A level of thousands, filled in one go, is in the order that comparing
// its rows pairwise gives, and the store keeps it sorted afterwards.
TEST_F(NavigationOrder, ALargeLevelIsFilledInOrder) {
  CollationPinned collation;
  MakeFolder("/big");
  for (int i = 0; i < 3000; ++i) {
    // Scrambled names, some only in case or in their digits apart.
    const int k = (i * 7919) % 3000;
    MakeNote("/big/" + std::string(k % 3 ? "n" : "N") + std::to_string(k) + ".md");
  }
  MakeFolder("/big/sub");
  Start();
  view->expand_row(PathOf("/big"), false);
  auto rows = Row("/big")->children();
  ASSERT_EQ(rows.size(), 3002u);
  auto previous = rows.begin();
  for (auto it = std::next(previous); it != rows.end(); previous = it++)
    ASSERT_EQ(nav->CompareRows(previous, it), -1)
        << Glib::ustring((*previous)[Cols().name]) << " before " << Glib::ustring((*it)[Cols().name]);
  EXPECT_EQ((*previous)[Cols().type], ROW_NEW_ENTRY);
  EXPECT_EQ(Type("/big/sub"), ROW_FOLDER_UNLOADED);
  EXPECT_EQ(Level("/big/sub"), "+");

  // Sorting is on again for single changes.
  (*rows.begin())[Cols().name] = "zzz";
  EXPECT_EQ(Glib::ustring((*std::prev(rows.end(), 2))[Cols().name]), "zzz");
}

// The window shows before the notes base is read: nothing is read until
// the load, or until something needs the rows.
TEST_F(NavigationOrder, TheTopLevelIsReadWhenAskedFor) {
  MakeNote("/a.md");
  MakeFolder("/f");
  MakeNote("/f/n.md");
  FakeTreeHost host;
  host.open = host.current = "/a.md";
  view = std::make_unique<Gtk::TreeView>();
  window.add(*view);
  nav = std::make_unique<CNavigationView>();
  nav->SetBasePath(base);
  nav->Attach(&host, view.get(), false);
  RunUntilIdle();
  EXPECT_EQ(Level(), "");
  nav->LoadTopLevel();
  EXPECT_EQ(Level(), "a,f,+");
  EXPECT_EQ(SelectedPath(), "/a.md");
  nav->LoadTopLevel();  // once only
  EXPECT_EQ(Level(), "a,f,+");

  // Revealing a note reads what it needs first.
  Stop();
  view = std::make_unique<Gtk::TreeView>();
  window.add(*view);
  nav = std::make_unique<CNavigationView>();
  nav->SetBasePath(base);
  nav->Attach(&host, view.get(), false);
  nav->SelectPath("/f/n.md");
  EXPECT_EQ(SelectedPath(), "/f/n.md");
  EXPECT_EQ(Level(), "a,f,+");

  // A note made while the notes base is being read (a conflict copy) is
  // listed once, whether the read saw it or not.
  Stop();
  view = std::make_unique<Gtk::TreeView>();
  window.add(*view);
  nav = std::make_unique<CNavigationView>();
  nav->SetBasePath(base);
  nav->Attach(&host, view.get(), false);
  nav->ReadTopLevelAhead();
  MakeNote("/b.md");
  nav->ShowNewNote("/b.md");
  EXPECT_EQ(Level(), "a,b,f,+");
}
