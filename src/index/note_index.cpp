/*
 * Runs the index for one base on two threads: a CIndexWorker opens and updates the file, while
 * QueryLoop answers Search, Backlinks and NotePaths through its own connection. Enqueue and
 * QueryLoop share a job deque, the `opened` flag and a generation counter under `mutex`; each time
 * the worker opens the file the generation rises, so the query thread opens it again. Worker
 * handlers and query answers reach the caller through Deliver, which posts them to the main
 * context and drops them once the index is destroyed.
 */
#include "index/note_index.h"

#include <cstdio>
#include <cstdlib>

#include "index/index_worker.h"

struct CNoteIndex::SShared {
  bool alive = true;  // read and written on the main context only
};

namespace {

// `guard` keeps SShared alive for as long as the pending source exists, so `alive` still points
// into live memory when the source runs after the CNoteIndex is gone; `call` runs only while that
// flag is true.
struct SDelivery {
  std::shared_ptr<void> guard;
  const bool* alive;
  std::function<void()> call;
};

}  // namespace

CNoteIndex::CNoteIndex(const std::string& base, const std::string& cacheDir, GMainContext* context)
    : base(Canonical(base)),
      file(CIndexDatabase::FileFor(cacheDir.empty() ? CIndexDatabase::DefaultCacheDir() : cacheDir, this->base)),
      context(context ? g_main_context_ref(context) : g_main_context_ref_thread_default()),
      shared(std::make_shared<SShared>()) {}

CNoteIndex::~CNoteIndex() {
  // Cleared first, so deliveries still queued on the main context do nothing once this object is
  // gone.
  shared->alive = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    quitting = true;
  }
  wake.notify_all();
  // The query thread is joined before the worker is reset, because a failing job can call
  // worker->Rebuild().
  if (query_thread.joinable()) query_thread.join();
  worker.reset();
  g_main_context_unref(context);
}

std::string CNoteIndex::Canonical(const std::string& base) { return CIndexDatabase::Canonical(base); }

void CNoteIndex::Deliver(std::function<void()> call) {
  auto* delivery = new SDelivery{shared, &shared->alive, std::move(call)};
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      +[](gpointer data) -> gboolean {
        auto* d = static_cast<SDelivery*>(data);
        if (*d->alive) d->call();
        return G_SOURCE_REMOVE;
      },
      delivery, +[](gpointer data) { delete static_cast<SDelivery*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

void CNoteIndex::Start() {
  if (worker) return;
  worker = std::make_unique<CIndexWorker>(base, file);
  // Runs on the worker's thread, so it touches only state guarded by the mutex; raising the
  // generation makes QueryLoop drop its old connection.
  worker->on_opened = [this]() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      opened = true;
      ++generation;
    }
    wake.notify_all();
  };
  worker->on_progress = [this](size_t done, size_t total, bool isReady) {
    Deliver([this, done, total, isReady]() {
      // `ready` is written only here on the main context, and once true it stays true for later
      // progress reports.
      if (isReady) ready = true;
      if (on_progress) on_progress({done, total, ready});
    });
  };
  worker->on_changed = [this](const std::vector<std::string>& paths) {
    Deliver([this, paths]() {
      if (on_changed) on_changed(paths);
    });
  };
  worker->on_error = [this](const std::string& text) {
    // Printed at once on the worker's thread as well, so the warning appears even when no handler
    // is set.
    std::fprintf(stderr, "WARNING: Search index: %s\n", text.c_str());
    std::fflush(stderr);
    Deliver([this, text]() {
      if (on_error) on_error(text);
    });
  };
  // The query thread starts before the worker, but it takes no job until on_opened has set
  // `opened`.
  query_thread = std::thread([this]() { QueryLoop(); });
  worker->Start();
}

void CNoteIndex::NoteChanged(const std::string& notePath) {
  if (worker) worker->Touch(notePath);
}

void CNoteIndex::NoteMoved(const std::string& from, const std::string& to) {
  if (!worker) return;
  worker->Touch(from);
  worker->Touch(to);
}

void CNoteIndex::NoteRemoved(const std::string& notePath) {
  if (worker) worker->Touch(notePath);
}

void CNoteIndex::Enqueue(SJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A new search drops every search still waiting, so only the latest one runs; e.g. the queue
    // [search A, backlinks, search B] plus search C becomes [backlinks, search C].
    if (job.search)
      for (auto it = jobs.begin(); it != jobs.end();) it = it->search ? jobs.erase(it) : std::next(it);
    jobs.push_back(std::move(job));
  }
  wake.notify_all();
}

void CNoteIndex::QueryLoop() {
  std::unique_ptr<CIndexDatabase> db;
  unsigned have = 0;
  for (;;) {
    SJob job;
    unsigned current;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Jobs wait until the worker has opened the file at least once; `quitting` ends the loop
      // even when jobs remain.
      wake.wait(lock, [this]() { return quitting || (opened && !jobs.empty()); });
      if (quitting) return;
      job = std::move(jobs.front());
      jobs.pop_front();
      current = generation;
    }
    try {
      // A changed generation means the worker opened the file again, so this connection is
      // replaced before the job runs.
      if (!db || have != current) {
        db.reset();
        db = std::make_unique<CIndexDatabase>(file, base, false);
        have = current;
      }
      job.run(db.get());
    } catch (const CIndexError& error) {
      std::fprintf(stderr, "WARNING: Search index: %s\n", error.what());
      std::fflush(stderr);
      // The connection is dropped so the next job opens it anew, and the job runs again with null
      // so its caller still receives an empty answer.
      db.reset();
      if (error.damaged && worker) worker->Rebuild();
      job.run(nullptr);
    }
  }
}

void CNoteIndex::Search(const std::string& typed, size_t limit, std::function<void(SSearchResults)> done) {
  Enqueue({true, [this, typed, limit, done](CIndexDatabase* db) {
             SSearchResults results;
             // Without a database the answer is empty but still carries the typed text.
             results.query = typed;
             if (db) results = note_search::Search(*db, base, typed, limit);
             Deliver([done, results]() { done(results); });
           }});
}

void CNoteIndex::Backlinks(const std::string& notePath, std::function<void(std::vector<SBacklink>)> done) {
  Enqueue({false, [this, notePath, done](CIndexDatabase* db) {
             std::vector<SBacklink> links;
             if (db) links = note_search::Backlinks(*db, base, notePath);
             Deliver([done, links]() { done(links); });
           }});
}

void CNoteIndex::NotePaths(std::function<void(std::vector<std::string>)> done) {
  Enqueue({false, [this, done](CIndexDatabase* db) {
             std::vector<std::string> paths;
             if (db) paths = db->NotePaths();
             Deliver([done, paths]() { done(paths); });
           }});
}
