// The tree tells its observer of every change it made on disk, and only of
// those; creating a note by its path goes through the checks of the "+" row.
#include "navigation_fixture.h"

namespace {

class Recorder : public CTreeObserver {
public:
  void NoteCreated(const std::string& notePath) override { events.push_back("created " + notePath); }
  void EntryMoved(const std::string& from, const std::string& to) override {
    events.push_back("moved " + from + " " + to);
  }
  void EntryRemoved(const std::string& notePath) override { events.push_back("removed " + notePath); }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class NavigationObserver : public NavigationFixture {
protected:
  void StartObserved() {
    Start(&host);
    nav->SetObserver(&recorder);
  }
  void Edit(const std::string& notePath, const std::string& text) {
    nav->OnNameEdited(PathOf(notePath).to_string(), text);
    RunUntilIdle();
  }
  FakeTreeHost host;
  Recorder recorder;
};

TEST_F(NavigationObserver, EveryChangeOnDiskIsToldOnceItWorked) {
  MakeNote("/a.md");
  MakeFolder("/f");
  MakeNote("/f/x.md");
  MakeFolder("/g");
  StartObserved();
  view->expand_row(PathOf("/f"), false);

  Edit("/+", "New");
  Edit("/a.md", "b");
  Edit("/f", "Folder");
  ASSERT_TRUE(nav->MoveRow(PathOf("/b.md"), [&] {
    Gtk::TreeModel::Path into = PathOf("/g");
    into.push_back(0);
    return into;
  }()));
  ASSERT_TRUE(nav->DeleteRow(Row("/Folder/x.md"), true));
  EXPECT_EQ(recorder.Take(), (Events{"created /New.md", "moved /a.md /b.md", "moved /f /Folder",
                                     "moved /b.md /g/b.md", "removed /Folder/x.md"}));

  // Refused or failed: nothing to tell.
  MakeNote("/taken.md");
  Edit("/New.md", "taken");
  Edit("/+", ".hidden");
  EXPECT_FALSE(nav->CreateNoteAt("/g/b.md"));
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(NavigationObserver, ANoteCreatedByItsPathMakesItsFoldersRowsAndOpensIt) {
  MakeFolder("/Read");
  MakeFolder("/Unread");
  StartObserved();
  view->expand_row(PathOf("/Read"), false);
  view->collapse_row(PathOf("/Read"));
  // A folder the tree has read, one it has not, new folders on the way.
  EXPECT_TRUE(nav->CreateNoteAt("/Read/One.md"));
  EXPECT_TRUE(nav->CreateNoteAt("/Unread/Two.md"));
  EXPECT_TRUE(nav->CreateNoteAt("/New/Deeper/Three.md"));
  EXPECT_EQ(recorder.Take(),
            (Events{"created /Read/One.md", "created /Unread/Two.md", "created /New/Deeper/Three.md"}));
  EXPECT_EQ(host.opened, (std::vector<std::string>{"/Read/One.md", "/Unread/Two.md", "/New/Deeper/Three.md"}));
  for (const char* path : {"/Read/One.md", "/Unread/Two.md", "/New/Deeper/Three.md"})
    EXPECT_TRUE(PathExists(File(path))) << path;
  // Each once in the tree, the last one selected with the cursor on it.
  EXPECT_EQ(Level("/Read"), "One,+");
  EXPECT_EQ(Level("/Unread"), "Two,+");
  EXPECT_EQ(Level(), "New,Read,Unread,+");
  EXPECT_EQ(Level("/New/Deeper"), "Three,+");
  EXPECT_EQ(SelectedPath(), "/New/Deeper/Three.md");
  EXPECT_EQ(CursorPath(), "/New/Deeper/Three.md");

  // The checks of the "+" row, each shown; nothing made.
  struct {
    const char* path;
    const char* problem;
  } refused[] = {
      {"/.dot/n.md", "Names cannot begin with \u201c.\u201d"},
      {"/x/.n.md", "Names cannot begin with \u201c.\u201d"},
      {"/n.md.md", "Names of notes cannot contain \u201c.md\u201d"},
      {"/Read/One.md", "Could not create the note \u201cOne\u201d"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(nav->CreateNoteAt(c.path)) << c.path;
    EXPECT_EQ(Problem(), c.problem) << c.path;
    nav->ProblemDialog()->hide();
  }
  EXPECT_FALSE(PathExists(File("/.dot")));
  EXPECT_FALSE(PathExists(File("/x")));
  EXPECT_TRUE(recorder.Take().empty());
}

}  // namespace
