/*
 * Maps a search result, found in the note's saved text, onto the live buffer. Lines are compared
 * as search displays them: the buffer line is serialized as the file would write it, then passed
 * through note_lines::DisplayLine. FindLine tries the expected line, then every line of the
 * serialized note; SourceRange walks a line's characters, adding the bytes each would write, so a
 * file byte range lands on buffer iterators; Locate chains both and falls back to the whole line.
 */
#include "find/match_locator.h"

#include <cstdlib>

#include "document/document_format.h"

namespace match_locator {

namespace {

Gtk::TextIter LineEnd(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int line) {
  Gtk::TextIter end = buffer->get_iter_at_line(line);
  // forward_to_line_end on an iterator already at the line end would move on to the next line's
  // end.
  if (!end.ends_line()) end.forward_to_line_end();
  return end;
}

std::string ShownLine(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int line) {
  return note_lines::DisplayLine(SerializeNote(buffer, buffer->get_iter_at_line(line), LineEnd(buffer, line)));
}

}  // namespace

int FindLine(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& shownText, int line) {
  const int count = buffer->get_line_count();
  // Fast path: nothing above the match changed.
  if (line >= 0 && line < count && ShownLine(buffer, line) == shownText) return line;
  // The whole note once, rather than line by line.
  const std::string text = SerializeNote(buffer, buffer->begin(), buffer->end());
  int best = -1, number = 0;
  size_t start = 0;
  // `<=` lets the empty line after a final newline be tried too.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // A CRLF line is compared without its carriage return.
    if (stop > start && text[stop - 1] == '\r') --stop;
    if (note_lines::DisplayLine(text.substr(start, stop - start)) == shownText &&
        (best < 0 || std::abs(number - line) < std::abs(best - line)))
      best = number;
    if (end == text.size()) break;
    start = end + 1;
    ++number;
  }
  return best;
}

bool SourceRange(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int line, size_t start, size_t end,
                 Gtk::TextIter& from, Gtk::TextIter& to) {
  if (line < 0 || line >= buffer->get_line_count() || end < start) return false;
  const Gtk::TextIter stop = LineEnd(buffer, line);
  Gtk::TextIter at = buffer->get_iter_at_line(line);
  size_t bytes = 0;
  bool found = false;
  for (;;) {
    // Checked before advancing, so start == end gives an empty range there.
    if (bytes == start) {
      from = at;
      found = true;
    }
    if (bytes == end) {
      to = at;
      return found;
    }
    // Past `end` means a character or drawing straddles it; at the line end the range reaches
    // beyond the line.
    if (bytes > end || at == stop) return false;
    Gtk::TextIter next = at;
    next.forward_char();
    const gunichar c = at.get_char();
    if (c == 0xFFFC) {
      // A drawing writes its storage link; other widgets write nothing.
      bytes += SerializeNote(buffer, at, next).size();
    } else {
      gchar utf8[6];
      bytes += size_t(g_unichar_to_utf8(c, utf8));
    }
    at = next;
  }
}

bool Locate(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const note_lines::SLineMatch& match, Gtk::TextIter& from,
            Gtk::TextIter& to) {
  const int line = FindLine(buffer, match.text, match.line - 1);
  if (line < 0) return false;
  if (!match.source_ranges.empty() &&
      SourceRange(buffer, line, match.source_ranges.front().start, match.source_ranges.front().end, from, to))
    return true;
  from = buffer->get_iter_at_line(line);
  to = LineEnd(buffer, line);
  return true;
}

}  // namespace match_locator
