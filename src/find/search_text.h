#pragma once

#include <string>
#include <vector>

#include "index/note_lines.h"
#include "index/note_search.h"

// The texts the finding views show, made from plain values.
namespace search_text {

// 12345 as "12,345".
std::string Grouped(size_t n);

// "Indexing 2,345 of 10,000 notes".
std::string Progress(size_t done, size_t total);

// What a search found: "3 matches in 2 notes", "No notes contain “x”",
// or, when not every note got its lines, "… in the first 100 of 234 notes".
std::string Summary(const SSearchResults& results);

// Pango markup of a line with the byte ranges in bold. When the first
// range starts more than `lead` characters in, the text before it is cut
// to about `lead` characters after an ellipsis, so the match stays in view.
std::string LineMarkup(const std::string& text, const std::vector<note_lines::SRange>& ranges, size_t lead = 24);

// Pango markup of a path with the characters at the byte offsets in bold.
std::string PathMarkup(const std::string& path, const std::vector<size_t>& positions);

// The name of a note path's file without ".md", and its folder ("/" at
// the top): "/Work/Ideas.md" gives "Ideas" and "/Work".
std::string NoteName(const std::string& notePath);
std::string NoteFolder(const std::string& notePath);

}  // namespace search_text
