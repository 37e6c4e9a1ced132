/*
 * Opens or creates one SQLite index file and keeps its notes, notes_text, grams and links tables
 * in step. The constructor calls Prepare, which makes the schema in a new file and accepts an
 * existing one only when its meta rows name this schema and this base; otherwise the file is moved
 * aside and made again once. Prepared statements are kept in `statements`, keyed by the SQL
 * pointer, and reset on each reuse. PutNote and Remove both go through RemoveId, and each SQLite
 * failure goes through Fail, which throws CIndexError marked damaged or busy by SQLite's primary
 * result code.
 */
#include "index/index_database.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "index/index_sql.h"
#include "index/note_lines.h"
#include "index/text_fold.h"

namespace {

using index_sql::Bind;
using index_sql::Column;
using index_sql::FileName;
using index_sql::GramTokens;

// An index of another version is moved aside like a damaged one.
const char kSchemaVersion[] = "1";

// CreateSchema runs these in order inside the transaction Prepare opens; they are what makes
// sqlite_master non-empty, which is how Prepare tells a new file from a made one.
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

}  // namespace


// At most two passes: a damaged or foreign file on the first pass is moved aside and the loop
// tries a fresh file; any trouble on the second pass ends in an error not marked damaged. Errors
// not marked damaged, such as a busy one, close the connection and leave the file where it is.
CIndexDatabase::CIndexDatabase(const std::string& file, const std::string& base, bool repair)
    : file(file), base(base) {
  gchar* folder = g_path_get_dirname(file.c_str());
  // g_mkdir_with_parents also returns 0 when the folder already exists.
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
    // Finalizes the statements and closes the connection before the file is renamed, so the retry
    // opens a new file and not the old handle.
    Close();
    if (!repair) throw CIndexError(file + " " + why, true);
    if (attempt > 0) throw CIndexError("cannot make a new search index at " + file, false);
    MoveAside(file, why);
  }
}

void CIndexDatabase::Close() {
  // Statements must be finalized before the connection closes; resetting db to null lets Prepare
  // open again on the retry and lets Close run once more from the destructor.
  for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
  statements.clear();
  sqlite3_close_v2(db);
  db = nullptr;
}

CIndexDatabase::~CIndexDatabase() { Close(); }

std::string CIndexDatabase::DefaultCacheDir() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // An empty XDG_CACHE_HOME counts as unset.
  if (cache && *cache) return std::string(cache) + "/quillon";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/.cache/quillon";
}

std::string CIndexDatabase::FileFor(const std::string& cacheDir, const std::string& canonicalBase) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonicalBase.c_str(), -1);
  // The first 16 hex digits of the SHA-256 of the canonical path, so one base always maps to one
  // file. Two bases whose digests share that prefix would share a file, and Prepare's "base" row
  // then rejects it.
  std::string name = "index-" + std::string(digest).substr(0, 16) + ".sqlite";
  g_free(digest);
  return cacheDir + "/" + name;
}

std::string CIndexDatabase::Canonical(const std::string& base) {
  // With a null buffer, realpath allocates the result, which must be released with free.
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
  // The -wal and -shm files go with it; any left from an earlier aside are removed first so they
  // never pair with this file.
  g_rename(file.c_str(), aside.c_str());
  // The journal belongs to the old file; a new database must not replay it.
  for (const char* suffix : {"-wal", "-shm"}) {
    g_remove((aside + suffix).c_str());
    g_rename((file + suffix).c_str(), (aside + suffix).c_str());
  }
}

