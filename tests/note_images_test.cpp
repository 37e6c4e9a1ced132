// Which pictures a note shows from ".images", and carrying them to another
// folder, on real files in a temporary folder.
#include "tree/note_images.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_util.h"

namespace {

using note_images::ECarry;

// Each case hands a note's text to LinkedNames and expects the names relative to ".images", each
// once and in the order first met; a name that leaves the folder, whether by a plain or
// percent-escaped "..", or is empty yields nothing, as do links into other folders, absolute paths
// and schemes, while a link's bracketed text and a bare mention are no targets.
TEST(NoteImagesTest, LinkedNamesAreTheTargetsInsideImages) {
  // The name only labels a failing case; text is the note and names the exact list expected.
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"a pasted image", "x ![](.images/0123456789abcdef.png) y", {"0123456789abcdef.png"}},
      {"alt text, a title, a plain link", "![a photo](.images/a.png \"title\") and [see](.images/b.jpg)",
       {"a.png", "b.jpg"}},
      {"percent escapes, as the editor decodes them", "![](.images/my%20picture.png)", {"my picture.png"}},
      {"angle brackets keep a space", "![](<.images/two words.png>)", {"two words.png"}},
      {"\"./\" in front", "![](./.images/c.png)", {"c.png"}},
      {"a sub-folder", "![](.images/2024/d.png)", {"2024/d.png"}},
      {"parentheses in the name", "![](.images/plan(v2).png) after)", {"plan(v2).png"}},
      {"a reference definition", "![pic][p]\n\n  [p]: .images/e.png \"t\"\n", {"e.png"}},
      {"each name once, in order", "![](.images/b.png) ![](.images/a.png) ![](.images/b.png)", {"b.png", "a.png"}},
      {"other folders and schemes are not ours",
       "![](images/x.png) ![](../.images/y.png) ![](/abs/.images/z.png) ![](ql:12,eJw=) ![](data:image/png;base64,AA==)",
       {}},
      {"names that leave .images", "![](.images/../secret.md) ![](.images/a/../../b) ![](.images/) ![](.images/%2E%2E/c)",
       {}},
      {"a link's text is no target", "[.images/x.png](other.md) .images/y.png", {}},
  };
  // Comparing whole vectors makes order and duplicates count, not only membership.
  for (const auto& c : cases) EXPECT_EQ(note_images::LinkedNames(c.text), c.names) << c.name;
}

// Each test gets fresh "from" and "to" folders under its own temporary folder; only "from" starts
// with ".images", so a test that wants one in "to" makes it itself.
class CarryTest : public ::testing::Test {
protected:
  void SetUp() override {
    from = temp / "from";
    to = temp / "to";
    mkdir(from.c_str(), 0755);
    mkdir(to.c_str(), 0755);
    mkdir((from + "/.images").c_str(), 0755);
  }
  // The name may hold a sub-folder such as "2024/a b.png", which the caller creates first.
  void Picture(const std::string& folder, const std::string& name, const std::string& bytes) {
    WriteFileText(folder + "/.images/" + name, bytes);
  }
  // Finds the outcome reported for one name; an unreported name fails the test, and FAILED is
  // returned only so the function has a value.
  ECarry ResultOf(const std::vector<note_images::SCarried>& carried, const std::string& name) {
    for (const auto& item : carried)
      if (item.name == name) return item.result;
    ADD_FAILURE() << name << " not reported";
    return ECarry::FAILED;
  }

  TempDir temp;
  std::string from, to;
};

