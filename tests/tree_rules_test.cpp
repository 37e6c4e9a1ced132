/*
 * Tests the naming, ordering and path rules of tree_rules.h. It covers which file names count as
 * hidden or as notes, what file a typed name becomes, how SortKey and CompareSortKeys order rows,
 * whether one path lies under another, and which names are usable. The last test sorts one level
 * with SortLevel in C.UTF-8 and in every other installed UTF-8 locale. It checks that each
 * neighbouring pair agrees with CompareSortKeys, then restores the process locale it started with.
 */
#include "tree/tree_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

TEST(TreeRules, WhichNamesAreNotes) {
  struct Case {
    const char* name;
    bool hidden, note;
    const char* stem;
  } cases[] = {
      {"a.md", false, true, "a"},          {"b.md.md", false, false, ""},
      {"c.MD", false, false, ""},          {".hidden.md", true, true, ".hidden"},
      {"notes.txt", false, false, ""},     {"ab", false, false, ""},
      {"x.mdx", false, false, ""},         {".md", true, true, ""},
      {"a b.md", false, true, "a b"},
  };
  // The stem is only checked for names that are notes; ".md" alone is hidden and a note with an
  // empty stem, and the extension is case-sensitive.
  for (const Case& c : cases) {
    std::string stem;
    EXPECT_EQ(IsHiddenName(c.name), c.hidden) << c.name;
    EXPECT_EQ(IsNoteName(c.name, &stem), c.note) << c.name;
    if (c.note) {
      EXPECT_EQ(stem, c.stem) << c.name;
    }
  }
}

// What a name typed on a "+" row or over a note's name makes on disk.
TEST(TreeRules, TypedNoteNames) {
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {
      {"Plan", "Plan.md"},         {"Plan.md", "Plan.md"},  // a typed ".md" is the extension
      {"v1.2", "v1.2.md"},         {"Plan.MD", "Plan.MD.md"},
      {"md", "md.md"},             {"a b.md", "a b.md"},
      {"Plan.md.md", ""},          {"x.mdx", ""},  // the first ".md" would end the name: hidden
      {"a.md b", ""},              {".md", ""},
  };
  // An empty expected file means NoteFileName refuses the typed name.
  for (const Case& c : cases) EXPECT_EQ(NoteFileName(c.typed), c.file) << c.typed;
}

TEST(TreeRules, OrderKeysPlaceRowsAsText) {
  struct Case {
    const char *orderA, *nameA, *orderB, *nameB;
    int expected;
  } cases[] = {
      {"a", "zeta", "", "beta", -1},  // the order key wins over the name
      {"a", "Zeta", "", "beta", -1},
      {"", "beta", "a", "zeta", 1},
      {"10", "x", "9", "y", -1},       // keys are text, not numbers
      {"", "same", "", "same", 1},     // never equal
  };
  for (const Case& c : cases) {
    // A row with an order key comes before one without, and two identical keys still give 1 rather
    // than 0.
    EXPECT_EQ(CompareSortKeys(SortKey(c.orderA, c.nameA), SortKey(c.orderB, c.nameB)), c.expected)
        << c.nameA << " vs " << c.nameB;
  }
}

TEST(TreeRules, PathLeadsOnlyIntoWholeFolderNames) {
  EXPECT_TRUE(PathLeadsTo("/Work", "/Work/Ideas.md"));
  EXPECT_TRUE(PathLeadsTo("/Work/Ideas.md", "/Work/Ideas.md"));
  EXPECT_FALSE(PathLeadsTo("/Work", "/Workshop/Ideas.md"));
  // A path never leads to its own parent folder.
  EXPECT_FALSE(PathLeadsTo("/Work/Ideas.md", "/Work"));
}

TEST(TreeRules, UsableNames) {
  EXPECT_TRUE(IsUsableName("Ideas"));
  // Shell-special characters pass; of the names shown, only the empty one and one with a slash are
  // refused.
  EXPECT_TRUE(IsUsableName("it's $(odd) `name`"));
  EXPECT_FALSE(IsUsableName(""));
  EXPECT_FALSE(IsUsableName("a/b"));
}

// A level sorted at once must come out as the rows' pairwise comparison
// places them, in the locale's collation: in C.UTF-8 and in every other
// UTF-8 locale installed.
TEST(TreeRules, SortedLevelFollowsThePairwiseOrder) {
  // The entries mix case, accents, a CJK name, sharp s against "ss", punctuation and
  // numeric-looking order keys, so that collation differences between locales show.
  const std::vector<SLevelEntry> entries = {
      {"beta", "", false, false},       {"Alpha", "", true, false},   {"alpha", "", false, false},
      {"\u00e9t\u00e9", "", false, false}, {"ete", "", false, false}, {"\u00c9t\u00e9", "", true, false},
      {"Zeta", "a", false, false},      {"ten", "10", false, false},  {"nine", "9", true, false},
      {"a b", "", false, false},        {"a-b", "", false, false},    {"a_b", "", false, false},
      {"\u65e5\u672c", "", false, false}, {"\u00df", "", false, false}, {"ss", "", false, false},
      {"1", "", false, false},          {"~", "", false, false},      {"last", "zz", true, false},
  };
  std::vector<std::string> locales = {"C.UTF-8"};
  if (FILE* list = popen("locale -a 2>/dev/null", "r")) {
    char line[256];
    while (fgets(line, sizeof line, list)) {
      std::string name = line;
      // Strips the newline that fgets leaves at the end of each name.
      name.erase(name.find_last_not_of("\n") + 1);
      if (name != "C.UTF-8" && (name.find("UTF-8") != std::string::npos || name.find("utf8") != std::string::npos))
        locales.push_back(name);
    }
    pclose(list);
  }
  // Copied into a string because a later setlocale call may overwrite the buffer it returns.
  const std::string saved = setlocale(LC_ALL, nullptr);
  for (const std::string& locale : locales) {
    // A listed locale that cannot be set is skipped, not failed.
    if (!setlocale(LC_ALL, locale.c_str())) continue;
    SCOPED_TRACE(locale);
    std::vector<SLevelEntry> sorted = entries;
    SortLevel(sorted);
    ASSERT_EQ(sorted.size(), entries.size());
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
      const SLevelEntry &a = sorted[i], &b = sorted[i + 1];
      // b is compared against a and must give 1, so each neighbouring pair must be in the order
      // the comparison gives.
      EXPECT_EQ(CompareSortKeys(SortKey(b.order, b.name), SortKey(a.order, a.name)), 1)
          << a.name << " before " << b.name;
    }
    // Nothing lost or doubled, and what an entry carries goes with it.
    for (const SLevelEntry& e : entries) {
      // Found by name, which works because every name in the list is distinct.
      auto found = std::find_if(sorted.begin(), sorted.end(), [&](const SLevelEntry& s) { return s.name == e.name; });
      ASSERT_NE(found, sorted.end()) << e.name;
      EXPECT_EQ(found->order, e.order);
      EXPECT_EQ(found->folder, e.folder);
    }
  }
  setlocale(LC_ALL, saved.c_str());
}
