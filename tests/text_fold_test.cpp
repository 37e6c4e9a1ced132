/*
 * Checks text_fold's case and accent folding and its byte map back to the source text. Also checks
 * note_lines' search over note text: which lines match, where matches are marked in the shown line
 * and in the note's own line, and how drawing links split words and are never searched.
 */
#include <gtest/gtest.h>

#include "index/note_lines.h"
#include "index/text_fold.h"

TEST(TextFold, IgnoresCaseAndAccentsButNotWhatMakesAnotherLetter) {
  struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"CAFÉ", "cafe"},
      {"Café", "cafe"},
      {"cafe\xCC\x81", "cafe"},  // e and a combining acute
      {"Straße", "strasse"},
      {"Ångström", "angstrom"},
      {"Dvořák", "dvorak"},
      {"ＡＢＣ１", "abc1"},  // full-width forms
      {"ﬁle", "file"},      // ligature
      {"İstanbul", "istanbul"},
      {"日本語", "日本語"},
      {"がっこう", "がっこう"},  // voicing marks make other kana
      {"한국어", "한국어"},      // syllables stay whole
      {"ΑΘΗΝΑ", "αθηνα"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},  // invalid UTF-8
  };
  // Compares bytes exactly; in the last case the invalid byte is replaced rather than dropped, so
  // the folded text keeps a mark where it was.
  for (const auto& c : cases) EXPECT_EQ(text_fold::Fold(c.text), c.folded) << c.text;
}

TEST(TextFold, MapsEveryFoldedByteBackToItsCharacter) {
  const std::string source = "Ça Straße É";
  text_fold::SMapped mapped;
  // Folds bytes 0 to size of source; origin maps each folded byte to the start of its source
  // character and ends with one extra entry equal to source.size().
  text_fold::AppendMapped(source, 0, source.size(), mapped);
  ASSERT_EQ(mapped.text, "ca strasse e");
  ASSERT_EQ(mapped.origin.size(), mapped.text.size() + 1);
  // "ss" both come from the two bytes of "ß".
  const size_t ss = mapped.text.find("ss");
  EXPECT_EQ(mapped.origin[ss], source.find("ß"));
  EXPECT_EQ(mapped.origin[ss + 1], source.find("ß"));
  EXPECT_EQ(mapped.origin[mapped.text.rfind('e')], source.find("É"));
  EXPECT_EQ(mapped.origin.back(), source.size());
}

namespace {

// A drawing link as a note holds it; the tests only check that its payload never matches and that
// it is shortened for display.
const std::string kLink = "![](ql:12,eJxjYGBgAAAABAAB)";

// Wraps each range in brackets, taking ranges as byte offsets in order and not overlapping; with
// source set, it marks the note's own line through source_ranges instead of the shortened display
// text.
std::string Marked(const note_lines::SLineMatch& line, bool source, const std::string& sourceLine = "") {
  const std::string& text = source ? sourceLine : line.text;
  std::string out;
  size_t at = 0;
  for (const auto& range : source ? line.source_ranges : line.ranges) {
    out += text.substr(at, range.start - at) + "[" + text.substr(range.start, range.end - range.start) + "]";
    at = range.end;
  }
  return out + text.substr(at);
}

}  // namespace

TEST(NoteLines, MarksEachMatchInTheShownLineAndInTheNotesOwnLine) {
  const std::string second = "Café " + kLink + " and CAFE" + kLink + "cafés";
  const std::string text = "first line\n" + second + "\r\nthird café\nlast";
  auto lines = note_lines::MatchLines(text, {"cafe"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, 2);
  EXPECT_EQ(lines[0].text, "Café ![](ql:…) and CAFE![](ql:…)cafés");
  EXPECT_EQ(Marked(lines[0], false), "[Café] ![](ql:…) and [CAFE]![](ql:…)[café]s");
  EXPECT_EQ(Marked(lines[0], true, second),
            "[Café] " + kLink + " and [CAFE]" + kLink + "[café]s");
  EXPECT_EQ(lines[1].line, 3);
  EXPECT_EQ(Marked(lines[1], false), "third [café]");
}

TEST(NoteLines, ADrawingLinkBreaksWordsAndItsPayloadIsNeverMatched) {
  const std::string text = "fore" + kLink + "cast\n" + kLink + "\nql: eJx";
  std::vector<bool> found;
  // found gets one flag per word; it is false here because the link splits fore from cast.
  EXPECT_TRUE(note_lines::MatchLines(text, {"forecast"}, &found).empty());
  EXPECT_FALSE(found[0]);
  for (const char* word : {"ejxjy", "12,", "ql:12", "aaab"}) {
    EXPECT_TRUE(note_lines::MatchLines(kLink, {word}).empty()) << word;
  }
  // The same letters as plain text are text.
  auto lines = note_lines::MatchLines(text, {"ejx"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, 3);
  // Each link folds to a newline, so fore, link, cast becomes two lines, and the link alone on its
  // own line leaves an empty one.
  EXPECT_EQ(note_lines::FoldedBody(text), "fore\ncast\n\n\nql: ejx");
}

TEST(NoteLines, OverlappingWordsShowAsOneRange) {
  auto lines = note_lines::MatchLines("a notebook here", {"note", "book", "ebo"});
  ASSERT_EQ(lines.size(), 1u);
  // note, ebo and book overlap or touch, so they merge into one range covering notebook.
  EXPECT_EQ(Marked(lines[0], false), "a [notebook] here");
}

TEST(NoteLines, DisplayLineShortensOnlyRealDrawingLinks) {
  EXPECT_EQ(note_lines::DisplayLine("x " + kLink + " y"), "x ![](ql:…) y");
  // Text that only looks like the start of a link stays as it is.
  EXPECT_EQ(note_lines::DisplayLine("write ![](ql: then"), "write ![](ql: then");
}
