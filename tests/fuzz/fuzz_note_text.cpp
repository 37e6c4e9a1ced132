// Search's reading of note text: folding, matching lines, shortening
// drawing links, finding links between notes, parsing typed words and
// fuzzy matching of paths. The first line of the input is what is typed,
// the rest the note. Every range given back must lie inside its text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "index/fuzzy_match.h"
#include "index/note_lines.h"
#include "index/note_links.h"
#include "index/search_words.h"
#include "index/text_fold.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

size_t LineCount(const std::string& text) {
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string typed = input.substr(0, newline);
  const std::string text = newline == std::string::npos ? "" : input.substr(newline + 1);

  text_fold::SMapped mapped;
  text_fold::AppendMapped(text, 0, text.size(), mapped);
  Check(mapped.origin.size() == mapped.text.size() + 1);
  for (size_t i = 0; i + 1 < mapped.origin.size(); ++i) Check(mapped.origin[i] < text.size());
  Check(mapped.text == text_fold::Fold(text));

  const auto words = SearchWords(typed);
  std::vector<bool> found;
  int last = 0;
  for (const auto& line : note_lines::MatchLines(text, words, &found)) {
    Check(line.line > last && size_t(line.line) <= LineCount(text));
    last = line.line;
    Check(!line.ranges.empty() && line.ranges.size() == line.source_ranges.size());
    for (const auto& range : line.ranges) Check(range.start < range.end && range.end <= line.text.size());
    for (const auto& range : line.source_ranges) Check(range.start < range.end);
  }
  Check(found.size() == words.size());
  note_lines::FoldedBody(text);

  for (const auto& link : note_links::FindLinks(text)) {
    Check(link.start < link.end && link.end <= text.size());
    const std::string path = note_links::LinkedPath("/a/b.md", link.target);
    Check(path.empty() || path[0] == '/');
    const auto shown = note_lines::LineAt(text, link.start, link.end);
    Check(shown.line >= 1 && size_t(shown.line) <= LineCount(text));
  }

  SFuzzyMatch match;
  if (FuzzyMatch(typed.substr(0, 64), text.substr(0, 256), match))
    for (size_t at : match.positions) Check(at < text.size());
  return 0;
}
