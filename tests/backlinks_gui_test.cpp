// The notes linking to the open note, counted on a button whose popover
// lists them, in the real window over a real index.
#include "find_fixture.h"

namespace {

class BacklinksTest : public FindWindowTest {
protected:
  CBacklinksButton& Backlinks() { return Finder().Backlinks(); }
  std::vector<std::string> Linking() {
    std::vector<std::string> paths;
    for (const auto& link : Backlinks().Links()) paths.push_back(link.path);
    return paths;
  }
  void SetUp() override {
    Note("/My Note.md", "the note\n");
    Note("/Work/A.md", "see [it](../My%20Note.md) here\n");
    Note("/B.md", "intro\n\nlink [x](</My Note.md>) and on\n");
    // Not links to it: out of the base, a web address, in code.
    Note("/Work/Out.md", "[o](../../My Note.md) [w](https://example.org/My%20Note.md) `[c](/My Note.md)`\n");
  }
};

TEST_F(BacklinksTest, TheHeaderBarButtonCountsLinkingNotesAndItsPopoverOpensThemAtTheLink) {
  Open(R"({"active_document": "/My Note.md", "use_headerbar": true})");
  Gtk::MenuButton& button = Backlinks().HeaderBarButton();
  EXPECT_EQ(button.get_parent(), &window->HeaderBar());
  ASSERT_TRUE(RunUntil([&] { return Backlinks().Links().size() == 2; }));
  EXPECT_TRUE(button.get_visible());
  EXPECT_EQ(Backlinks().CountLabel().get_text(), "2");
  EXPECT_EQ(button.get_tooltip_text(), "2 notes link here");
  EXPECT_EQ(Linking(), (std::vector<std::string>{"/B.md", "/Work/A.md"}));

  button.set_active(true);
  RunUntilIdle();
  EXPECT_TRUE(Backlinks().Popover().get_visible());
  auto rows = Backlinks().List().get_children();
  ASSERT_EQ(rows.size(), 2u);
  // The first row: /B.md, opened with its link selected on line 3.
  dynamic_cast<Gtk::ListBoxRow*>(rows[0])->activate();
  RunUntilIdle();
  EXPECT_TRUE(RunUntil([&] { return !Backlinks().Popover().get_visible(); }));
  EXPECT_EQ(window->OpenNotePath(), "/B.md");
  EXPECT_EQ(Selected(), "[x](</My Note.md>)");
  EXPECT_EQ(SelectedLine(), 3);

  // Nothing links to /B.md until another program writes a link to it.
  ASSERT_TRUE(RunUntil([&] { return Backlinks().Links().empty(); }));
  EXPECT_EQ(Backlinks().CountLabel().get_text(), "0");
  Note("/C.md", "[back](B.md)\n");
  EXPECT_TRUE(RunUntil([&] { return Backlinks().Links().size() == 1; }, 5000));
  EXPECT_EQ(Linking(), std::vector<std::string>{"/C.md"});
  EXPECT_EQ(button.get_tooltip_text(), "1 note links here");

  // No note open: no button.
  window->OpenDocument("");
  RunUntilIdle();
  EXPECT_FALSE(button.get_visible());
}

TEST_F(BacklinksTest, WithAMenuBarAnItemAtItsEndOpensTheSamePopover) {
  Open(R"({"active_document": "/My Note.md"})");
  Gtk::MenuItem& item = Backlinks().MenuBarItem();
  EXPECT_EQ(item.get_parent(), &window->MenuBar());
  ASSERT_TRUE(RunUntil([&] { return Backlinks().Links().size() == 2; }));
  EXPECT_TRUE(item.get_visible());
  EXPECT_EQ(item.get_label(), "Linked from 2");
  item.activate();
  RunUntilIdle();
  EXPECT_TRUE(Backlinks().Popover().get_visible());
  EXPECT_EQ(Backlinks().Popover().get_relative_to(), &item);
  dynamic_cast<Gtk::ListBoxRow*>(Backlinks().List().get_children()[1])->activate();
  RunUntilIdle();
  EXPECT_EQ(window->OpenNotePath(), "/Work/A.md");
  EXPECT_EQ(Selected(), "[it](../My%20Note.md)");
}

}  // namespace
