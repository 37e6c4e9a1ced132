/*
 * Answers searches from the index or from the files alone, and finds backlinks, always checking
 * against each note's current text. Search and SearchFiles share Verify, which rereads a note and
 * accepts it only if each folded word is in its text or its path. They also share Add, which keeps
 * the line and match totals in step with the list of notes. Backlinks asks the index which notes
 * link to a note and keeps only the links that still resolve to it.
 */
#include "index/note_search.h"

#include <algorithm>

#include "index/index_updater.h"
#include "index/note_scanner.h"
#include "index/note_links.h"
#include "index/search_words.h"
#include "index/text_fold.h"

namespace note_search {

namespace {

// The note's current text against the words: false when it no longer
// holds them all (it changed since it was indexed, or went).
bool Verify(const std::string& base, const std::string& path, const std::vector<std::string>& words,
            std::string& text, SNoteResult& note) {
  SNoteStamp stamp;
  // The text buffer is reused across notes; a note that cannot be read counts as not matching.
  if (!CIndexUpdater::ReadNote(base + path, text, stamp)) return false;
  note.path = path;
  std::vector<bool> found;
  note.lines = note_lines::MatchLines(text, words, &found);
  const std::string foldedPath = text_fold::Fold(path);
  const std::string foldedName = foldedPath.substr(foldedPath.rfind('/') + 1);
  for (size_t w = 0; w < words.size(); ++w) {
    if (foldedName.find(words[w]) != std::string::npos) note.in_name = true;
    // A word may be met by the path alone: "ideas" finds "/Work/Ideas.md" even when its text never
    // says it.
    if (!found[w] && foldedPath.find(words[w]) == std::string::npos) return false;
  }
  for (const auto& line : note.lines) note.match_count += line.ranges.size();
  return true;
}

void Add(SSearchResults& results, SNoteResult&& note) {
  results.line_count += note.lines.size();
  results.match_count += note.match_count;
  results.notes.push_back(std::move(note));
}

}  // namespace

SSearchResults Search(CIndexDatabase& db, const std::string& base, const std::string& typed, size_t limit) {
  SSearchResults results;
  results.query = typed;
  results.words = SearchWords(typed);
  if (results.words.empty()) return results;
  const std::vector<SCandidate> candidates = db.Candidates(results.words);
  // Every candidate starts counted. Failures are taken off, and candidates past the limit stay
  // counted unverified. With 50 candidates, a limit of 20 and 3 failures among those read,
  // note_count ends at 47 and complete is false.
  results.note_count = candidates.size();
  std::string text;
  for (const SCandidate& candidate : candidates) {
    // The check comes before reading, so complete turns false only when a candidate is still left
    // after limit notes have been kept.
    if (limit && results.notes.size() == limit) {
      results.complete = false;
      break;
    }
    SNoteResult note;
    if (Verify(base, candidate.path, results.words, text, note))
      Add(results, std::move(note));
    else
      --results.note_count;
  }
  return results;
}

SSearchResults SearchFiles(const std::string& base, const std::string& typed) {
  SSearchResults results;
  results.query = typed;
  results.words = SearchWords(typed);
  if (results.words.empty()) return results;
  auto notes = CNoteScanner(base).Scan();
  std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  std::vector<SNoteResult> named;
  for (const auto& entry : notes) {
    SNoteResult note;
    if (!Verify(base, entry.first, results.words, text, note)) continue;
    if (note.in_name)
      named.push_back(std::move(note));
    else
      Add(results, std::move(note));
  }
  // The first pass counted only the notes without a name match into the totals. The totals are
  // reset and rebuilt so that named notes come first, each group in path order.
  std::vector<SNoteResult> rest = std::move(results.notes);
  results.notes.clear();
  results.line_count = results.match_count = 0;
  for (auto* group : {&named, &rest})
    for (auto& note : *group) Add(results, std::move(note));
  results.note_count = results.notes.size();
  return results;
}

std::vector<SBacklink> Backlinks(CIndexDatabase& db, const std::string& base, const std::string& notePath) {
  std::vector<SBacklink> backlinks;
  std::string text;
  for (const std::string& source : db.LinkSources(notePath)) {
    SNoteStamp stamp;
    if (!CIndexUpdater::ReadNote(base + source, text, stamp)) continue;
    SBacklink backlink;
    backlink.path = source;
    int lastLine = 0;
    for (const auto& link : note_links::FindLinks(text)) {
      if (note_links::LinkedPath(source, link.target) != notePath) continue;
      note_lines::SLineMatch line = note_lines::LineAt(text, link.start, link.end);
      if (line.ranges.empty()) continue;
      // A link on the same line as the previous kept link joins that line's entry as another
      // marked range, instead of adding a second entry.
      if (line.line == lastLine) {
        backlink.lines.back().ranges.push_back(line.ranges.front());
        backlink.lines.back().source_ranges.push_back(line.source_ranges.front());
      } else {
        backlink.lines.push_back(std::move(line));
      }
      lastLine = backlink.lines.back().line;
    }
    if (!backlink.lines.empty()) backlinks.push_back(std::move(backlink));
  }
  return backlinks;
}

}  // namespace note_search
