#include "index/index_worker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "document/note_link.h"
#include "index/index_updater.h"
#include "tree/tree_rules.h"

namespace {

// Changes made by other programs come in bursts (a save through a
// temporary file, a checkout): wait this long for the rest of the burst.
const unsigned kSettleMs = 150;
// A file written in several steps reports each; GIO's default of 800 ms
// between reports would hold back the last one.
const int kRateLimitMs = 100;
const auto kProgressEvery = std::chrono::milliseconds(100);
const unsigned kBusyRetryMs = 1000;

gboolean RunJob(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteJob(gpointer data) { delete static_cast<std::function<void()>*>(data); }

bool IsBelow(const std::string& path, const std::string& folder) {
  return folder.empty() || path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                                              path[folder.size()] == '/');
}

}  // namespace

struct CIndexWorker::SWatch {
  GFileMonitor* monitor = nullptr;
  gulong handler = 0;
  ~SWatch() {
    g_signal_handler_disconnect(monitor, handler);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
};

CIndexWorker::CIndexWorker(std::string base, std::string file)
    : base(std::move(base)), file(std::move(file)) {
  base_file = g_file_new_for_path(this->base.c_str());
  context = g_main_context_new();
  loop = g_main_loop_new(context, FALSE);
}

CIndexWorker::~CIndexWorker() {
  stop = true;
  if (thread.joinable()) {
    Post([this]() { g_main_loop_quit(loop); });
    thread.join();
  }
  if (flush_source) g_source_destroy(flush_source);
  g_main_loop_unref(loop);
  g_main_context_unref(context);
  g_object_unref(base_file);
}

void CIndexWorker::Start() { thread = std::thread([this]() { Run(); }); }

void CIndexWorker::Touch(const std::string& notePath) {
  // Inside the base whatever the caller passes: ".." never climbs out.
  std::string path = note_link::Resolve("", notePath);
  if (path == "/") path.clear();
  Post([this, path]() { MarkDirty(path, 0); });
}

void CIndexWorker::Rebuild() {
  Post([this]() {
    db.reset();
    CIndexDatabase::MoveAside(file, "is damaged");
    Open();
    UpdateAll();
  });
}

void CIndexWorker::Post(std::function<void()> job) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunJob, new std::function<void()>(std::move(job)), DeleteJob);
  g_source_attach(source, context);
  g_source_unref(source);
}

void CIndexWorker::Run() {
  // Below the window's own thread: on a busy machine a first build must
  // never keep the processor from the window. (Linux gives each thread
  // its own nice value.)
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
  g_main_context_push_thread_default(context);
  Open();
  UpdateAll();
  if (!stop) g_main_loop_run(loop);
  watches.clear();
  db.reset();
  g_main_context_pop_thread_default(context);
}

void CIndexWorker::Open() {
  try {
    db = std::make_unique<CIndexDatabase>(file, base);
    // Damage where no update or query would look shows only in a check of
    // every page, which takes a moment: done here, in the background.
    if (!db->Healthy()) {
      db.reset();
      CIndexDatabase::MoveAside(file, "is damaged");
      db = std::make_unique<CIndexDatabase>(file, base);
    }
    if (on_opened) on_opened();
  } catch (const CIndexError& error) {
    if (on_error) on_error(error.what());
  }
}

void CIndexWorker::UpdateAll() {
  dirty.clear();
  dirty.insert("");
  updating_all = true;
  Flush();
  updating_all = false;
  if (on_progress && !stop) on_progress(0, 0, true);
}

template <typename F>
void CIndexWorker::Guarded(F update) {
  const std::set<std::string> asked = dirty;
  for (int attempt = 0; db && attempt < 2; ++attempt) {
    try {
      update();
      return;
    } catch (const CIndexError& error) {
      if (error.busy) {
        // Another process is writing the index: try again in a while.
        for (const auto& path : asked) MarkDirty(path, kBusyRetryMs);
        return;
      }
      if (!error.damaged || attempt > 0) {
        if (on_error) on_error(error.what());
        return;
      }
      db.reset();
      CIndexDatabase::MoveAside(file, "is damaged");
      Open();
      // A fresh index knows nothing: everything is read again.
      dirty.insert("");
    }
  }
}

