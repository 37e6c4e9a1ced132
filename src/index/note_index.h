#pragma once

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/note_search.h"

class CIndexWorker;

// The full-text index of one notes base for a running program. Start()
// opens the index in the cache folder, brings it up to date and keeps it
// so, all on a thread of its own; queries run on another. Every handler
// and every answer runs on the main context given (the caller's
// thread-default context when none is), so a window applies results on
// its own loop and never waits for the index.
class CNoteIndex {
public:
  struct SProgress {
    size_t done = 0;     // notes read so far in this update
    size_t total = 0;    // notes this update reads
    bool ready = false;  // the first update has finished
  };

  // `cacheDir` "" means CIndexDatabase::DefaultCacheDir().
  explicit CNoteIndex(const std::string& base, const std::string& cacheDir = "", GMainContext* context = nullptr);
  ~CNoteIndex();
  CNoteIndex(const CNoteIndex&) = delete;
  CNoteIndex& operator=(const CNoteIndex&) = delete;

  // The base as the index knows it (its canonical path) and the index file.
  const std::string& Base() const { return base; }
  const std::string& File() const { return file; }

  // Set before Start. Progress comes while notes are read (at most ten
  // times a second) and once with `ready` when the first update is done.
  std::function<void(const SProgress&)> on_progress;
  // Note paths whose entries changed: added, re-read or removed.
  std::function<void(const std::vector<std::string>&)> on_changed;
  // A problem the index could not work around (it then answers nothing).
  std::function<void(const std::string&)> on_error;

  void Start();
  bool Ready() const { return ready; }

  // The program's own changes: a note saved or created, a note or folder
  // renamed, moved or deleted. Each is checked against the disk at once.
  void NoteChanged(const std::string& notePath);
  void NoteMoved(const std::string& from, const std::string& to);
  void NoteRemoved(const std::string& notePath);

  // Answers arrive on the main context. A search replaces one that has
  // not started yet, whose answer then never comes.
  void Search(const std::string& typed, size_t limit, std::function<void(SSearchResults)> done);
  void Backlinks(const std::string& notePath, std::function<void(std::vector<SBacklink>)> done);
  // Every note path the index holds, sorted (for a quick switcher).
  void NotePaths(std::function<void(std::vector<std::string>)> done);

  // The canonical form of a base folder (itself when it does not exist).
  static std::string Canonical(const std::string& base);

private:
  struct SShared;
  struct SJob {
    bool search = false;
    std::function<void(CIndexDatabase*)> run;  // null when the index cannot be read
  };
  void Deliver(std::function<void()> call);
  void Enqueue(SJob job);
  void QueryLoop();

  const std::string base;
  const std::string file;
  GMainContext* context;
  std::shared_ptr<SShared> shared;
  std::unique_ptr<CIndexWorker> worker;
  bool ready = false;

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<SJob> jobs;
  bool opened = false;     // the worker has the file ready
  unsigned generation = 0;  // counts the times the file was made anew
  bool quitting = false;
  std::thread query_thread;
};
