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

const CIndexDatabase::SWordHits& CIndexDatabase::WordHits(const std::string& word) {
  auto kept = word_hits.find(word);
  if (kept != word_hits.end()) return kept->second;
  SWordHits hits;
  auto run = [this, &hits](const char* sql, const std::string& match) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &select, nullptr) != SQLITE_OK) Fail("prepare search");
    Bind(select, 1, match);
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW)
      hits.notes.emplace_back(sqlite3_column_int64(select, 0), sqlite3_column_double(select, 1));
    sqlite3_finalize(select);
    if (step != SQLITE_DONE) Fail("search");
  };
  if (text_fold::CharCount(word) >= 3) {
    // Ranks cost as much again as the match when most notes hold the
    // word, and then say little: bm25 gives such a word almost no weight.
    hits.ranked = !MostNotesHold({word});
    run(hits.ranked ? "SELECT rowid, bm25(notes_text, 10.0, 2.0, 1.0) FROM notes_text WHERE notes_text MATCH ?1"
                    : "SELECT rowid, 0 FROM notes_text WHERE notes_text MATCH ?1",
        Quoted(word));
  } else {
    run("SELECT rowid, 0 FROM grams WHERE grams MATCH ?1", Quoted(index_sql::GramToken(word)));
  }
  std::sort(hits.notes.begin(), hits.notes.end());
  return word_hits.emplace(word, std::move(hits)).first->second;
}

std::vector<SCandidate> CIndexDatabase::Candidates(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  // Each word is looked up on its own and kept while the index stays the
  // same: typing adds a letter or a word, and the words before it are
  // answered already. bm25 adds up over the words, so the sum of each
  // word's rank is the rank of all of them. (Asked in one query, SQLite
  // would also run the full-text match once for every note the grams
  // table gives.)
  const int64_t now = Version();
  if (now != word_hits_version || word_hits.size() > 32) word_hits.clear();
  word_hits_version = now;
  std::vector<const SWordHits*> lists;
  for (const std::string& word : words) lists.push_back(&WordHits(word));
  std::sort(lists.begin(), lists.end(),
            [](const SWordHits* a, const SWordHits* b) { return a->notes.size() < b->notes.size(); });
  bool ranked = false;
  for (const SWordHits* list : lists) ranked = ranked || list->ranked;

  std::vector<std::pair<int64_t, double>> found;  // id, rank
  for (const auto& [id, rank] : lists.front()->notes) {
    double sum = rank;
    bool all = true;
    for (size_t i = 1; i < lists.size() && all; ++i) {
      const auto& notes = lists[i]->notes;
      auto at = std::lower_bound(notes.begin(), notes.end(), std::make_pair(id, -1e300));
      all = at != notes.end() && at->first == id;
      if (all) sum += at->second;
    }
    if (all) found.emplace_back(id, sum);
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
    // Without ranks (short words, words most notes hold) shorter notes
    // come first, as bm25 would put them.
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

int64_t CIndexDatabase::Version() {
  // The version moves on only when a read sees another connection's
  // commit: read something first.
  sqlite3_stmt* read = Statement("SELECT 1 FROM meta LIMIT 1");
  if (sqlite3_step(read) != SQLITE_ROW) Fail("read index");
  sqlite3_reset(read);
  sqlite3_stmt* version = Statement("PRAGMA data_version");
  if (sqlite3_step(version) != SQLITE_ROW) Fail("read version");
  const int64_t now = sqlite3_column_int64(version, 0);
  sqlite3_reset(version);
  return now;
}

const std::unordered_map<int64_t, CIndexDatabase::SNoteName>& CIndexDatabase::Names() {
  const int64_t now = Version();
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
