#pragma once

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/index_database.h"

// The thread that keeps an index true: it opens the index, updates it
// from the disk, then watches every folder of the base with GIO monitors
// and re-reads what other programs change. Its handlers run on its own
// thread; CNoteIndex hands them on to the program's main loop.
class CIndexWorker {
public:
  CIndexWorker(std::string base, std::string file);
  ~CIndexWorker();  // stops the thread
  CIndexWorker(const CIndexWorker&) = delete;
  CIndexWorker& operator=(const CIndexWorker&) = delete;

  // Set before Start.
  std::function<void()> on_opened;  // the index file is ready for readers
  std::function<void(size_t done, size_t total, bool ready)> on_progress;
  std::function<void(const std::vector<std::string>&)> on_changed;
  std::function<void(const std::string&)> on_error;

  void Start();
  // The notes at or below a note path changed, appeared or went:
  // checked at once.
  void Touch(const std::string& notePath);
  // After a damaged index was found by a reader: made anew.
  void Rebuild();

private:
  struct SWatch;
  void Run();
  void Post(std::function<void()> job);
  void Open();
  void UpdateAll();
  void Flush();
  void MarkDirty(const std::string& notePath, unsigned delayMs);
  void Watch(const std::string& folder);
  void Unwatch(const std::string& folder);
  void OnEvent(GFile* file, GFile* other, GFileMonitorEvent event);
  std::string NotePathOf(GFile* file) const;
  template <typename F>
  void Guarded(F update);

  const std::string base;
  const std::string file;
  GFile* base_file = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::unique_ptr<CIndexDatabase> db;
  std::map<std::string, std::unique_ptr<SWatch>> watches;
  std::set<std::string> dirty;
  GSource* flush_source = nullptr;
  bool updating_all = false;
  bool watch_failed = false;
};
