#pragma once

#include <string>
#include <vector>

// The lines of a note as search shows them, and where words stand in them.
// A drawing's storage link is one break between words: its payload is
// never matched, and it is shown as "![](ql:…)".
namespace note_lines {

// What a shown drawing link looks like.
extern const char kShortDrawingLink[];

// A range of bytes [start, end).
struct SRange {
  size_t start = 0;
  size_t end = 0;
};

struct SLineMatch {
  int line = 0;                       // from 1
  std::string text;                   // the line, drawing links shortened
  std::vector<SRange> ranges;         // matched bytes of `text`
  std::vector<SRange> source_ranges;  // the same bytes in the note's own line
};

// The folded text the index keeps for a note: drawing links become line
// breaks, so no word runs through one.
std::string FoldedBody(const std::string& text);

// A line with its drawing links shortened.
std::string DisplayLine(const std::string& line);

// The lines of `text` that hold at least one of `words` (folded, see
// text_fold), in file order. `found`, when given, receives for each word
// whether it occurs anywhere in the text.
std::vector<SLineMatch> MatchLines(const std::string& text, const std::vector<std::string>& words,
                                   std::vector<bool>* found = nullptr);

// The line of `text` that holds byte `offset`, as MatchLines shows it,
// with the range [offset, end) marked.
SLineMatch LineAt(const std::string& text, size_t offset, size_t end);

}  // namespace note_lines
