#include "index/index_database.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "index/note_lines.h"
#include "index/text_fold.h"

namespace {

// Raised when the schema says the file is another program's or another
// version's: it is moved aside like a damaged one.
const char kSchemaVersion[] = "1";

const char* const kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID",
    ("CREATE TABLE notes(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER, mtime INTEGER, "
     "inode INTEGER)"),
    // Folded text; substrings of three or more characters through trigrams.
    "CREATE VIRTUAL TABLE notes_text USING fts5(name, path, body, tokenize='trigram case_sensitive 1')",
    // Which one- and two-character strings each note holds, for words the
    // trigrams cannot find. Tokens are the hex of their UTF-8 bytes.
    "CREATE VIRTUAL TABLE grams USING fts5(g, content='', detail=none, tokenize='ascii')",
    "CREATE TABLE links(source INTEGER NOT NULL, target TEXT NOT NULL)",
    "CREATE INDEX links_target ON links(target)",
    "CREATE INDEX links_source ON links(source)",
};

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The distinct one- and two-character strings of folded text, without
// blanks, as tokens of the grams table.
std::string Grams(const std::string& folded) {
  std::vector<uint64_t> grams;
  grams.reserve(folded.size() * 2);
  gunichar previous = 0;
  for (const char* p = folded.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c <= ' ') c = 0;
    if (c) grams.push_back(c);
    if (c && previous) grams.push_back(uint64_t(previous) << 32 | c);
    previous = c;
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  std::string out;
  out.reserve(grams.size() * 10);
  char bytes[12];
  for (uint64_t gram : grams) {
    int n = 0;
    if (gram >> 32) n = g_unichar_to_utf8(gunichar(gram >> 32), bytes);
    n += g_unichar_to_utf8(gunichar(gram & 0xFFFFFFFF), bytes + n);
    if (!out.empty()) out += ' ';
    out += Hex(std::string(bytes, size_t(n)));
  }
  return out;
}

std::string Quoted(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
              : std::string();
}

void Bind(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

CIndexDatabase::CIndexDatabase(const std::string& file, const std::string& base, bool repair)
    : file(file), base(base) {
  gchar* folder = g_path_get_dirname(file.c_str());
  const int made = g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  if (made != 0) throw CIndexError("cannot create the folder of " + file, false);
  for (int attempt = 0;; ++attempt) {
    std::string why;
    try {
      if (Prepare()) return;
      why = "belongs to another notes base or program";
    } catch (const CIndexError& error) {
      if (!error.damaged) {
        Close();
        throw;
      }
      why = "is damaged";
    }
    Close();
    if (!repair) throw CIndexError(file + " " + why, true);
    if (attempt > 0) throw CIndexError("cannot make a new search index at " + file, false);
    MoveAside(file, why);
  }
}

void CIndexDatabase::Close() {
  for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
  statements.clear();
  sqlite3_close_v2(db);
  db = nullptr;
}

CIndexDatabase::~CIndexDatabase() { Close(); }

std::string CIndexDatabase::DefaultCacheDir() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache) return std::string(cache) + "/quillon";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/.cache/quillon";
}

std::string CIndexDatabase::FileFor(const std::string& cacheDir, const std::string& canonicalBase) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonicalBase.c_str(), -1);
  std::string name = "index-" + std::string(digest).substr(0, 16) + ".sqlite";
  g_free(digest);
  return cacheDir + "/" + name;
}

std::string CIndexDatabase::Canonical(const std::string& base) {
  char* real = realpath(base.c_str(), nullptr);
  if (!real) return base;
  std::string result = real;
  std::free(real);
  return result;
}

void CIndexDatabase::MoveAside(const std::string& file, const std::string& why) {
  const std::string aside = file + ".damaged";
  std::fprintf(stderr, "INFO: The search index %s %s; it was moved to %s and is built anew.\n", file.c_str(),
               why.c_str(), aside.c_str());
  std::fflush(stderr);
  g_rename(file.c_str(), aside.c_str());
  // The journal belongs to the old file; a new database must not replay it.
  for (const char* suffix : {"-wal", "-shm"}) {
    g_remove((aside + suffix).c_str());
    g_rename((file + suffix).c_str(), (aside + suffix).c_str());
  }
}

