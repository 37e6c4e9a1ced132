#pragma once

#include <string>
#include <vector>

#include "index/index_database.h"
#include "index/note_lines.h"

// A search's results, grouped by note, as a list view or the command
// line shows them. Lines always come from the note's text on disk at the
// time of the search, never from the index.
struct SNoteResult {
  std::string path;                             // note path, "/Work/Ideas.md"
  std::vector<note_lines::SLineMatch> lines;    // matching lines, in file order
  size_t match_count = 0;                       // matched ranges over all lines
  bool in_name = false;                         // a word is in the file name
};

struct SSearchResults {
  std::string query;               // as typed
  std::vector<std::string> words;  // folded
  std::vector<SNoteResult> notes;  // best first
  // Notes that match: exact when `complete`, else what the index knows of
  // the notes beyond `notes`.
  size_t note_count = 0;
  size_t line_count = 0;   // over `notes`
  size_t match_count = 0;  // over `notes`
  bool complete = true;    // `notes` holds every matching note
};

// The notes linking to one note.
struct SBacklink {
  std::string path;                           // the linking note
  std::vector<note_lines::SLineMatch> lines;  // lines holding the link, the link marked
};

namespace note_search {

// Notes of the base holding every word of `typed` (see SearchWords) in
// their path or text. At most `limit` notes get their lines (0: all).
SSearchResults Search(CIndexDatabase& db, const std::string& base, const std::string& typed, size_t limit = 0);

// The same search without an index: every note of the base is read.
// Notes with words in their file name first, then by path.
SSearchResults SearchFiles(const std::string& base, const std::string& typed);

// The notes whose links lead to `notePath`, by path.
std::vector<SBacklink> Backlinks(CIndexDatabase& db, const std::string& base, const std::string& notePath);

}  // namespace note_search
