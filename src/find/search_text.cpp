/*
 * Builds the texts and Pango markup that the finding views show: counts grouped by thousands,
 * translated progress and summary lines with plural forms, result lines and paths with matched
 * bytes in bold, and a note path split into name and folder. Text from notes enters markup only
 * through Escaped, which cuts a byte span and escapes it with GLib, so the only markup in the
 * result is the tags added here.
 */
#include "find/search_text.h"

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/ustring.h>

#include <algorithm>

namespace search_text {

namespace {

std::string Escaped(const std::string& text, size_t from, size_t to) {
  // An empty or reversed span gives "", so callers can pass the gap before a range whether or not
  // there is one.
  if (to <= from) return "";
  gchar* escaped = g_markup_escape_text(text.data() + from, gssize(to - from));
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// One of a message's plural forms, in the window's language.
const char* Plural(const char* one, const char* many, size_t n) {
  return g_dngettext(GETTEXT_PACKAGE, one, many, gulong(n));
}

// Where `lead` characters before `at` begin, moved forward to the start
// of a word when one begins close by.
size_t LeadStart(const std::string& text, size_t at, size_t lead) {
  const char* begin = text.data();
  const char* p = begin + at;
  for (size_t n = 0; n < lead && p > begin; ++n) p = g_utf8_find_prev_char(begin, p);
  if (!p) return 0;
  const char* word = p;
  // Looks at most 8 characters ahead, and never past `at`, for a space; when one is found the cut
  // starts at the word after it rather than in the middle of a word.
  for (size_t n = 0; n < 8 && word < begin + at; ++n, word = g_utf8_next_char(word))
    if (*word == ' ') return size_t(word + 1 - begin);
  return size_t(p - begin);
}

}  // namespace

std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right every three digits: "1234567" gets one before index 4 and then
  // before index 1, giving "1,234,567". The `at > 0` test keeps "123" free of a leading comma.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

std::string Progress(size_t done, size_t total) {
  return Glib::ustring::compose(Plural("Indexing %1 of %2 note", "Indexing %1 of %2 notes", total),
                                Grouped(std::min(done, total)), Grouped(total));
}

std::string Summary(const SSearchResults& results) {
  if (results.notes.empty()) return Glib::ustring::compose(_("No notes contain \u201c%1\u201d"), results.query);
  const Glib::ustring matches =
      Glib::ustring::compose(Plural("%1 match", "%1 matches", results.match_count), Grouped(results.match_count));
  if (!results.complete && results.note_count > results.notes.size())
    return Glib::ustring::compose(
        // TRANSLATORS: %1 is "4,321 matches"; 100 notes of 1,234 were searched so far.
        Plural("%1 in the first %2 of %3 note", "%1 in the first %2 of %3 notes", results.note_count), matches,
        Grouped(results.notes.size()), Grouped(results.note_count));
  // TRANSLATORS: %1 is "4,321 matches".
  return Glib::ustring::compose(Plural("%1 in %2 note", "%1 in %2 notes", results.notes.size()), matches,
                                Grouped(results.notes.size()));
}

std::string LineMarkup(const std::string& text, const std::vector<note_lines::SRange>& ranges, size_t lead) {
  std::vector<note_lines::SRange> sorted = ranges;
  std::sort(sorted.begin(), sorted.end(),
            [](const note_lines::SRange& a, const note_lines::SRange& b) { return a.start < b.start; });
  size_t from = 0;
  std::string markup;
  // The cut applies only when the first range starts more than `lead` + 8 characters in, counted
  // in characters rather than bytes. With lead 24, a match at character 30 shows whole and one at
  // character 40 is cut.
  if (!sorted.empty() && g_utf8_strlen(text.data(), gssize(std::min(sorted.front().start, text.size()))) >
                             glong(lead) + 8) {
    from = LeadStart(text, sorted.front().start, lead);
    markup = "\u2026";
  }
  size_t at = from;
  for (const auto& range : sorted) {
    // Each range is clamped to start after the text already written and to end within the text.
    // Overlapping ranges, and parts before a cut, are trimmed or skipped instead of being written
    // twice.
    const size_t start = std::max(range.start, at), end = std::min(range.end, text.size());
    if (start >= end) continue;
    markup += Escaped(text, at, start) + "<b>" + Escaped(text, start, end) + "</b>";
    at = end;
  }
  return markup + Escaped(text, at, text.size());
}

std::string PathMarkup(const std::string& path, const std::vector<size_t>& positions) {
  std::string markup;
  size_t at = 0;
  bool bold = false;
  std::vector<size_t> sorted = positions;
  std::sort(sorted.begin(), sorted.end());
  auto next = sorted.begin();
  while (at < path.size()) {
    // Walks one UTF-8 character at a time, so a multibyte character turns bold whole when its
    // first byte is listed, and offsets inside a character are passed over.
    const size_t end = size_t(g_utf8_next_char(path.data() + at) - path.data());
    while (next != sorted.end() && *next < at) ++next;
    const bool hit = next != sorted.end() && *next == at;
    if (hit) ++next;
    if (hit != bold) markup += hit ? "<b>" : "</b>";
    bold = hit;
    markup += Escaped(path, at, std::min(end, path.size()));
    at = end;
  }
  if (bold) markup += "</b>";
  return markup;
}

std::string NoteName(const std::string& notePath) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is the name.
  std::string name = notePath.substr(notePath.rfind('/') + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0) name.resize(name.size() - 3);
  return name;
}

std::string NoteFolder(const std::string& notePath) {
  const size_t slash = notePath.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : notePath.substr(0, slash);
}

}  // namespace search_text
