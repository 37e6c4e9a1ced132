/*
 * Tests the text shown for search results. It covers thousands grouping in counts and in the
 * indexing progress line, and the summary of matches and notes. It also covers the markup for
 * result lines and note paths, where matches are wrapped in <b> and other text is escaped.
 */
#include "find/search_text.h"

#include <gtest/gtest.h>

namespace {

using note_lines::SRange;

TEST(SearchText, NumbersAreGroupedByThousands) {
  struct {
    size_t n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {2345, "2,345"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(search_text::Grouped(c.n), c.text);
  // The noun stays singular only when the total is 1.
  EXPECT_EQ(search_text::Progress(2345, 10000), "Indexing 2,345 of 10,000 notes");
  EXPECT_EQ(search_text::Progress(1, 1), "Indexing 1 of 1 note");
}

TEST(SearchText, TheSummaryCountsMatchesAndNotesAndSaysWhenNothingMatched) {
  SSearchResults results;
  results.query = "caf\u00e9 <b>";
  // With no notes, the summary quotes the query as typed, without escaping it.
  EXPECT_EQ(search_text::Summary(results), "No notes contain \u201ccaf\u00e9 <b>\u201d");
  results.notes.resize(1);
  results.note_count = 1;
  results.match_count = 1;
  EXPECT_EQ(search_text::Summary(results), "1 match in 1 note");
  results.notes.resize(100);
  results.note_count = 1234;
  results.match_count = 4321;
  results.complete = false;
  // When the results are incomplete, the summary sets the number of notes held against note_count.
  EXPECT_EQ(search_text::Summary(results), "4,321 matches in the first 100 of 1,234 notes");
  results.complete = true;
  results.note_count = 100;
  EXPECT_EQ(search_text::Summary(results), "4,321 matches in 100 notes");
}

TEST(SearchText, LinesShowTheirMatchesInBoldEscapedAndInView) {
  struct {
    const char* name;
    std::string text;
    std::vector<SRange> ranges;
    const char* markup;
  } cases[] = {
      {"plain", "a cafe here", {{2, 6}}, "a <b>cafe</b> here"},
      {"markup characters", "<a> & cafe", {{6, 10}}, "&lt;a&gt; &amp; <b>cafe</b>"},
      {"several, out of order", "one two one", {{8, 11}, {0, 3}}, "<b>one</b> two <b>one</b>"},
      {"multibyte", "\u65e5\u672c\u8a9e\u306e caf\u00e9", {{0, 6}, {13, 18}},
       "<b>\u65e5\u672c</b>\u8a9e\u306e <b>caf\u00e9</b>"},
      {"a range past the end is cut", "abc", {{1, 9}}, "a<b>bc</b>"},
      {"overlapping ranges", "abcdef", {{0, 4}, {2, 6}}, "<b>abcd</b><b>ef</b>"},
      // Far into a long line: the text before is cut at a word.
      {"far in", std::string(60, 'x') + " lorem ipsum dolor sit amet, the word is cafe", {{101, 105}},
       "\u2026sit amet, the word is <b>cafe</b>"},
  };
  // Ranges are byte offsets. In the multibyte case the first two characters take bytes 0 to 6, and
  // café starts at 13, after twelve bytes of text and a space. In the far-in case, 61 bytes of x
  // and space plus 40 of words put cafe at 101. Overlapping ranges give two separate bold spans.
  for (const auto& c : cases) EXPECT_EQ(search_text::LineMarkup(c.text, c.ranges), c.markup) << c.name;
}

TEST(SearchText, PathsShowTheirMatchedLettersInBold) {
  // Indices count characters, not bytes, and neighbouring indices share one bold span: 6 and 7
  // bold "Id", and é at index 8 is bolded whole.
  EXPECT_EQ(search_text::PathMarkup("/Work/Ideas.md", {1, 6, 7}), "/<b>W</b>ork/<b>Id</b>eas.md");
  EXPECT_EQ(search_text::PathMarkup("/a&b/Caf\u00e9.md", {3, 8}), "/a&amp;<b>b</b>/Caf<b>\u00e9</b>.md");
  EXPECT_EQ(search_text::PathMarkup("/x.md", {}), "/x.md");
  // The name drops the folder and the .md ending. A note at the top of the base has / as its
  // folder.
  EXPECT_EQ(search_text::NoteName("/Work/Ideas.md"), "Ideas");
  EXPECT_EQ(search_text::NoteFolder("/Work/Ideas.md"), "/Work");
  EXPECT_EQ(search_text::NoteFolder("/Ideas.md"), "/");
}

}  // namespace
