/*
 * Turns note text into what search stores and shows, with drawing storage links cut out. TextSpans
 * splits a range into the pieces between links; FoldedBody folds those pieces for the index, and
 * MatchLines folds them again to find words, maps each hit back to note bytes, merges overlaps and
 * groups them by line. Shown builds each displayed line, putting the short link where each link
 * was cut out and moving ranges from note bytes to displayed bytes.
 */
#include "index/note_lines.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "document/drawing_link.h"
#include "index/text_fold.h"

namespace note_lines {

const char kShortDrawingLink[] = "![](ql:\xE2\x80\xA6)";

namespace {

// Text outside drawing links: [start, end) of the note.
struct SSpan {
  size_t start;
  size_t end;
};

const char kOpening[] = "![](ql:";

// A plain byte search for the opening comes before the full parse, so text without links is
// scanned once and not parsed.
bool MayHoldLink(const std::string& text, size_t from, size_t to) {
  return to > from && memmem(text.data() + from, to - from, kOpening, sizeof kOpening - 1) != nullptr;
}

std::vector<SSpan> TextSpans(const std::string& text, size_t from, size_t to) {
  std::vector<SSpan> spans;
  size_t at = from;
  SDrawingLink link;
  // Only links that close before `to` split the range; a link that runs past the end of a line
  // stays as text in that line.
  while (at <= to && MayHoldLink(text, at, to) && FindDrawingLink(text, at, link) && link.close < to) {
    spans.push_back({at, link.start});
    at = link.close + 1;
  }
  spans.push_back({at, to});
  return spans;
}

// The end of the source character that starts at `at`.
size_t CharEnd(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return at + 1;
  // Invalid or truncated UTF-8 (GLib returns -1 or -2) counts as one byte, so a highlight never
  // runs past the bytes of a broken character.
  if (g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at)) >= gunichar(-2)) return at + 1;
  return size_t(g_utf8_next_char(text.data() + at) - text.data());
}

size_t LineEnd(const std::string& text, size_t start) {
  size_t end = text.find('\n', start);
  return end == std::string::npos ? text.size() : end;
}

// Shows line [start, end) of `text` and maps ranges of the note into it.
SLineMatch Shown(const std::string& text, size_t start, size_t end, int number,
                 const std::vector<SRange>& noteRanges) {
  // A CRLF line is shown without its carriage return, and ranges are clipped to the shortened end.
  if (end > start && text[end - 1] == '\r') --end;
  SLineMatch match;
  match.line = number;
  struct SPiece {
    size_t source;
    size_t shown;
    size_t length;
  };
  std::vector<SPiece> pieces;
  bool first = true;
  for (const SSpan& span : TextSpans(text, start, end)) {
    // Each link between two spans becomes the short form; e.g. text, link, text shows as the first
    // text, kShortDrawingLink, then the second text.
    if (!first) match.text += kShortDrawingLink;
    first = false;
    pieces.push_back({span.start, match.text.size(), span.end - span.start});
    match.text.append(text, span.start, span.end - span.start);
  }
  // Maps a note offset to the shown text; an offset exactly at a piece's end maps into that piece,
  // so range ends resolve, and an offset inside a removed link gives 0.
  auto shownAt = [&pieces](size_t source) {
    for (const SPiece& piece : pieces)
      if (source >= piece.source && source <= piece.source + piece.length) return piece.shown + source - piece.source;
    return size_t(0);
  };
  for (const SRange& range : noteRanges) {
    // Clips each note range to this line; e.g. a hit [8,20) on the line [10,15) gives source range
    // [0,5).
    const size_t s = std::max(range.start, start), e = std::min(range.end, end);
    if (s >= e) continue;
    match.source_ranges.push_back({s - start, e - start});
    match.ranges.push_back({shownAt(s), shownAt(e)});
  }
  return match;
}

}  // namespace

std::string FoldedBody(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  bool first = true;
  for (const SSpan& span : TextSpans(text, 0, text.size())) {
    // Joining spans with a line break keeps a stored word from running across a link.
    if (!first) body += '\n';
    first = false;
    body += text_fold::Fold(text.substr(span.start, span.end - span.start));
  }
  return body;
}

std::string DisplayLine(const std::string& line) { return Shown(line, 0, line.size(), 1, {}).text; }

std::vector<SLineMatch> MatchLines(const std::string& text, const std::vector<std::string>& words,
                                   std::vector<bool>* found) {
  if (found) found->assign(words.size(), false);
  // Fold each span apart, so that a word never matches across a link.
  std::vector<SRange> hits;
  for (const SSpan& span : TextSpans(text, 0, text.size())) {
    text_fold::SMapped folded;
    text_fold::AppendMapped(text, span.start, span.end, folded);
    for (size_t w = 0; w < words.size(); ++w) {
      const std::string& word = words[w];
      if (word.empty()) continue;
      // Every occurrence counts, overlapping ones too, because each search resumes one byte after
      // the previous hit.
      for (size_t at = folded.text.find(word); at != std::string::npos; at = folded.text.find(word, at + 1)) {
        if (found) (*found)[w] = true;
        // folded.origin maps each folded byte to its note byte; the hit ends after the whole
        // source character of its last folded byte, so a character that folds to several bytes is
        // marked entirely.
        hits.push_back({folded.origin[at], CharEnd(text, folded.origin[at + word.size() - 1])});
      }
    }
  }
  std::sort(hits.begin(), hits.end(), [](const SRange& a, const SRange& b) { return a.start < b.start; });
  // Overlapping hits (one word inside another) show as one range.
  std::vector<SRange> merged;
  for (const SRange& hit : hits) {
    // Touching ranges merge as well: [2,5) and [5,8) become [2,8).
    if (!merged.empty() && hit.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, hit.end);
    else
      merged.push_back(hit);
  }

  std::vector<SLineMatch> lines;
  size_t next = 0, lineStart = 0;
  int number = 1;
  while (next < merged.size()) {
    const size_t end = LineEnd(text, lineStart);
    // Lines without hits are passed over, but still counted, so line numbers match the note.
    if (merged[next].start > end) {
      lineStart = end + 1;
      ++number;
      continue;
    }
    std::vector<SRange> here;
    while (next < merged.size() && merged[next].start <= end) here.push_back(merged[next++]);
    lines.push_back(Shown(text, lineStart, end, number, here));
    // The last line has no newline after it, so there is no further line start to move to.
    if (end == text.size()) break;
    lineStart = end + 1;
    ++number;
  }
  return lines;
}

SLineMatch LineAt(const std::string& text, size_t offset, size_t end) {
  offset = std::min(offset, text.size());
  int number = 1;
  size_t start = 0;
  // Counts the newlines before `offset` to find its line; an offset on a newline belongs to the
  // line that newline ends.
  for (size_t at = text.find('\n'); at != std::string::npos && at < offset; at = text.find('\n', at + 1)) {
    ++number;
    start = at + 1;
  }
  return Shown(text, start, LineEnd(text, start), number, {{offset, end}});
}

}  // namespace note_lines