void CIndexDatabase::Fail(const char* what) {
  // Masking the extended code down to its primary code: for example SQLITE_BUSY_SNAPSHOT, 517,
  // becomes 5, SQLITE_BUSY, so extended variants count as damaged or busy too.
  const int code = sqlite3_errcode(db) & 0xFF;
  throw CIndexError(std::string(what) + ": " + sqlite3_errmsg(db), code == SQLITE_CORRUPT || code == SQLITE_NOTADB,
                    code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

void CIndexDatabase::Exec(const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// The cache key is the pointer of the SQL literal, not its text. A cached statement is reset and
// its bindings cleared, so a caller must be done with it before asking for the same SQL again.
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
  // When opening fails without a handle, nothing can report the error; with one, Fail classifies
  // it, for example a file that is not a database counts as damaged.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (!db) throw CIndexError("cannot open " + file, false);
    Fail("open");
  }
  sqlite3_busy_timeout(db, 10000);
  // WAL lets connections in other threads or processes read while one writes.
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
  // The count is taken again under BEGIN IMMEDIATE, which holds the write lock, so only one
  // process creates the schema and the other finds the tables.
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
  // Prepared directly rather than through Statement, because a failure here only means the file
  // has no meta table and must not throw.
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM meta", -1, &meta, nullptr) != SQLITE_OK) {
    const int code = sqlite3_errcode(db) & 0xFF;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) Fail("read schema");
    return false;  // no such table: not ours
  }
  int matched = 0, step;
  while ((step = sqlite3_step(meta)) == SQLITE_ROW) {
    const std::string key = Column(meta, 0), value = Column(meta, 1);
    // Both rows must match: a file made for another base with schema "1" gets matched 1 and is
    // rejected. key is the primary key, so no row counts twice.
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
  // quick_check(1) stops at the first problem and returns the single row "ok" when there is none;
  // a failed prepare counts as unhealthy.
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(check) == SQLITE_ROW && Column(check, 0) == "ok";
  sqlite3_finalize(check);
  return ok;
}

// IMMEDIATE takes the write lock at once, so a busy index is reported by Begin and not partway
// through the writes.
void CIndexDatabase::Begin() { Exec("BEGIN IMMEDIATE"); }
void CIndexDatabase::Commit() { Exec("COMMIT"); }
// The result is ignored, so it can run from a catch block even when no transaction is open without
// throwing again.
void CIndexDatabase::Rollback() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

std::unordered_map<std::string, SNoteStamp> CIndexDatabase::Stamps(const std::string& from) {
  std::unordered_map<std::string, SNoteStamp> stamps;
  // The range selects paths beginning with "from/": "0" is the byte after "/". For "a/b" it takes
  // "a/b/c.md" but not "a/b.md", since "." sorts before "/", nor "a/bc.md".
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
  const size_t count = size_t(sqlite3_column_int64(select, 0));
  // A statement left on its row would hold this connection's view of the
  // index where it is.
  sqlite3_reset(select);
  return count;
}

void CIndexDatabase::RemoveId(int64_t id) {
  // Reads back the stored folded path and body to rebuild the tokens the contentless grams table
  // needs to forget the row; this must run before the notes_text row is deleted. The notes row is
  // left to the caller.
  sqlite3_stmt* old = Statement("SELECT path, body FROM notes_text WHERE rowid = ?1");
  sqlite3_bind_int64(old, 1, id);
  const int step = sqlite3_step(old);
  if (step == SQLITE_ROW) {
    // A contentless table forgets a row only when told its tokens again.
    const std::string grams = GramTokens(Column(old, 0) + "\n" + Column(old, 1));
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
  // data_version moves only for other connections' commits, so this connection's own writes must
  // drop the kept names and word hits here.
  names.clear();
  word_hits.clear();
  sqlite3_stmt* find = Statement("SELECT id FROM notes WHERE path = ?1");
  Bind(find, 1, path);
  int64_t id = 0;
  const int found = sqlite3_step(find);
  // An existing path keeps its id; its text, grams and links are removed and written again under
  // the same rowid.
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
    // The new id becomes the rowid in notes_text and grams, so every table shares one id per note.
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
  // The same string RemoveId rebuilds from the stored path and body, so a later delete names
  // exactly these tokens.
  Bind(grams, 2, GramTokens(foldedPath + "\n" + body));
  if (sqlite3_step(grams) != SQLITE_DONE) Fail("index note");
  std::vector<std::string> targets = links;
  // Sorting and removing duplicates stores each target once per source: links "b", "a", "b" give
  // rows a and b.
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
  word_hits.clear();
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