// The four linked names cover the four outcomes: new.png is absent in "to" (COPIED), same.png has
// equal bytes there (PRESENT), clash.png has other bytes there (KEPT), and gone.png is not in
// "from" at all (MISSING).
TEST_F(CarryTest, PicturesComeAlongAndNothingIsReplacedOrTakenAway) {
  Picture(from, "new.png", "NEW");
  Picture(from, "same.png", "SAME");
  Picture(from, "clash.png", "MINE");
  mkdir((to + "/.images").c_str(), 0755);
  Picture(to, "same.png", "SAME");
  Picture(to, "clash.png", "THEIRS");
  Picture(from, "unlinked.png", "NOT SHOWN");
  const std::string text =
      "![](.images/new.png) ![](.images/same.png)\n![](.images/clash.png) ![](.images/gone.png)\n";

  const auto carried = note_images::Carry(text, from, to);
  // Four, not five: unlinked.png sits in "from" but no link names it, so it is neither carried nor
  // reported.
  ASSERT_EQ(carried.size(), 4u);
  EXPECT_EQ(ResultOf(carried, "new.png"), ECarry::COPIED);
  EXPECT_EQ(ResultOf(carried, "same.png"), ECarry::PRESENT);
  EXPECT_EQ(ResultOf(carried, "clash.png"), ECarry::KEPT);
  EXPECT_EQ(ResultOf(carried, "gone.png"), ECarry::MISSING);

  EXPECT_EQ(ReadFileText(to + "/.images/new.png"), "NEW");
  EXPECT_EQ(ReadFileText(to + "/.images/clash.png"), "THEIRS");  // never overwritten
  EXPECT_FALSE(PathExists(to + "/.images/unlinked.png"));
  EXPECT_FALSE(PathExists(to + "/.images/gone.png"));
  // The originals stay for the notes left behind.
  for (const char* name : {"new.png", "same.png", "clash.png", "unlinked.png"})
    EXPECT_TRUE(PathExists(from + "/.images/" + name)) << name;
  EXPECT_EQ(ReadFileText(from + "/.images/clash.png"), "MINE");

  // Moved back and forth: what is there already stays as it is.
  const auto again = note_images::Carry(text, from, to);
  // After the first carry new.png exists in "to" with the same bytes, so it now counts as present,
  // and the clash still does not overwrite.
  EXPECT_EQ(ResultOf(again, "new.png"), ECarry::PRESENT);
  EXPECT_EQ(ResultOf(again, "clash.png"), ECarry::KEPT);
}

// "to/deeper" does not exist yet, and "%20" in the link must be decoded to find "a b.png".
TEST_F(CarryTest, TheDestinationFolderIsMadeWithItsSubFolders) {
  mkdir((from + "/.images/2024").c_str(), 0755);
  Picture(from, "2024/a b.png", "A");
  const auto carried = note_images::Carry("![](.images/2024/a%20b.png)", from, to + "/deeper");
  ASSERT_EQ(carried.size(), 1u);
  // The error text is printed only to explain an unexpected result.
  EXPECT_EQ(carried[0].result, ECarry::COPIED) << carried[0].error;
  EXPECT_EQ(ReadFileText(to + "/deeper/.images/2024/a b.png"), "A");
  // The same folder: nothing to carry.
  EXPECT_TRUE(note_images::Carry("![](.images/2024/a%20b.png)", from, from).empty());
}

// A plain file named ".images" blocks making the folder, so the copy must fail without touching
// that file or the source picture.
TEST_F(CarryTest, AFailedCopyIsReportedAndLeavesNoPartOfAFile) {
  Picture(from, "a.png", "A");
  // ".images" in the destination is a file: nothing can go inside.
  WriteFileText(to + "/.images", "not a folder");
  const auto carried = note_images::Carry("![](.images/a.png)", from, to);
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0].result, ECarry::FAILED);
  EXPECT_FALSE(carried[0].error.empty());
  EXPECT_EQ(ReadFileText(to + "/.images"), "not a folder");
  EXPECT_TRUE(PathExists(from + "/.images/a.png"));

  // A destination that cannot be written (root may write anywhere).
  if (geteuid() == 0) return;
  // Mode 0555 lets the folder be read and entered but not written, so ".images" cannot be made
  // inside it.
  const std::string locked = temp / "locked";
  mkdir(locked.c_str(), 0555);
  const auto refused = note_images::Carry("![](.images/a.png)", from, locked);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].result, ECarry::FAILED);
}

}  // namespace
