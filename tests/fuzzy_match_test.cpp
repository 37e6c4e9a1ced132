#include <gtest/gtest.h>

#include "index/fuzzy_match.h"

namespace {

std::vector<std::string> Ranked(const std::string& pattern, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& result : RankPaths(pattern, paths)) out.push_back(result.path);
  return out;
}

}  // namespace

TEST(FuzzyMatch, NeedsTheLettersInOrderWhateverTheirCaseAndAccents) {
  struct {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"wid", "/Work/Ideas.md", true},       {"WORKIDEAS", "/Work/Ideas.md", true},
      {"work ideas", "/Work/Ideas.md", true}, {"diw", "/Work/Ideas.md", false},
      {"cafe", "/Café visits.md", true},      {"日本", "/メモ/日本語.md", true},
      {"", "/anything.md", true},             {"x", "/Work/Ideas.md", false},
  };
  SFuzzyMatch match;
  for (const auto& c : cases) EXPECT_EQ(FuzzyMatch(c.pattern, c.path, match), c.matches) << c.pattern << " " << c.path;
}

TEST(FuzzyMatch, RanksWordStartsAndRunsOfLettersFirst) {
  struct {
    const char* pattern;
    std::vector<std::string> paths;  // best first
  } cases[] = {
      // Word starts beat letters scattered inside words.
      {"wi", {"/Work/Ideas.md", "/Swimming.md"}},
      // A run of letters beats the same letters apart.
      {"plan", {"/Plans.md", "/Pool lanes.md", "/People/Lantern.md"}},
      // The file name beats the folders above it.
      {"ideas", {"/Ideas.md", "/Ideas/Other.md"}},
      // Capitals inside a word start a word.
      {"nb", {"/NoteBook.md", "/Nimble.md"}},
      // Ties: shorter first.
      {"log", {"/Log.md", "/Logbook.md"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> shuffled(c.paths.rbegin(), c.paths.rend());
    EXPECT_EQ(Ranked(c.pattern, shuffled), c.paths) << c.pattern;
  }
}

TEST(FuzzyMatch, GivesThePositionsToShowInBold) {
  SFuzzyMatch match;
  ASSERT_TRUE(FuzzyMatch("wid", "/Work/Ideas.md", match));
  EXPECT_EQ(match.positions, (std::vector<size_t>{1, 6, 7}));
  // Byte offsets of whole characters in UTF-8 paths.
  ASSERT_TRUE(FuzzyMatch("cv", "/Café visits.md", match));
  EXPECT_EQ(match.positions, (std::vector<size_t>{1, 7}));
  EXPECT_EQ(RankPaths("a", {"/a.md", "/b.md", "/ab.md"}, 1).size(), 1u);
}
