// The sidebar from the keyboard: Delete, F2, and the Menu key and
// Shift+F10 on the selected row of a shown tree.
#include <cstdlib>

#include "navigation_fixture.h"

class NavigationKeys : public NavigationFixture {
protected:
  void Show(CTreeHost* host = nullptr) {
    Start(host);
    window.set_default_size(300, 400);
    window.move(0, 0);
    window.show_all();
    ASSERT_TRUE(RunUntil([&] { return view->get_realized() && view->get_mapped(); }));
    RunFor(50);
    view->grab_focus();
  }
  void Select(const std::string& notePath) {
    view->set_cursor(PathOf(notePath));
    view->grab_focus();
    RunUntilIdle();
  }
  // Answers confirmation dialogs with `response`, noting the question.
  void AnswerDialogs(int response) {
    answer = AnswerMessageDialogs(
        response, [this](Gtk::MessageDialog& dialog) { asked = dialog.property_text().get_value(); });
  }
  // The entry of the name cell being edited, or null.
  Gtk::Entry* EditingEntry() { return dynamic_cast<Gtk::Entry*>(view->get_focus_child()); }
  void TearDown() override {
    answer.disconnect();
    nav->ContextMenu().popdown();
    window.hide();
    NavigationFixture::TearDown();
  }

  sigc::connection answer;
  std::string asked;
};

TEST_F(NavigationKeys, DeleteAsksThenMovesTheSelectedRowToTheTrash) {
  MakeNote("/a.md", "A");
  MakeNote("/b.md", "B");
  MakeFolder("/f");
  MakeNote("/f/inner.md", "I");
  FakeTreeHost host;
  host.open = host.current = "/b.md";
  Show(&host);
  const struct {
    const char* row;
    guint key, modifiers;
    int response;
    const char* asked;
    bool deleted;
    const char* level;
  } cases[] = {
      {"/a.md", GDK_KEY_Delete, 0, Gtk::RESPONSE_CANCEL, "Delete note a?", false, "a,b,f,+"},
      {"/a.md", GDK_KEY_Delete, GDK_CONTROL_MASK, Gtk::RESPONSE_OK, "", false, "a,b,f,+"},  // not the key
      {"/a.md", GDK_KEY_Delete, 0, Gtk::RESPONSE_OK, "Delete note a?", true, "b,f,+"},
      {"/f", GDK_KEY_KP_Delete, 0, Gtk::RESPONSE_OK, "Delete FOLDER f?", true, "b,+"},
      {"/+", GDK_KEY_Delete, 0, Gtk::RESPONSE_OK, "", false, "b,+"},  // nothing to delete
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.modifiers));
    asked.clear();
    host.opened.clear();
    Select(c.row);
    AnswerDialogs(c.response);
    SendKey(window, c.key, c.modifiers);
    answer.disconnect();
    EXPECT_EQ(asked, c.asked);
    if (std::string(c.row) != "/+") {
      EXPECT_EQ(PathExists(File(c.row)), !c.deleted);
      EXPECT_EQ(Trashed(c.row).empty(), !c.deleted);
    }
    EXPECT_EQ(host.opened, c.deleted ? std::vector<std::string>{""} : std::vector<std::string>{});
    EXPECT_EQ(Level(), c.level);
  }
  EXPECT_EQ(ReadFileText(Trashed("/a.md")), "A");
  EXPECT_EQ(ReadFileText(Trashed("/f") + "/inner.md"), "I");
}

TEST_F(NavigationKeys, F2EditsTheSelectedRowsName) {
  MakeNote("/a.md", "A");
  MakeNote("/b.md", "B");
  MakeNote("/c.md", "C");
  Show();
  Select("/b.md");
  SendKey(window, GDK_KEY_F2);
  Gtk::Entry* entry = EditingEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->get_text(), "b");
  EXPECT_EQ(CursorPath(), "/b.md");

  // Delete in the name being edited is the entry's: it removes the
  // selected text, and no note goes.
  entry->select_region(0, -1);
  AnswerDialogs(Gtk::RESPONSE_OK);
  SendKey(window, GDK_KEY_Delete);
  answer.disconnect();
  EXPECT_EQ(asked, "");
  EXPECT_EQ(entry->get_text(), "");
  EXPECT_TRUE(PathExists(File("/b.md")));

  entry->set_text("renamed");
  SendKey(window, GDK_KEY_Return);
  EXPECT_EQ(EditingEntry(), nullptr);
  EXPECT_TRUE(PathExists(File("/renamed.md")));
  EXPECT_FALSE(PathExists(File("/b.md")));
  EXPECT_EQ(ReadFileText(File("/renamed.md")), "B");
  EXPECT_EQ(Level(), "a,c,renamed,+");

  // On the "+" row F2 starts a new name, and Escape leaves it as it was.
  Select("/+");
  SendKey(window, GDK_KEY_F2);
  ASSERT_NE(EditingEntry(), nullptr);
  EXPECT_EQ(EditingEntry()->get_text(), "");
  SendKey(window, GDK_KEY_Escape);
  EXPECT_EQ(EditingEntry(), nullptr);
  EXPECT_EQ(Level(), "a,c,renamed,+");
}

TEST_F(NavigationKeys, MenuKeyAndShiftF10OpenTheRowsMenuBesideIt) {
  for (const char* name : {"/a.md", "/b.md", "/c.md", "/d.md", "/e.md"}) MakeNote(name);
  Show();
  Gtk::Menu& menu = nav->ContextMenu();
  const struct {
    const char* row;
    guint key, modifiers;
  } cases[] = {
      {"/a.md", GDK_KEY_Menu, 0},
      {"/d.md", GDK_KEY_F10, GDK_SHIFT_MASK},
      {"/+", GDK_KEY_Menu, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Select(c.row);
    SendKey(window, c.key, c.modifiers);
    ASSERT_TRUE(RunUntil([&] { return menu.get_mapped(); }));
    RunFor(50);
    // The menu's top left is at the row's bottom left, on the screen.
    Gdk::Rectangle cell;
    view->get_cell_area(PathOf(c.row), *view->get_column(0), cell);
    int binX = 0, binY = 0, menuX = 0, menuY = 0;
    view->get_bin_window()->get_origin(binX, binY);
    menu.get_toplevel()->get_window()->get_origin(menuX, menuY);
    EXPECT_NEAR(menuY, binY + cell.get_y() + cell.get_height(), 8);
    EXPECT_NEAR(menuX, binX + cell.get_x(), 8);
    menu.popdown();
    ASSERT_TRUE(RunUntil([&] { return !menu.get_mapped(); }));
  }
  // F10 alone is not the menu's key.
  Select("/a.md");
  SendKey(window, GDK_KEY_F10);
  RunFor(100);
  EXPECT_FALSE(menu.get_mapped());
}
