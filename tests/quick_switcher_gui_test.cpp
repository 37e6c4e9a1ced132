// Switching notes by name with Ctrl+P in the real window.
#include "find_fixture.h"

namespace {

using Paths = std::vector<std::string>;

class QuickSwitcherTest : public FindWindowTest {
protected:
  CQuickSwitcher& Switcher() { return Finder().Switcher(); }
  // Opens the switcher and waits for the index's note paths.
  void OpenSwitcher() {
    Press(GDK_KEY_p, GDK_CONTROL_MASK);
    ASSERT_TRUE(Switcher().get_visible());
    ASSERT_TRUE(RunUntil([&] { return Switcher().ShownPaths().size() >= 5; }));
  }
  void Type(const std::string& text) {
    Switcher().Entry().set_text(text);
    RunUntilIdle();
  }
  void SetUp() override {
    Note("/Work/Ideas.md", "ideas\n");
    Note("/Work/Plan.md", "plan\n");
    Note("/Home/Garden.md", "garden\n");
    Note("/Inbox.md", "inbox\n");
    Note("/Projects/Website Ideas.md", "site\n");
  }
};

TEST_F(QuickSwitcherTest, RecentNotesComeFirstThenTypingMatchesPathsFuzzily) {
  Open(R"({"active_document": "/Inbox.md"})");
  window->OpenDocument("/Work/Plan.md");
  window->OpenDocument("/Home/Garden.md");
  OpenSwitcher();
  EXPECT_TRUE(Switcher().Entry().has_focus());
  // Newest first, then the others by path.
  EXPECT_EQ(Switcher().ShownPaths(), (Paths{"/Home/Garden.md", "/Work/Plan.md", "/Inbox.md",
                                            "/Projects/Website Ideas.md", "/Work/Ideas.md"}));

  struct {
    const char* typed;
    Paths first;
  } cases[] = {
      {"gard", {"/Home/Garden.md"}},
      // Letters in order, not together: word starts count.
      {"wpl", {"/Work/Plan.md"}},
      {"ideas", {"/Work/Ideas.md", "/Projects/Website Ideas.md"}},
      {"IDEAS", {"/Work/Ideas.md", "/Projects/Website Ideas.md"}},
      {"web id", {"/Projects/Website Ideas.md"}},
  };
  for (const auto& c : cases) {
    Type(c.typed);
    Paths shown = Switcher().ShownPaths();
    ASSERT_GE(shown.size(), c.first.size()) << c.typed;
    EXPECT_EQ(Paths(shown.begin(), shown.begin() + long(c.first.size())), c.first) << c.typed;
    EXPECT_EQ(Switcher().CreateOffer(), "") << c.typed;
  }
  // Down picks the second; Enter opens it and the editor takes the keys.
  Type("ideas");
  Press(GDK_KEY_Down);
  Press(GDK_KEY_Return);
  EXPECT_TRUE(RunUntil([&] { return !Switcher().get_visible(); }));
  EXPECT_EQ(window->OpenNotePath(), "/Projects/Website Ideas.md");
  EXPECT_TRUE(window->Notebook().has_focus());

  // The list is kept in the configuration, newest first.
  const Json::Value& recent = window->Config()["recent_notes"];
  ASSERT_TRUE(recent.isArray());
  ASSERT_GE(recent.size(), 3u);
  EXPECT_EQ(recent[0].asString(), "/Projects/Website Ideas.md");
  EXPECT_EQ(recent[1].asString(), "/Home/Garden.md");
}

TEST_F(QuickSwitcherTest, EscapeGoesBackWithoutAChange) {
  Open(R"({"active_document": "/Inbox.md"})");
  window->Notebook().grab_focus();
  OpenSwitcher();
  Type("plan");
  Press(GDK_KEY_Escape);
  EXPECT_TRUE(RunUntil([&] { return !Switcher().get_visible(); }));
  EXPECT_EQ(window->OpenNotePath(), "/Inbox.md");
  EXPECT_TRUE(window->Notebook().has_focus());
}

TEST_F(QuickSwitcherTest, ANameThatMatchesNothingIsOfferedAndCreatedThroughTheTree) {
  Open(R"({"active_document": "/Inbox.md"})");
  OpenSwitcher();
  Type("Shopping list");
  EXPECT_TRUE(Switcher().ShownPaths().empty());
  EXPECT_EQ(Switcher().CreateOffer(), "/Shopping list.md");
  Press(GDK_KEY_Return);
  EXPECT_TRUE(PathExists(tree.Notes("/Shopping list.md")));
  EXPECT_EQ(window->OpenNotePath(), "/Shopping list.md");
  // A row in the tree, selected, like a note made with "+".
  auto* view = dynamic_cast<Gtk::TreeView*>(window->Sidebar().get_child());
  ASSERT_NE(view, nullptr);
  auto row = view->get_selection()->get_selected();
  ASSERT_TRUE(row);
  EXPECT_EQ(window->NavigationView().RowPath(row), "/Shopping list.md");

  // Folders named on the way are made too; the index knows the new notes.
  OpenSwitcher();
  Type("Trips/Rome");
  // The offer waits until the index has listed every note again, the one
  // just made included.
  EXPECT_TRUE(RunUntil([&] { return Switcher().CreateOffer() == "/Trips/Rome.md"; })) << Switcher().CreateOffer();
  Press(GDK_KEY_Return);
  EXPECT_TRUE(PathExists(tree.Notes("/Trips/Rome.md")));
  EXPECT_EQ(window->OpenNotePath(), "/Trips/Rome.md");
  OpenSwitcher();
  Type("rome");
  EXPECT_TRUE(RunUntil([&] { return !Switcher().ShownPaths().empty(); }));
  EXPECT_EQ(Switcher().ShownPaths(), Paths{"/Trips/Rome.md"});
  Press(GDK_KEY_Escape);

  // The tree's own checks refuse a name it would hide; nothing is made.
  OpenSwitcher();
  Type(".secret");
  EXPECT_TRUE(RunUntil([&] { return Switcher().CreateOffer() == "/.secret.md"; })) << Switcher().CreateOffer();
  Press(GDK_KEY_Return);
  EXPECT_FALSE(PathExists(tree.Notes("/.secret.md")));
  EXPECT_EQ(window->OpenNotePath(), "/Trips/Rome.md");
  ASSERT_NE(window->NavigationView().ProblemDialog(), nullptr);
  EXPECT_TRUE(window->NavigationView().ProblemDialog()->get_visible());
}

}  // namespace