void CIndexWorker::Flush() {
  if (flush_source) {
    g_source_destroy(flush_source);
    flush_source = nullptr;
  }
  std::vector<std::string> changed;
  Guarded([this, &changed]() {
    while (!dirty.empty() && !stop) {
      // The outermost of the paths: a folder's update covers what is in it.
      const std::string path = *dirty.begin();
      for (auto it = dirty.begin(); it != dirty.end();)
        it = IsBelow(*it, path) ? dirty.erase(it) : std::next(it);
      CIndexUpdater updater(*db, base);
      updater.stop = &stop;
      updater.on_folder = [this](const std::string& folder) { Watch(folder); };
      auto last = std::chrono::steady_clock::now() - kProgressEvery;
      updater.on_progress = [this, &last](size_t done, size_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (on_progress && (now - last >= kProgressEvery || done == total)) {
          last = now;
          on_progress(done, total, !updating_all);
        }
      };
      for (auto& note : updater.Update(path)) changed.push_back(std::move(note));
      if (!g_file_test((base + path).c_str(), G_FILE_TEST_IS_DIR)) Unwatch(path);
    }
  });
  if (!changed.empty() && on_changed) on_changed(changed);
}

void CIndexWorker::MarkDirty(const std::string& notePath, unsigned delayMs) {
  dirty.insert(notePath);
  if (flush_source) return;
  flush_source = delayMs ? g_timeout_source_new(delayMs) : g_idle_source_new();
  g_source_set_callback(
      flush_source,
      +[](gpointer self) -> gboolean {
        auto* worker = static_cast<CIndexWorker*>(self);
        worker->flush_source = nullptr;
        worker->Flush();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(flush_source, context);
  g_source_unref(flush_source);
}

void CIndexWorker::Watch(const std::string& folder) {
  if (watches.count(folder)) return;
  GFile* dir = g_file_new_for_path((base + folder).c_str());
  GError* error = nullptr;
  GFileMonitor* monitor = g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(dir);
  if (!monitor) {
    // Once: past the system's limit of watches every folder fails alike.
    if (on_error && !watch_failed) on_error(std::string("cannot watch ") + base + folder + ": " + error->message);
    watch_failed = true;
    g_error_free(error);
    return;
  }
  g_file_monitor_set_rate_limit(monitor, kRateLimitMs);
  auto watch = std::make_unique<SWatch>();
  watch->monitor = monitor;
  watch->handler = g_signal_connect(
      monitor, "changed",
      G_CALLBACK(+[](GFileMonitor*, GFile* changed, GFile* other, GFileMonitorEvent event, gpointer self) {
        static_cast<CIndexWorker*>(self)->OnEvent(changed, other, event);
      }),
      this);
  watches[folder] = std::move(watch);
}

void CIndexWorker::Unwatch(const std::string& folder) {
  for (auto it = watches.begin(); it != watches.end();)
    it = IsBelow(it->first, folder) ? watches.erase(it) : std::next(it);
}

std::string CIndexWorker::NotePathOf(GFile* changed) const {
  if (g_file_equal(changed, base_file)) return "";
  gchar* relative = g_file_get_relative_path(base_file, changed);
  if (!relative) return "?";
  std::string path = std::string("/") + relative;
  g_free(relative);
  // Nothing in hidden folders or files is a note (".git" churns).
  for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
    if (IsHiddenName(path.substr(at + 1, 1))) return "?";
  return path;
}

void CIndexWorker::OnEvent(GFile* changed, GFile* other, GFileMonitorEvent event) {
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT) return;
  for (GFile* one : {changed, other}) {
    if (!one) continue;
    const std::string path = NotePathOf(one);
    if (path != "?") MarkDirty(path, kSettleMs);
  }
}
