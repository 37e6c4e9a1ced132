#pragma once

// The note saver on real files in a temporary notes base, with a document
// and a clock that the test drives: no window, no display.
#include <gtest/gtest.h>
#include <dirent.h>
#include <giomm/init.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "document/note_saver.h"
#include "support/test_util.h"

// Time stands still until the test moves it; timers run as it passes them.
class CFakeClock : public ISaverClock {
public:
  gint64 now = 1000 * G_USEC_PER_SEC;  // monotonic clocks start anywhere

  gint64 Now() const override { return now; }
  sigc::connection After(guint ms, const sigc::slot<void>& due) override {
    timers.push_back({now + gint64(ms) * 1000, due});
    return sigc::connection(timers.back().due);
  }
  // Moves time on by `us`, running each timer, in order, at its time.
  void Advance(gint64 us) {
    const gint64 end = now + us;
    for (;;) {
      timers.remove_if([](const STimer& t) { return t.due.empty(); });
      auto next = std::min_element(timers.begin(), timers.end(),
                                   [](const STimer& a, const STimer& b) { return a.at < b.at; });
      if (next == timers.end() || next->at > end) break;
      now = std::max(now, next->at);
      sigc::slot<void> due = next->due;
      timers.erase(next);  // its connection ends before it runs, as a main-loop timeout's does
      due();
    }
    now = end;
  }
  size_t Pending() {
    return size_t(std::count_if(timers.begin(), timers.end(), [](const STimer& t) { return !t.due.empty(); }));
  }

private:
  struct STimer {
    gint64 at;
    sigc::slot<void> due;
  };
  std::list<STimer> timers;
};

// A document of plain text. Like the editor, it counts putting the file's
// bytes in as a change: the saver must know that loading is none.
class CFakeDocument : public ISavedDocument {
public:
  explicit CFakeDocument(CFakeClock& c) : clock(c) {}

  std::string text;
  bool read_only = false;
  int loads = 0;
  bool kept_line = false;  // how the latest load placed the cursor
  SChangeTimes times;
  gint64 last_input = 0;

  std::string SerializeText() const override { return text; }
  void LoadText(const std::string& bytes, bool keepLine) override {
    text = bytes;
    ++loads;
    kept_line = keepLine;
    Change();
  }
  SChangeTimes ChangeTimes() const override { return times; }
  void SetChangeTimes(const SChangeTimes& t) override { times = t; }
  void SetReadOnly(bool readOnly) override { read_only = readOnly; }
  gint64 LastInput() const override { return last_input; }
  const SSynced& Synced() const override { return synced; }
  void SetSynced(SSynced file) override { synced = std::move(file); }
  void Saved(const std::string& notePath) override {
    if (on_saved) on_saved(notePath, *synced.bytes, synced.identity);
  }
  void Reloaded() override {
    if (on_reloaded) on_reloaded();
  }
  std::function<void(const std::string&, const std::string&, const note_sync::SFileIdentity&)> on_saved;
  std::function<void()> on_reloaded;

  // The user types at the end, now.
  void Type(const std::string& keys) {
    text += keys;
    last_input = clock.now;
    Change();
  }

private:
  void Change() {
    if (times.last == 0) times.first = clock.now;
    times.last = clock.now;
  }
  CFakeClock& clock;
  SSynced synced;
};

// Public: tables of cases work through it.
class SaverTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { Gio::init(); }
  void SetUp() override {
    saver.signal_save_error().connect([this](const std::string& cause, bool refused) {
      errors.push_back({cause, refused});
    });
    saver.signal_conflict().connect([this](const CNoteSaver::SConflict& c) { conflicts.push_back(c); });
    saver.signal_copy_saved().connect([this](const std::string& copy) { copies_saved.push_back(copy); });
    saver.signal_read_only().connect([this](CNoteSaver::EReadOnly r) { read_only.push_back(r); });
    document.on_reloaded = [this]() { ++reloads; };
    document.on_saved = [this](const std::string& notePath, const std::string& bytes,
                               const note_sync::SFileIdentity& identity) { saved.push_back({notePath, bytes, identity}); };
  }
  void TearDown() override { saver.FinishWrite(); }

  void Note(const std::string& notePath, const std::string& bytes) { WriteFileText(File(notePath), bytes); }
  std::string File(const std::string& notePath) const { return base.path() + notePath; }
  std::string Disk(const std::string& notePath) const { return ReadFileText(File(notePath)); }
  ino_t Inode(const std::string& notePath) const {
    struct stat st;
    return stat(File(notePath).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Opens a note written with `bytes`, quietly.
  void Start(const std::string& notePath, const std::string& bytes) {
    Note(notePath, bytes);
    ASSERT_TRUE(saver.Open(notePath));
    ASSERT_EQ(document.text, bytes);
  }
  // What a sync tool does: a whole new file renamed over the note.
  void SyncTool(const std::string& notePath, const std::string& bytes) {
    Note("/.incoming", bytes);
    ASSERT_EQ(std::rename(File("/.incoming").c_str(), File(notePath).c_str()), 0);
  }
  // The notes in the base's top folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(base.path().c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string CopyPath() const {
    for (const std::string& f : Files())
      if (f.find("(conflict ") != std::string::npos) return "/" + f;
    return "";
  }
  // An autosave tick now, its write finished; whether it saved.
  bool Tick() {
    ::testing::internal::CaptureStdout();
    const bool due = saver.AutosaveTick(clock.now);
    saver.FinishWrite();
    ticks_printed += ::testing::internal::GetCapturedStdout();
    return due;
  }
  static void FailWrites(CSafeFileWriter& writer) {
    writer.write = [](const void*, size_t, FILE*) -> size_t {
      errno = ENOSPC;
      return 0;
    };
  }

  struct SSaved {
    std::string note, bytes;
    note_sync::SFileIdentity identity;
  };
  TempDir base;
  CFakeClock clock;
  CFakeDocument document{clock};
  CNoteSaver saver{document, base.path(), clock};
  std::vector<std::pair<std::string, bool>> errors;
  std::vector<CNoteSaver::SConflict> conflicts;
  std::vector<std::string> copies_saved;
  std::vector<CNoteSaver::EReadOnly> read_only;
  std::vector<SSaved> saved;
  int reloads = 0;
  std::string ticks_printed;
};
