/*
 * Finds the Markdown links in a note so the index can store what each one points to. FindLinks
 * walks the text line by line, skips fenced blocks and code spans, and takes either a reference
 * definition at the start of a line or the inline links anywhere in it; image links are passed
 * over. Destination reads the target for both forms, and LinkedPath keeps a target only when
 * note_link interprets it as a note.
 */
#include "index/note_links.h"

#include "document/note_link.h"

namespace note_links {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A fence line ("```" or "~~~", up to three spaces in): its marker, else "".
std::string FenceMarker(const std::string& text, size_t lineStart, size_t lineEnd) {
  size_t p = lineStart;
  while (p < lineEnd && p - lineStart < 3 && text[p] == ' ') ++p;
  if (p >= lineEnd || (text[p] != '`' && text[p] != '~')) return "";
  size_t q = p;
  while (q < lineEnd && text[q] == text[p]) ++q;
  return q - p >= 3 ? text.substr(p, q - p) : "";
}

// The destination at `p` (after "(" or ": "): "<...>" or a run without
// blanks whose parentheses balance. Sets `end` after it.
bool Destination(const std::string& text, size_t p, size_t lineEnd, std::string& target, size_t& end) {
  // Angle-bracket form: the target is everything between '<' and the next '>' on the same line,
  // blanks included.
  if (p < lineEnd && text[p] == '<') {
    const size_t close = text.find('>', p + 1);
    if (close == std::string::npos || close >= lineEnd) return false;
    target = text.substr(p + 1, close - p - 1);
    end = close + 1;
    return true;
  }
  int depth = 0;
  size_t q = p;
  for (; q < lineEnd && !IsBlank(text[q]); ++q) {
    // A backslash skips the next character, so an escaped parenthesis never changes the depth.
    if (text[q] == '\\' && q + 1 < lineEnd) {
      ++q;
      continue;
    }
    if (text[q] == '(') ++depth;
    // An unmatched ')' ends the destination, so "a(b)c)" yields "a(b)c" and leaves the last ')' to
    // the caller.
    if (text[q] == ')' && depth-- == 0) break;
  }
  target = text.substr(p, q - p);
  end = q;
  // An empty destination is no link.
  return q > p;
}

// "[...](dest ...)" starting at the "[" at `p`; false when there is none.
bool InlineLink(const std::string& text, size_t p, size_t lineEnd, SLink& link, size_t& next) {
  int depth = 0;
  size_t q = p;
  for (; q < lineEnd; ++q) {
    if (text[q] == '\\') {
      ++q;
      continue;
    }
    if (text[q] == '[') ++depth;
    // The label ends at the bracket that balances the opening one, so in "[a [b] c](x)" the whole
    // "a [b] c" is the label.
    if (text[q] == ']' && --depth == 0) break;
  }
  // When no link is found, scanning resumes just after this '[', so an inner '[' can still start
  // one.
  next = p + 1;
  if (q + 1 >= lineEnd || text[q + 1] != '(') return false;
  size_t d = q + 2;
  while (d < lineEnd && IsBlank(text[d])) ++d;
  size_t end = d;
  if (!Destination(text, d, lineEnd, link.target, end)) return false;
  // Anything after the destination, such as a title, is skipped up to the first ')' on the line.
  const size_t close = text.find(')', end);
  if (close == std::string::npos || close >= lineEnd) return false;
  link.start = p;
  link.end = close + 1;
  next = close + 1;
  return true;
}

// "[label]: dest" at the start of a line (up to three spaces in).
bool Definition(const std::string& text, size_t lineStart, size_t lineEnd, SLink& link) {
  size_t p = lineStart;
  while (p < lineEnd && p - lineStart < 3 && text[p] == ' ') ++p;
  if (p >= lineEnd || text[p] != '[') return false;
  const size_t close = text.find("]:", p + 1);
  // An empty label, "[]:", is no definition.
  if (close == std::string::npos || close >= lineEnd || close == p + 1) return false;
  size_t d = close + 2;
  while (d < lineEnd && IsBlank(text[d])) ++d;
  size_t end = d;
  if (!Destination(text, d, lineEnd, link.target, end)) return false;
  link.start = p;
  link.end = end;
  return true;
}

}  // namespace

std::vector<SLink> FindLinks(const std::string& text) {
  std::vector<SLink> links;
  std::string fence;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string marker = FenceMarker(text, lineStart, lineEnd);
    if (!fence.empty()) {
      // A fence closes only on a run of the same character at least as long as the one that opened
      // it; e.g. after "````", a line "```" leaves the block open.
      if (!marker.empty() && marker[0] == fence[0] && marker.size() >= fence.size()) fence.clear();
    } else if (!marker.empty()) {
      fence = marker;
    } else {
      SLink link;
      if (Definition(text, lineStart, lineEnd, link)) {
        links.push_back(link);
      } else {
        size_t p = lineStart;
        while (p < lineEnd) {
          const char c = text[p];
          // An escaped character never starts a code span or a link.
          if (c == '\\') {
            p += 2;
          } else if (c == '`') {
            // A code span: skip to the run of backticks that closes it.
            size_t run = p;
            while (run < lineEnd && text[run] == '`') ++run;
            const std::string ticks = text.substr(p, run - p);
            const size_t close = text.find(ticks, run);
            // A run of backticks with no closing run on the line is plain text, and scanning goes
            // on after it.
            p = close != std::string::npos && close < lineEnd ? close + ticks.size() : run;
          } else if (c == '[' && !(p > lineStart && text[p - 1] == '!')) {
            size_t next = p + 1;
            if (InlineLink(text, p, lineEnd, link, next)) links.push_back(link);
            p = next;
          } else {
            ++p;
          }
        }
      }
    }
    if (lineEnd == text.size()) break;
    lineStart = lineEnd + 1;
  }
  return links;
}

std::string LinkedPath(const std::string& notePath, const std::string& target) {
  const note_link::STarget linked = note_link::Interpret(notePath, target);
  // A target of any other kind becomes "", which callers such as Update leave out.
  return linked.kind == note_link::STarget::kNote ? linked.path : "";
}

}  // namespace note_links
