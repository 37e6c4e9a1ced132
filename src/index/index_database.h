#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What tells a changed note from an unchanged one.
struct SNoteStamp {
  int64_t size = 0;
  int64_t mtime = 0;  // nanoseconds
  int64_t inode = 0;
  bool operator==(const SNoteStamp& o) const { return size == o.size && mtime == o.mtime && inode == o.inode; }
  bool operator!=(const SNoteStamp& o) const { return !(*this == o); }
};

// An SQLite failure. `damaged` marks a file that is not a usable index,
// `busy` one that another process holds for writing.
class CIndexError : public std::runtime_error {
public:
  CIndexError(const std::string& what, bool damaged, bool busy = false)
      : std::runtime_error(what), damaged(damaged), busy(busy) {}
  const bool damaged;
  const bool busy;
};

// A note the index holds for a query, before its text is read.
struct SCandidate {
  int64_t id = 0;
  std::string path;
  double rank = 0;  // bm25: lower is better
};

// One notes base's full-text index: an SQLite database in WAL mode whose
// FTS5 tables hold each note's folded path, file name and text. Each
// thread opens its own. It is only a cache: a file that is damaged or
// belongs to another base is moved aside and made anew.
class CIndexDatabase {
public:
  // Opens the index at `file` for `base` (canonical), creating it when
  // missing. A damaged or foreign file is moved aside first when
  // `repair`, else reported. Throws CIndexError when the file cannot be
  // opened or made.
  CIndexDatabase(const std::string& file, const std::string& base, bool repair = true);
  ~CIndexDatabase();
  CIndexDatabase(const CIndexDatabase&) = delete;
  CIndexDatabase& operator=(const CIndexDatabase&) = delete;

  // $XDG_CACHE_HOME/quillon, else ~/.cache/quillon.
  static std::string DefaultCacheDir();
  // The index file of a base inside `cacheDir`, named by a digest of the
  // base's canonical path.
  static std::string FileFor(const std::string& cacheDir, const std::string& canonicalBase);
  // The canonical form of a base folder (itself when it does not exist).
  static std::string Canonical(const std::string& base);
  // Renames a damaged index out of the way and says so on standard error.
  static void MoveAside(const std::string& file, const std::string& why);

  const std::string& File() const { return file; }

  // How long a write waits for another process's (10 s unless set).
  void SetBusyTimeout(int milliseconds);

  // Reads every page: false when the file is damaged anywhere, even
  // where no query has looked yet.
  bool Healthy();

  void Begin();
  void Commit();
  void Rollback();

  // The stamps of the notes at or below the note path `from` ("" for all).
  std::unordered_map<std::string, SNoteStamp> Stamps(const std::string& from = "");
  std::vector<std::string> NotePaths();
  size_t NoteCount();

  // Adds or replaces a note. `links` are the note paths its links lead to.
  void PutNote(const std::string& path, const SNoteStamp& stamp, const std::string& text,
               const std::vector<std::string>& links);
  // Removes the note at `path` and every note below the folder `path`.
  // Returns the note paths removed.
  std::vector<std::string> Remove(const std::string& path);

  // Notes holding every folded word in their path or text, best first:
  // notes with more words in their file name before the rest, then bm25.
  std::vector<SCandidate> Candidates(const std::vector<std::string>& words);
  // The notes with a link to `path`, by path.
  std::vector<std::string> LinkSources(const std::string& path);

private:
  sqlite3_stmt* Statement(const char* sql);
  void Exec(const char* sql);
  [[noreturn]] void Fail(const char* what);
  bool Prepare();
  void Close();
  void CreateSchema();
  void RemoveId(int64_t id);

  std::string file;
  std::string base;
  sqlite3* db = nullptr;
  std::map<const char*, sqlite3_stmt*> statements;

  // Every note's path, folded file name and size, for ranking many
  // candidates without a look-up each; read again when the file changed.
  struct SNoteName {
    std::string path;
    std::string folded_name;
    int64_t size;
  };
  const std::unordered_map<int64_t, SNoteName>& Names();
  // Changes when another connection has changed the index.
  int64_t Version();
  // Whether more than half the notes may hold all of the folded words.
  bool MostNotesHold(const std::vector<std::string>& words);

  // The notes holding one folded word, by id, with the word's bm25 rank
  // when `ranked`; kept until the index changes.
  struct SWordHits {
    std::vector<std::pair<int64_t, double>> notes;
    bool ranked = false;
  };
  const SWordHits& WordHits(const std::string& word);
  std::map<std::string, SWordHits> word_hits;
  int64_t word_hits_version = -1;
  std::unordered_map<int64_t, SNoteName> names;
  int64_t names_version = -1;
};
