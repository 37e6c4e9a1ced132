// Finding notes in the real binary, with keys and clicks through the X
// server: the search across notes, the quick switcher, and a link to a
// note that does not exist yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/process.h"
#include "support/test_util.h"
#include "support/x_keyboard.h"

namespace {

class FindEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(system(("ln -s '" QL_SOURCE_DIR "/data' '" + dir / "data" + "' && ln -s '" QL_SOURCE_DIR
                      "/sourceview' '" + dir / "sourceview" + "' && mkdir -p '" + dir / "notesbase/Work" + "'")
                         .c_str()),
              0);
    WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/a.md", "use_headerbar": false})");
    // The whole note is one long link, so a click anywhere on its text
    // lands on it.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "follow this link to the note that is not there yet ";
    WriteFileText(dir / "notesbase/a.md", "[" + words + "](Missing%20Note.md)\n");
    WriteFileText(dir / "notesbase/Work/Target.md", "first line\nthe quokka lives here\n");
    WriteFileText(dir / "notesbase/Other.md", "nothing to see\n");
  }

  void Close(CProcessUnderTest& app) {
    ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
    ASSERT_EQ(app.Wait(30), 0) << app.Stderr();
  }

  TempDir dir;
};

TEST_F(FindEndToEnd, SearchSwitcherAndAMissingLinkWithKeysAndClicks) {
  CProcessUnderTest app({{"QL_DEVEL", dir.path()}});
  ASSERT_TRUE(WaitForTitle(app.pid(), "/a.md - Quillon", 30)) << app.Stderr();
  usleep(1000000);  // highlighting settles; the index is built
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(WindowGeometry(app.pid(), 5, x, y, width, height));
  CXKeyboard hand;
  ASSERT_TRUE(hand.Available());
  ASSERT_TRUE(hand.Focus(app.pid(), width / 2, height / 2, 5));

  // A click on the link: the note stays open, and Create (Alt+C) makes
  // the missing note and opens it.
  bool clicked = false;
  for (int down = 120; down < height / 2 && !clicked; down += 40) {
    hand.ClickAt(x + width / 2, y + down);
    usleep(300000);
    app.Wait(0);  // collects what it printed
    clicked = app.Stdout().find("clicked link 'Missing%20Note.md'") != std::string::npos;
  }
  ASSERT_TRUE(clicked) << app.Stdout();
  usleep(300000);
  EXPECT_TRUE(WaitForTitle(app.pid(), "/a.md - Quillon", 1));
  EXPECT_FALSE(PathExists(dir / "notesbase/Missing Note.md"));
  hand.Chord({"Alt_L", "c"});
  EXPECT_TRUE(WaitForTitle(app.pid(), "/Missing Note.md - Quillon", 10)) << app.Stderr();
  EXPECT_TRUE(PathExists(dir / "notesbase/Missing Note.md"));

  // Ctrl+Shift+F, a word, Enter: its note opens with the match selected.
  hand.Chord({"Control_L", "Shift_L", "f"});
  hand.Type("quokka", 30);
  hand.Chord({"Return"});
  ASSERT_TRUE(WaitForTitle(app.pid(), "/Work/Target.md - Quillon", 10)) << app.Stderr();
  usleep(300000);
  EXPECT_EQ(CXKeyboard::PrimarySelection(), "quokka");

  // Ctrl+P, part of a name, Enter: that note opens.
  hand.Chord({"Control_L", "p"});
  hand.Type("oth", 30);
  hand.Chord({"Return"});
  EXPECT_TRUE(WaitForTitle(app.pid(), "/Other.md - Quillon", 10)) << app.Stderr();

  Close(app);
  EXPECT_EQ(ReadFileText(dir / "notesbase/Work/Target.md"), "first line\nthe quokka lives here\n");
  EXPECT_EQ(ReadFileText(dir / "notesbase/Missing Note.md"), "");
}

}  // namespace
