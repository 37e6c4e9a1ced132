// Links that lead nowhere keep the open note and say why in a bar.
#include "find_fixture.h"

namespace {

class MissingLinkTest : public FindWindowTest {
protected:
  CMissingLinkBar& Bar() { return Finder().MissingLinkBar(); }
};

TEST_F(MissingLinkTest, ALinkToAMissingNoteKeepsTheNoteOpenAndCreateMakesAndOpensIt) {
  Note("/Work/a.md", "go to [the plan](Big%20Plan.md)\n");
  Open(R"({"active_document": "/Work/a.md"})");
  window->OnLinkActivated("Big%20Plan.md");
  RunUntilIdle();
  EXPECT_EQ(window->OpenNotePath(), "/Work/a.md");
  EXPECT_EQ(std::string(window->Notebook().SourceBuffer()->get_text()), "go to [the plan](Big%20Plan.md)\n");
  EXPECT_TRUE(window->Notebook().get_editable());
  EXPECT_EQ(window->Config()["active_document"].asString(), "/Work/a.md");
  ASSERT_TRUE(Bar().get_visible());
  EXPECT_NE(Bar().Label().get_text().find("\u201c/Work/Big Plan.md\u201d does not exist"), std::string::npos)
      << Bar().Label().get_text();
  ASSERT_TRUE(Bar().CreateButton()->get_visible());

  Bar().CreateButton()->clicked();
  RunUntilIdle();
  EXPECT_TRUE(PathExists(tree.Notes("/Work/Big Plan.md")));
  EXPECT_EQ(window->OpenNotePath(), "/Work/Big Plan.md");
  EXPECT_FALSE(Bar().get_visible());
  // The new note is like any other: the link counts as its backlink, and
  // the link now opens it.
  EXPECT_TRUE(RunUntil([&] { return Finder().Backlinks().Links().size() == 1; }, 5000));
  window->OpenDocument("/Work/a.md");
  window->OnLinkActivated("Big%20Plan.md");
  EXPECT_EQ(window->OpenNotePath(), "/Work/Big Plan.md");
}

TEST_F(MissingLinkTest, EachKindOfTargetOpensRefusesOrOffers) {
  Note("/a/b.md", "b");
  Note("/a/Note Two.md", "two");
  Note("/c.md", "c");
  Note("/folder/x.md", "x");
  Open(R"({"active_document": "/a/b.md"})");
  enum EBar { kNone, kMissing, kCreate, kOutside };
  struct {
    const char* target;
    const char* open;  // the open note afterwards
    EBar bar;
  } cases[] = {
      {"Note%20Two.md", "/a/Note Two.md", kNone},
      {"Note Two.md#part", "/a/Note Two.md", kNone},
      {"../c.md", "/c.md", kNone},
      {"/c.md", "/c.md", kNone},
      {"missing.md", "/a/b.md", kCreate},
      {"/new/deeper/n.md", "/a/b.md", kCreate},
      {"picture.png", "/a/b.md", kMissing},
      {"/.hidden/n.md", "/a/b.md", kMissing},
      // Out of the base, however it climbs: never opened, never made.
      {"../../c.md", "/a/b.md", kOutside},
      {"/../c.md", "/a/b.md", kOutside},
      {"..%2F..%2Fc.md", "/a/b.md", kOutside},
      // A folder is shown in the tree; the note stays.
      {"../folder", "/a/b.md", kNone},
      {"#section", "/a/b.md", kNone},
      {"", "/a/b.md", kNone},
  };
  for (const auto& c : cases) {
    window->OpenDocument("/a/b.md");
    window->OnLinkActivated(c.target);
    RunUntilIdle();
    EXPECT_EQ(window->OpenNotePath(), c.open) << c.target;
    EXPECT_EQ(Bar().get_visible(), c.bar != kNone) << c.target;
    EXPECT_EQ(Bar().get_visible() && Bar().CreateButton()->get_visible(), c.bar == kCreate) << c.target;
    if (c.bar == kOutside) {
      EXPECT_NE(Bar().Label().get_text().find("leads outside the notes folder"), std::string::npos) << c.target;
    }
    Bar().hide();
  }
  // Nothing was made for the refused and missing ones.
  EXPECT_FALSE(PathExists(tree.Notes("/a/missing.md")));
  EXPECT_FALSE(PathExists(tree.Notes("/new")));
  EXPECT_FALSE(PathExists(dir / "c.md"));
  // A link to a folder selects it in the tree.
  window->OnLinkActivated("/folder");
  auto* view = dynamic_cast<Gtk::TreeView*>(window->Sidebar().get_child());
  ASSERT_NE(view, nullptr);
  auto selected = view->get_selection()->get_selected();
  ASSERT_TRUE(selected);
  EXPECT_EQ(window->NavigationView().RowPath(selected), "/folder");
  EXPECT_EQ(window->OpenNotePath(), "/a/b.md");
}

}  // namespace