void CIndexDatabase::Fail(const char* what) {
  const int code = sqlite3_errcode(db) & 0xFF;
  throw CIndexError(std::string(what) + ": " + sqlite3_errmsg(db), code == SQLITE_CORRUPT || code == SQLITE_NOTADB,
                    code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

void CIndexDatabase::Exec(const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

sqlite3_stmt* CIndexDatabase::Statement(const char* sql) {
  auto found = statements.find(sql);
  if (found != statements.end()) {
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) Fail("prepare");
  statements[sql] = statement;
  return statement;
}

bool CIndexDatabase::Prepare() {
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (!db) throw CIndexError("cannot open " + file, false);
    Fail("open");
  }
  sqlite3_busy_timeout(db, 10000);
  Exec("PRAGMA journal_mode=WAL");
  // A cache: losing the last moments to a power cut costs a re-read.
  Exec("PRAGMA synchronous=NORMAL");
  auto tableCount = [this]() {
    sqlite3_stmt* count = Statement("SELECT count(*) FROM sqlite_master");
    if (sqlite3_step(count) != SQLITE_ROW) Fail("read schema");
    const int tables = sqlite3_column_int(count, 0);
    sqlite3_reset(count);
    return tables;
  };
  if (tableCount() == 0) {
    // Another process may be making it at the same moment.
    Exec("BEGIN IMMEDIATE");
    try {
      if (tableCount() == 0) CreateSchema();
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
  }
  sqlite3_stmt* meta = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM meta", -1, &meta, nullptr) != SQLITE_OK) {
    const int code = sqlite3_errcode(db) & 0xFF;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) Fail("read schema");
    return false;  // no such table: not ours
  }
  int matched = 0, step;
  while ((step = sqlite3_step(meta)) == SQLITE_ROW) {
    const std::string key = Column(meta, 0), value = Column(meta, 1);
    if ((key == "schema" && value == kSchemaVersion) || (key == "base" && value == base)) ++matched;
  }
  sqlite3_finalize(meta);
  if (step != SQLITE_DONE) Fail("read schema");
  if (matched != 2) return false;
  // How many notes hold each trigram, for this connection alone.
  Exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.notes_vocab USING fts5vocab(main, notes_text, row)");
  return true;
}

void CIndexDatabase::CreateSchema() {
  for (const char* sql : kSchema) Exec(sql);
  sqlite3_stmt* insert = Statement("INSERT INTO meta(key, value) VALUES(?1, ?2)");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"schema", kSchemaVersion}, {"base", base}}) {
    sqlite3_reset(insert);
    Bind(insert, 1, key);
    Bind(insert, 2, value);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("write schema");
  }
}

void CIndexDatabase::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db, milliseconds); }

bool CIndexDatabase::Healthy() {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(check) == SQLITE_ROW && Column(check, 0) == "ok";
  sqlite3_finalize(check);
  return ok;
}

void CIndexDatabase::Begin() { Exec("BEGIN IMMEDIATE"); }
void CIndexDatabase::Commit() { Exec("COMMIT"); }
void CIndexDatabase::Rollback() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

std::unordered_map<std::string, SNoteStamp> CIndexDatabase::Stamps(const std::string& from) {
  std::unordered_map<std::string, SNoteStamp> stamps;
  sqlite3_stmt* select = Statement(
      "SELECT path, size, mtime, inode FROM notes WHERE ?1 = '' OR path = ?1 OR (path > ?1 || '/' AND path < ?1 "
      "|| '0')");
  Bind(select, 1, from);
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW)
    stamps[Column(select, 0)] = {sqlite3_column_int64(select, 1), sqlite3_column_int64(select, 2),
                                 sqlite3_column_int64(select, 3)};
  if (step != SQLITE_DONE) Fail("read notes");
  return stamps;
}

std::vector<std::string> CIndexDatabase::NotePaths() {
  std::vector<std::string> paths;
  sqlite3_stmt* select = Statement("SELECT path FROM notes ORDER BY path");
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW) paths.push_back(Column(select, 0));
  if (step != SQLITE_DONE) Fail("read notes");
  return paths;
}

size_t CIndexDatabase::NoteCount() {
  sqlite3_stmt* select = Statement("SELECT count(*) FROM notes");
  if (sqlite3_step(select) != SQLITE_ROW) Fail("count notes");
  return size_t(sqlite3_column_int64(select, 0));
}

void CIndexDatabase::RemoveId(int64_t id) {
  sqlite3_stmt* old = Statement("SELECT path, body FROM notes_text WHERE rowid = ?1");
  sqlite3_bind_int64(old, 1, id);
  const int step = sqlite3_step(old);
  if (step == SQLITE_ROW) {
    // A contentless table forgets a row only when told its tokens again.
    const std::string grams = Grams(Column(old, 0) + "\n" + Column(old, 1));
    sqlite3_reset(old);
    sqlite3_stmt* forget = Statement("INSERT INTO grams(grams, rowid, g) VALUES('delete', ?1, ?2)");
    sqlite3_bind_int64(forget, 1, id);
    Bind(forget, 2, grams);
    if (sqlite3_step(forget) != SQLITE_DONE) Fail("remove note");
  } else if (step != SQLITE_DONE) {
    Fail("read note");
  }
  for (const char* sql : {"DELETE FROM notes_text WHERE rowid = ?1", "DELETE FROM links WHERE source = ?1"}) {
    sqlite3_stmt* remove = Statement(sql);
    sqlite3_bind_int64(remove, 1, id);
    if (sqlite3_step(remove) != SQLITE_DONE) Fail("remove note");
  }
}

