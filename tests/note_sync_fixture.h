// The main window on a note in a temporary base, with the tools the save
// tests share: a sync tool renaming over the note, failing and slow disks,
// answered dialogs and the window's close button.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "note_window_fixture.h"

class NoteSyncTest : public NoteWindowTest {
protected:
  void TearDown() override {
    answer.disconnect();
    NoteWindowTest::TearDown();
  }
  void Start(const std::string& config) { StartWindow(config); }
  void Type(const std::string& text) { Buffer()->insert_at_cursor(text); }
  // What a sync tool or `git pull` does: a whole new file renamed over the
  // note, by another process.
  void SyncTool(const std::string& path, const std::string& bytes) {
    WriteFileText(tree.Notes("/.incoming"), bytes);
    ASSERT_EQ(system(("mv '" + tree.Notes("/.incoming") + "' '" + tree.Notes(path) + "'").c_str()), 0);
  }
  bool Autosave() {
    ::testing::internal::CaptureStdout();
    bool saved = window->AutosaveTick(g_get_monotonic_time() + 6000000);
    window->FinishSave();
    ::testing::internal::GetCapturedStdout();
    return saved;
  }
  // Answers every message dialog with `response`, noting its default.
  void AnswerDialogs(int response) {
    answer = AnswerMessageDialogs(response, [this](Gtk::MessageDialog& dialog) {
      asked = dialog.property_text().get_value();
      secondary = dialog.property_secondary_text().get_value();
      Gtk::Widget* cancel = dialog.get_widget_for_response(Gtk::RESPONSE_CANCEL);
      cancel_is_default = cancel && cancel->has_default();
    });
  }
  // The window's close button, as the window manager sends it.
  bool CloseRefused() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    gboolean handled = FALSE;
    g_signal_emit_by_name(window->gobj(), "delete-event", event, &handled);
    gdk_event_free(event);
    return handled;
  }
  static void FailWrites(CSafeFileWriter& writer) {
    writer.write = [](const void*, size_t, FILE*) -> size_t {
      errno = ENOSPC;
      return 0;
    };
  }

  // A slow disk under the note writer: every rename waits for `release`
  // (the write is then between its check of the note and its rename), an
  // fsync takes a while, and every write after the first `working_writes`
  // fails. Counts the temporary files open at once.
  struct SSlowDisk {
    std::atomic<bool> release{false}, renaming{false};
    std::atomic<int> open{0}, most_open{0}, writes{0}, working_writes{1 << 30};
  };
  void UseSlowDisk() {
    CSafeFileWriter& writer = window->NoteWriter();
    writer.open = [this, open = writer.open](const char* path) {
      FILE* file = open(path);
      if (file) {
        const int now = ++slow.open;
        if (now > slow.most_open) slow.most_open = now;
      }
      return file;
    };
    writer.close = [this, close = writer.close](FILE* file) {
      --slow.open;
      return close(file);
    };
    writer.write = [this, write = writer.write](const void* data, size_t size, FILE* file) -> size_t {
      if (slow.writes++ >= slow.working_writes) {
        errno = ENOSPC;
        return 0;
      }
      return write(data, size, file);
    };
    writer.sync = [sync = writer.sync](FILE* file) {
      g_usleep(30000);
      return sync(file);
    };
    writer.rename = [this, rename = writer.rename](const char* from, const char* to) {
      slow.renaming = true;
      while (!slow.release) g_usleep(1000);
      return rename(from, to);
    };
  }
  // Releases the slow disk from another thread once the main thread had
  // time to start waiting for it.
  std::thread ReleaseSoon() {
    return std::thread([this] {
      g_usleep(100000);
      slow.release = true;
    });
  }
  // The tree's row of a note path; the folders on the way must be read.
  Gtk::TreeModel::iterator TreeRow(const std::string& notePath) {
    CNavigationView& nav = window->NavigationView();
    std::function<Gtk::TreeModel::iterator(const Gtk::TreeNodeChildren&)> find =
        [&](const Gtk::TreeNodeChildren& rows) {
          for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (nav.RowPath(it) == notePath) return Gtk::TreeModel::iterator(it);
            if (auto found = find(it->children())) return found;
          }
          return Gtk::TreeModel::iterator();
        };
    return find(nav.Store()->children());
  }
  std::string SelectedPath() {
    auto* view = dynamic_cast<Gtk::TreeView*>(window->Sidebar().get_child());
    auto it = view ? view->get_selection()->get_selected() : Gtk::TreeModel::iterator();
    return it ? window->NavigationView().RowPath(it) : "";
  }
  // Types `text` and lets an autosave start on it.
  void TypeAndTick(const std::string& text) {
    Type(text);
    ::testing::internal::CaptureStdout();
    window->AutosaveTick(g_get_monotonic_time() + 6000000);
    ::testing::internal::GetCapturedStdout();
  }

  SSlowDisk slow;
  sigc::connection answer;
  std::string asked, secondary;
  bool cancel_is_default = false;
};
