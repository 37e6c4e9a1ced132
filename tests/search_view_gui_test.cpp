// The search across all notes in the real window, over a real index.
#include <regex>

#include "find_fixture.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class SearchViewTest : public FindWindowTest {
protected:
  CSearchView& View() { return Finder().SearchView(); }
  // The result rows of one note, by the note's row.
  void Activate(size_t row) {
    Gtk::TreeModel::Path path;
    path.push_back(int(row));
    View().List().row_activated(path, *View().List().get_column(0));
    RunUntilIdle();
  }
};

TEST_F(SearchViewTest, ControlShiftFPutsTheSearchInTheSidebarsPlaceUntilEscape) {
  Note("/a.md", "alpha\n");
  Open(R"({"active_document": "/a.md"})");
  ASSERT_TRUE(window->Sidebar().get_visible());
  EXPECT_FALSE(View().get_visible());

  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_TRUE(View().get_visible());
  EXPECT_FALSE(window->Sidebar().get_visible());
  EXPECT_TRUE(View().Entry().has_focus());

  Press(GDK_KEY_Escape);
  EXPECT_FALSE(View().get_visible());
  EXPECT_TRUE(window->Sidebar().get_visible());
  EXPECT_TRUE(window->Notebook().has_focus());

  // The menu has it too, with its shortcut shown; "Hide sidebar" hides it.
  Gtk::MenuItem* item = nullptr;
  for (auto* child : window->HideSidebarItem().get_parent()->get_children())
    if (auto* menuItem = dynamic_cast<Gtk::MenuItem*>(child))
      if (menuItem->get_label() == "Search All Notes") item = menuItem;
  ASSERT_NE(item, nullptr);
  guint key = 0;
  Gdk::ModifierType mods;
  dynamic_cast<Gtk::AccelLabel*>(item->get_child())->get_accel(key, mods);
  EXPECT_EQ(gdk_keyval_to_lower(key), guint(GDK_KEY_f));
  EXPECT_EQ(mods, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  item->activate();
  EXPECT_TRUE(View().get_visible());
  window->HideSidebarItem().set_active(true);
  EXPECT_FALSE(View().get_visible());
  EXPECT_FALSE(window->Sidebar().get_visible());
  window->HideSidebarItem().set_active(false);
  EXPECT_TRUE(window->Sidebar().get_visible());
}

TEST_F(SearchViewTest, ResultsAreGroupedByNoteWithTheMatchesInBoldAndCounted) {
  Note("/Work/Ideas.md", "# Ideas\nA café on the corner\nnothing here\nCAFE <latte> and cafe\n");
  Note("/Cafe list.md", "beans\n");
  Note("/Other.md", "no match at all\n");
  Open(R"({"active_document": "/Other.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);

  ASSERT_TRUE(Search("cafe"));
  // The name's hit first; lines in file order under their note, with the
  // text escaped for the markup and the matches bold whatever their case
  // and accents.
  EXPECT_EQ(View().Rows(), (Rows{
                               {"<b>Cafe list</b>", ""},
                               {"<b>Ideas</b>  <small>/Work</small>", "<small>3</small>"},
                               {"<small>2</small>  A <b>café</b> on the corner", ""},
                               {"<small>4</small>  <b>CAFE</b> &lt;latte&gt; and <b>cafe</b>", ""},
                           }));
  EXPECT_EQ(View().Summary().get_text(), "3 matches in 2 notes");

  // Several words: the notes holding all of them.
  ASSERT_TRUE(Search("corner CAFÉ"));
  EXPECT_EQ(View().Rows(), (Rows{
                               {"<b>Ideas</b>  <small>/Work</small>", "<small>4</small>"},
                               {"<small>2</small>  A <b>café</b> on the <b>corner</b>", ""},
                               {"<small>4</small>  <b>CAFE</b> &lt;latte&gt; and <b>cafe</b>", ""},
                           }));
  EXPECT_EQ(View().Summary().get_text(), "4 matches in 1 note");
}

TEST_F(SearchViewTest, AnEmptyResultSaysSo) {
  Note("/a.md", "alpha\n");
  Open(R"({"active_document": "/a.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_TRUE(Search("alpha"));
  EXPECT_EQ(View().Rows().size(), 2u);
  ASSERT_TRUE(Search("zebra"));
  EXPECT_TRUE(View().Rows().empty());
  EXPECT_EQ(View().Summary().get_text(), "No notes contain \u201czebra\u201d");
  // Enter with nothing found opens nothing.
  View().ActivateFirst();
  EXPECT_EQ(window->OpenNotePath(), "/a.md");
}

TEST_F(SearchViewTest, ManyNotesComeAPageAtATime) {
  const size_t count = CSearchView::kFirstNotes + 5;
  for (size_t i = 0; i < count; ++i) Note("/otters/n" + std::to_string(i) + ".md", "an otter swims\n");
  Note("/a.md", "alpha\n");
  Open(R"({"active_document": "/a.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_TRUE(Search("otter"));
  EXPECT_EQ(View().Results().notes.size(), CSearchView::kFirstNotes);
  EXPECT_EQ(View().Summary().get_text(), "40 matches in the first 40 of 45 notes");
  ASSERT_EQ(View().Rows().back().first, "<i>Show more notes</i>");
  Activate(View().Rows().size() - 1);
  ASSERT_TRUE(RunUntil([&] { return View().Results().notes.size() == count; }));
  EXPECT_EQ(View().Summary().get_text(), "45 matches in 45 notes");
  EXPECT_EQ(View().Rows().back().first, "<small>1</small>  an <b>otter</b> swims");
  EXPECT_EQ(View().Rows().size(), 2 * count);
  // A new word starts again with the first page.
  ASSERT_TRUE(Search("swims"));
  EXPECT_EQ(View().Results().notes.size(), CSearchView::kFirstNotes);
}

TEST_F(SearchViewTest, EnterOpensTheFirstResultWithTheMatchSelectedAndCtrlFTakesTheWords) {
  std::string text = "# Far down\n";
  for (int i = 0; i < 200; ++i) text += "filler line " + std::to_string(i) + "\n";
  text += "here is the Walrus we want\n";
  Note("/Deep.md", text);
  Note("/a.md", "alpha\n");
  Open(R"({"active_document": "/a.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  // Enter before the answer came: it opens the first result once it does.
  View().Entry().set_text("walrus");
  Press(GDK_KEY_Return);
  ASSERT_TRUE(RunUntil([&] { return window->OpenNotePath() == "/Deep.md"; }));
  EXPECT_EQ(Selected(), "Walrus");
  EXPECT_EQ(SelectedLine(), 202);
  EXPECT_TRUE(window->Notebook().has_focus());
  // Scrolled into view once laid out.
  RunFor(300);
  Gdk::Rectangle visible, at;
  window->Notebook().get_visible_rect(visible);
  window->Notebook().get_iter_location(window->Notebook().SourceBuffer()->get_insert()->get_iter(), at);
  EXPECT_TRUE(at.get_y() >= visible.get_y() && at.get_y() + at.get_height() <= visible.get_y() + visible.get_height())
      << at.get_y() << " not in " << visible.get_y() << "+" << visible.get_height();
  // The search stays in the sidebar's place for the next result.
  EXPECT_TRUE(View().get_visible());

  // The in-note search starts with the same words, once.
  window->Notebook().ActionGroup()->activate_action("show-find");
  EXPECT_EQ(window->SearchEntry().get_text(), "walrus");
  EXPECT_TRUE(window->SearchBar().get_search_mode());
  window->Notebook().grab_focus();
  window->Notebook().ActionGroup()->activate_action("show-find");
  EXPECT_EQ(window->SearchEntry().get_text(), "");
}

TEST_F(SearchViewTest, ALineIsFoundWhereItIsNowPastEditsAboveItAndDrawingsBeforeIt) {
  Note("/n.md", "top\n" + DrawingLink() + " sketch of the quokka\nquokka again\n");
  Note("/a.md", "alpha\n");
  Open(R"({"active_document": "/n.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_TRUE(Search("quokka"));
  ASSERT_EQ(View().Rows().size(), 3u);
  EXPECT_EQ(View().Rows()[1].first, "<small>2</small>  ![](ql:\u2026) sketch of the <b>quokka</b>");

  // Lines typed above the matches, not saved yet: the results still read
  // the file, the editor has moved the lines down.
  auto buffer = window->Notebook().SourceBuffer();
  buffer->insert(buffer->begin(), "new\nlines\n");
  Activate(1);
  EXPECT_EQ(Selected(), "quokka");
  EXPECT_EQ(SelectedLine(), 4);
  Activate(2);
  EXPECT_EQ(Selected(), "quokka");
  EXPECT_EQ(SelectedLine(), 5);
  // The note's own row opens it at its first match.
  Activate(0);
  EXPECT_EQ(SelectedLine(), 4);
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
}

TEST_F(SearchViewTest, ResultsFollowNotesThatChangeWhileShown) {
  Note("/a.md", "walrus first\nsecond\n");
  Note("/b.md", "nothing yet\n");
  Open(R"({"active_document": "/b.md"})");
  Press(GDK_KEY_F, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_TRUE(Search("walrus"));
  ASSERT_EQ(View().Rows().size(), 2u);

  // Another program moves the word two lines down.
  Note("/a.md", "first\nsecond\nthe walrus now\n");
  EXPECT_TRUE(RunUntil(
      [&] { return View().Rows().size() == 2 && View().Rows()[1].first == "<small>3</small>  the <b>walrus</b> now"; },
      5000))
      << (View().Rows().size() > 1 ? View().Rows()[1].first : "");
  // A save of the window's own.
  window->Notebook().SourceBuffer()->set_text("a walrus typed here\n");
  ASSERT_TRUE(window->SaveDocument());
  EXPECT_TRUE(RunUntil([&] { return View().Rows().size() == 4; }, 5000));
  EXPECT_EQ(View().Summary().get_text(), "2 matches in 2 notes");
  // Activating the moved line selects it where it is now.
  Activate(View().Rows()[0].first == "<b>a</b>" ? 1 : 3);
  EXPECT_EQ(window->OpenNotePath(), "/a.md");
  EXPECT_EQ(SelectedLine(), 3);
  EXPECT_EQ(Selected(), "walrus");

  // A note deleted by another program before its results went: choosing
  // it keeps the open note, and its results leave.
  window->OpenDocument("/b.md");
  ASSERT_EQ(remove(tree.Notes("/a.md").c_str()), 0);
  Activate(View().Rows()[0].first == "<b>a</b>" ? 1 : 3);
  EXPECT_EQ(window->OpenNotePath(), "/b.md");
  EXPECT_TRUE(RunUntil([&] { return View().Rows().size() == 2; }, 5000));
  EXPECT_EQ(View().Summary().get_text(), "1 match in 1 note");
}

TEST_F(SearchViewTest, TheFirstBuildShowsItsProgress) {
  for (int i = 0; i < 1200; ++i) Note("/many/n" + std::to_string(i) + ".md", "note " + std::to_string(i) + "\n");
  Note("/a.md", "alpha\n");
  tree.WriteConfig(R"({"active_document": "/a.md"})");
  window = std::make_unique<CMainWindow>(TestApplication());
  std::vector<std::string> shown;
  const Gtk::Label& progress = Finder().SearchView().ProgressLabel();
  const_cast<Gtk::Label&>(progress).property_label().signal_changed().connect(
      [&] { shown.push_back(progress.get_text()); });
  Finder().ShowSearch();
  ASSERT_TRUE(RunUntil([&] { return Finder().Index().Ready(); }, 30000));
  RunUntilIdle();
  ASSERT_FALSE(shown.empty());
  const std::regex form("Indexing ([0-9,]+) of 1,201 notes");
  for (const auto& text : shown) EXPECT_TRUE(std::regex_match(text, form)) << text;
  EXPECT_EQ(shown.back(), "Indexing 1,201 of 1,201 notes");
  EXPECT_FALSE(progress.get_visible());
}

}  // namespace
