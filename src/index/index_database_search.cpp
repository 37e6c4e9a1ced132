#include <glib.h>

#include <algorithm>

#include "index/index_database.h"
#include "index/index_sql.h"
#include "index/text_fold.h"

using index_sql::Bind;
using index_sql::Column;
using index_sql::FileName;

namespace {

std::string Quoted(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::vector<SCandidate> CIndexDatabase::Candidates(const std::vector<std::string>& words) {
  std::string longWords, shortWords;
  for (const std::string& word : words) {
    std::string& to = text_fold::CharCount(word) >= 3 ? longWords : shortWords;
    if (!to.empty()) to += " AND ";
    to += Quoted(text_fold::CharCount(word) >= 3 ? word : index_sql::GramToken(word));
  }
  if (longWords.empty() && shortWords.empty()) return {};

  // Each table answers on its own: asked together, SQLite would run the
  // full-text query once for every note of the other.
  auto run = [this](const char* sql, const std::string& match, auto row) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &select, nullptr) != SQLITE_OK) Fail("prepare search");
    Bind(select, 1, match);
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) row(select);
    sqlite3_finalize(select);
    if (step != SQLITE_DONE) Fail("search");
  };
  std::vector<int64_t> shortIds;
  if (!shortWords.empty()) {
    run("SELECT rowid FROM grams WHERE grams MATCH ?1 ORDER BY rowid", shortWords,
        [&shortIds](sqlite3_stmt* row) { shortIds.push_back(sqlite3_column_int64(row, 0)); });
  }
  std::vector<std::pair<int64_t, double>> found;  // id, rank
  // Ranks cost as much again as the match when most notes hold every
  // word, and then say little: bm25 gives a word in over half the notes
  // almost no weight. Such searches rank by length, as bm25 would.
  const bool ranked = !longWords.empty() && MostNotesHold(words) == false;
  if (!longWords.empty()) {
    run(ranked ? "SELECT rowid, bm25(notes_text, 10.0, 2.0, 1.0) FROM notes_text WHERE notes_text MATCH ?1"
               : "SELECT rowid, NULL FROM notes_text WHERE notes_text MATCH ?1",
        longWords, [&](sqlite3_stmt* row) {
          const int64_t id = sqlite3_column_int64(row, 0);
          if (shortWords.empty() || std::binary_search(shortIds.begin(), shortIds.end(), id))
            found.emplace_back(id, sqlite3_column_double(row, 1));
        });
  } else {
    for (int64_t id : shortIds) found.emplace_back(id, 0);
  }

  // A few notes are looked up one by one; many through the names kept.
  const bool many = found.size() > 200;
  struct SRanked {
    SCandidate candidate;
    int nameHits;
  };
  std::vector<SRanked> ranking;
  ranking.reserve(found.size());
  const auto* known = many ? &Names() : nullptr;
  for (const auto& [id, rank] : found) {
    SNoteName one;
    const SNoteName* note = nullptr;
    if (known) {
      auto it = known->find(id);
      if (it != known->end()) note = &it->second;
    } else {
      sqlite3_stmt* select = Statement("SELECT path, size FROM notes WHERE id = ?1");
      sqlite3_bind_int64(select, 1, id);
      if (sqlite3_step(select) == SQLITE_ROW) {
        one.path = Column(select, 0);
        one.folded_name = text_fold::Fold(FileName(one.path));
        one.size = sqlite3_column_int64(select, 1);
        note = &one;
      }
      sqlite3_reset(select);
    }
    if (!note) continue;
    // The grams table knows no ranks: shorter notes first, as bm25 would.
    SRanked r{{id, note->path, ranked ? rank : double(note->size)}, 0};
    for (const std::string& word : words)
      if (note->folded_name.find(word) != std::string::npos) ++r.nameHits;
    ranking.push_back(std::move(r));
  }
  std::stable_sort(ranking.begin(), ranking.end(), [](const SRanked& a, const SRanked& b) {
    if (a.nameHits != b.nameHits) return a.nameHits > b.nameHits;
    if (a.candidate.rank != b.candidate.rank) return a.candidate.rank < b.candidate.rank;
    return a.candidate.path < b.candidate.path;
  });
  std::vector<SCandidate> out;
  out.reserve(ranking.size());
  for (auto& r : ranking) out.push_back(std::move(r.candidate));
  return out;
}

bool CIndexDatabase::MostNotesHold(const std::vector<std::string>& words) {
  // No note holds a word more often than its rarest trigram.
  int64_t fewest = -1;
  for (const std::string& word : words) {
    std::vector<const char*> starts;
    for (const char* p = word.c_str(); *p; p = g_utf8_next_char(p)) starts.push_back(p);
    for (size_t i = 0; i + 3 <= starts.size(); ++i) {
      const char* end = i + 3 < starts.size() ? starts[i + 3] : word.c_str() + word.size();
      sqlite3_stmt* doc = Statement("SELECT doc FROM temp.notes_vocab WHERE term = ?1");
      sqlite3_bind_text(doc, 1, starts[i], int(end - starts[i]), SQLITE_TRANSIENT);
      const int64_t count = sqlite3_step(doc) == SQLITE_ROW ? sqlite3_column_int64(doc, 0) : 0;
      sqlite3_reset(doc);
      if (fewest < 0 || count < fewest) fewest = count;
    }
  }
  return fewest >= 0 && fewest * 2 > int64_t(NoteCount());
}

const std::unordered_map<int64_t, CIndexDatabase::SNoteName>& CIndexDatabase::Names() {
  sqlite3_stmt* version = Statement("PRAGMA data_version");
  if (sqlite3_step(version) != SQLITE_ROW) Fail("read version");
  const int64_t now = sqlite3_column_int64(version, 0);
  sqlite3_reset(version);
  // data_version sees other connections' commits; this one's own writes
  // clear the names where they happen.
  if (now == names_version && !names.empty()) return names;
  names.clear();
  sqlite3_stmt* select = Statement("SELECT id, path, size FROM notes");
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW) {
    std::string path = Column(select, 1);
    std::string folded = text_fold::Fold(FileName(path));
    names[sqlite3_column_int64(select, 0)] = {std::move(path), std::move(folded), sqlite3_column_int64(select, 2)};
  }
  if (step != SQLITE_DONE) Fail("read notes");
  names_version = now;
  return names;
}

std::vector<std::string> CIndexDatabase::LinkSources(const std::string& path) {
  std::vector<std::string> sources;
  sqlite3_stmt* select = Statement(
      "SELECT DISTINCT n.path FROM links l JOIN notes n ON n.id = l.source WHERE l.target = ?1 ORDER BY n.path");
  Bind(select, 1, path);
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW) sources.push_back(Column(select, 0));
  if (step != SQLITE_DONE) Fail("read links");
  return sources;
}