void CIndexDatabase::PutNote(const std::string& path, const SNoteStamp& stamp, const std::string& text,
                             const std::vector<std::string>& links) {
  names.clear();
  sqlite3_stmt* find = Statement("SELECT id FROM notes WHERE path = ?1");
  Bind(find, 1, path);
  int64_t id = 0;
  const int found = sqlite3_step(find);
  if (found == SQLITE_ROW) {
    id = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
    RemoveId(id);
    sqlite3_stmt* update = Statement("UPDATE notes SET size = ?2, mtime = ?3, inode = ?4 WHERE id = ?1");
    sqlite3_bind_int64(update, 1, id);
    sqlite3_bind_int64(update, 2, stamp.size);
    sqlite3_bind_int64(update, 3, stamp.mtime);
    sqlite3_bind_int64(update, 4, stamp.inode);
    if (sqlite3_step(update) != SQLITE_DONE) Fail("update note");
  } else if (found == SQLITE_DONE) {
    sqlite3_stmt* insert = Statement("INSERT INTO notes(path, size, mtime, inode) VALUES(?1, ?2, ?3, ?4)");
    Bind(insert, 1, path);
    sqlite3_bind_int64(insert, 2, stamp.size);
    sqlite3_bind_int64(insert, 3, stamp.mtime);
    sqlite3_bind_int64(insert, 4, stamp.inode);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("add note");
    id = sqlite3_last_insert_rowid(db);
  } else {
    Fail("find note");
  }

  const std::string foldedPath = text_fold::Fold(path);
  const std::string body = note_lines::FoldedBody(text);
  sqlite3_stmt* insert = Statement("INSERT INTO notes_text(rowid, name, path, body) VALUES(?1, ?2, ?3, ?4)");
  sqlite3_bind_int64(insert, 1, id);
  Bind(insert, 2, FileName(foldedPath));
  Bind(insert, 3, foldedPath);
  Bind(insert, 4, body);
  if (sqlite3_step(insert) != SQLITE_DONE) Fail("index note");
  sqlite3_stmt* grams = Statement("INSERT INTO grams(rowid, g) VALUES(?1, ?2)");
  sqlite3_bind_int64(grams, 1, id);
  Bind(grams, 2, Grams(foldedPath + "\n" + body));
  if (sqlite3_step(grams) != SQLITE_DONE) Fail("index note");
  std::vector<std::string> targets = links;
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  for (const std::string& target : targets) {
    sqlite3_stmt* link = Statement("INSERT INTO links(source, target) VALUES(?1, ?2)");
    sqlite3_bind_int64(link, 1, id);
    Bind(link, 2, target);
    if (sqlite3_step(link) != SQLITE_DONE) Fail("index links");
  }
}

std::vector<std::string> CIndexDatabase::Remove(const std::string& path) {
  names.clear();
  std::vector<std::pair<int64_t, std::string>> gone;
  sqlite3_stmt* select =
      Statement("SELECT id, path FROM notes WHERE path = ?1 OR (path > ?1 || '/' AND path < ?1 || '0')");
  Bind(select, 1, path);
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW) gone.emplace_back(sqlite3_column_int64(select, 0), Column(select, 1));
  if (step != SQLITE_DONE) Fail("find notes");
  std::vector<std::string> paths;
  for (const auto& [id, notePath] : gone) {
    RemoveId(id);
    sqlite3_stmt* remove = Statement("DELETE FROM notes WHERE id = ?1");
    sqlite3_bind_int64(remove, 1, id);
    if (sqlite3_step(remove) != SQLITE_DONE) Fail("remove note");
    paths.push_back(notePath);
  }
  return paths;
}

std::vector<SCandidate> CIndexDatabase::Candidates(const std::vector<std::string>& words) {
  std::string longWords, shortWords;
  for (const std::string& word : words) {
    std::string& to = text_fold::CharCount(word) >= 3 ? longWords : shortWords;
    if (!to.empty()) to += " AND ";
    to += Quoted(text_fold::CharCount(word) >= 3 ? word : Hex(word));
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
