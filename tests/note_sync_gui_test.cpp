// The open note against other programs and failing disks: a sync tool's
// change is never overwritten, a failed save never thrown away, saving
// keeps what the file had, and writes run off the main loop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

class NoteSyncTest : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};

  void TearDown() override {
    answer.disconnect();
    if (window) window->FinishSave();
  }
  void Note(const std::string& path, const std::string& bytes) { WriteFileText(tree.Notes(path), bytes); }
  std::string Disk(const std::string& path) { return ReadFileText(tree.Notes(path)); }
  ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(tree.Notes(path).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  void Start(const std::string& config) {
    tree.WriteConfig(config);
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }
  Glib::RefPtr<Gsv::Buffer> Buffer() { return window->Notebook().SourceBuffer(); }
  std::string Text() { return Buffer()->get_text(Buffer()->begin(), Buffer()->end(), true); }
  void Type(const std::string& text) { Buffer()->insert_at_cursor(text); }
  // What a sync tool or `git pull` does: a whole new file renamed over the
  // note, by another process.
  void SyncTool(const std::string& path, const std::string& bytes) {
    WriteFileText(tree.Notes("/.incoming"), bytes);
    ASSERT_EQ(system(("mv '" + tree.Notes("/.incoming") + "' '" + tree.Notes(path) + "'").c_str()), 0);
  }
  // Notes in the base's top folder, but the configuration.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(tree.Notes().c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && std::string(e->d_name) != "config.json") names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Autosave() {
    ::testing::internal::CaptureStdout();
    bool saved = window->AutosaveTick(g_get_monotonic_time() + 6000000);
    window->FinishSave();
    ::testing::internal::GetCapturedStdout();
    return saved;
  }
  static std::string Label(Gtk::InfoBar& bar) {
    auto children = dynamic_cast<Gtk::Container*>(bar.get_content_area())->get_children();
    auto* label = children.empty() ? nullptr : dynamic_cast<Gtk::Label*>(children[0]);
    return label ? label->get_text() : "";
  }
  // Answers every message dialog with `response`, noting its default.
  void AnswerDialogs(int response) {
    answer = Glib::signal_timeout().connect(
        [this, response] {
          for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w);
            if (!dialog || !dialog->get_visible()) continue;
            asked = dialog->property_text().get_value();
            secondary = dialog->property_secondary_text().get_value();
            Gtk::Widget* cancel = dialog->get_widget_for_response(Gtk::RESPONSE_CANCEL);
            cancel_is_default = cancel && cancel->has_default();
            dialog->response(response);
          }
          return true;
        },
        20);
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
  std::unique_ptr<CMainWindow> window;
  sigc::connection answer;
  std::string asked, secondary;
  bool cancel_is_default = false;
};

TEST_F(NoteSyncTest, ASyncToolsChangeOfAnUntouchedNoteIsReloadedInPlace) {
  Note("/n.md", "one\ntwo\nthree\nfour\n");
  Start(R"({"active_document": "/n.md"})");
  Buffer()->place_cursor(Buffer()->get_iter_at_line(2));
  SyncTool("/n.md", "ONE\nTWO\nTHREE\nFOUR\nFIVE\n");
  const ino_t synced = Inode("/n.md");
  // The file monitor reports it; nothing is pressed or saved.
  ASSERT_TRUE(RunUntil([&] { return Text() == "ONE\nTWO\nTHREE\nFOUR\nFIVE\n"; })) << Text();
  EXPECT_EQ(Buffer()->get_insert()->get_iter().get_line(), 2);
  EXPECT_EQ(Inode("/n.md"), synced);  // nothing written
  EXPECT_FALSE(window->ConflictBar().get_visible());
  EXPECT_FALSE(Buffer()->can_undo());

  // A reload is no edit: nothing is written, not even the same bytes,
  // which would only make the sync tool send the note back.
  EXPECT_FALSE(Autosave());
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(Inode("/n.md"), synced);

  // And the next save after an edit writes the synced text, not the old one.
  Buffer()->place_cursor(Buffer()->end());
  Type("SIX\n");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/n.md"), "ONE\nTWO\nTHREE\nFOUR\nFIVE\nSIX\n");
}

TEST_F(NoteSyncTest, WhenBothChangedTheEditorsTextGoesToAConflictCopy) {
  Note("/n.md", "base\n");
  Start(R"({"active_document": "/n.md"})");
  Buffer()->place_cursor(Buffer()->end());
  Type("typed here\n");
  ::testing::internal::CaptureStderr();
  SyncTool("/n.md", "from elsewhere\n");
  ASSERT_TRUE(RunUntil([&] { return window->ConflictBar().get_visible(); }));
  std::string errors = ::testing::internal::GetCapturedStderr();

  const std::string copy = window->ConflictCopyPath();
  EXPECT_TRUE(std::regex_match(copy, std::regex(R"(/n \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\)\.md)"))) << copy;
  EXPECT_EQ(Disk(copy), "base\ntyped here\n");
  EXPECT_EQ(Disk("/n.md"), "from elsewhere\n");
  EXPECT_EQ(Text(), "from elsewhere\n");
  EXPECT_NE(Label(window->ConflictBar()).find(copy), std::string::npos) << Label(window->ConflictBar());
  EXPECT_NE(errors.find("WARNING: /n.md was changed by another program"), std::string::npos) << errors;

  // The bar offers the copy, which the tree shows at once.
  EXPECT_TRUE(TreeRow(copy));
  window->ConflictBar().response(1);
  EXPECT_EQ(window->OpenNotePath(), copy);
  EXPECT_EQ(Text(), "base\ntyped here\n");
  EXPECT_FALSE(window->ConflictBar().get_visible());
  EXPECT_EQ(SelectedPath(), copy);
}

// In a folder the tree has read, the copy gets its row beside the note; a
// folder read later lists it once, like any other note.
TEST_F(NoteSyncTest, TheTreeListsAConflictCopyOnce) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "folder read" : "folder not read yet");
    window.reset();
    ASSERT_EQ(system(("rm -rf '" + tree.Notes("/w") + "' && mkdir '" + tree.Notes("/w") + "'").c_str()), 0);
    Note("/w/n.md", "base\n");
    Start(R"({"active_document": "/w/n.md"})");
    if (read) window->NavigationView().SelectPath("/w/n.md");
    Type("mine ");
    SyncTool("/w/n.md", "theirs\n");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Autosave());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(window->ConflictBar().get_visible());
    const std::string copy = window->ConflictCopyPath();
    EXPECT_EQ(bool(TreeRow(copy)), read);
    window->NavigationView().SelectPath(copy);
    EXPECT_EQ(SelectedPath(), copy);
    int rows = 0;
    auto children = TreeRow("/w")->children();
    for (auto it = children.begin(); it != children.end(); ++it) rows += window->NavigationView().RowPath(it) == copy;
    EXPECT_EQ(rows, 1);
  }
}

// A note whose name is near the file system's limit still gets its copy:
// the copy's name is shortened to fit, by whole characters.
TEST_F(NoteSyncTest, TheConflictCopyOfALongNameFits) {
  std::string name;
  for (int i = 0; i < 80; ++i) name += "\u65e5";  // 240 bytes
  const std::string note = "/" + name + ".md";
  Note(note, "base\n");
  Start(R"({"active_document": ")" + note + R"("})");
  ASSERT_EQ(window->OpenNotePath(), note);
  Type("mine ");
  SyncTool(note, "theirs\n");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Autosave());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window->SaveErrorBar().get_visible()) << errors;
  ASSERT_TRUE(window->ConflictBar().get_visible()) << errors;
  const std::string copy = window->ConflictCopyPath();
  EXPECT_LE(copy.size() - 1, 255u - 4) << "room for the writer's temporary name";
  EXPECT_TRUE(g_utf8_validate(copy.data(), gssize(copy.size()), nullptr)) << copy;
  EXPECT_EQ(copy.compare(0, 1 + 3 * 70, note, 0, 1 + 3 * 70), 0) << copy;
  EXPECT_EQ(Disk(copy), "mine base\n");
  EXPECT_EQ(Disk(note), "theirs\n");
  EXPECT_TRUE(TreeRow(copy));
}

// The check before every save finds the change even when no report of the
// monitor came first (the main loop does not run between).
TEST_F(NoteSyncTest, EverySaveComparesWithTheDiskFirst) {
  struct Case {
    const char* name;
    bool typed;
    std::function<void(CMainWindow&)> save;
  } cases[] = {
      {"autosave", true, [](CMainWindow& w) {
         ::testing::internal::CaptureStdout();
         w.AutosaveTick(g_get_monotonic_time() + 6000000);
         w.FinishSave();
         ::testing::internal::GetCapturedStdout();
       }},
      {"autosave, untouched", false, [](CMainWindow& w) {
         ::testing::internal::CaptureStdout();
         w.AutosaveTick(g_get_monotonic_time() + 6000000);
         w.FinishSave();
         ::testing::internal::GetCapturedStdout();
       }},
      {"opening another note", true, [](CMainWindow& w) { EXPECT_TRUE(w.OpenDocument("/other.md")); }},
      {"opening another note, untouched", false, [](CMainWindow& w) { EXPECT_TRUE(w.OpenDocument("/other.md")); }},
      {"save", true, [](CMainWindow& w) { EXPECT_TRUE(w.SaveDocument()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : Files()) unlink(tree.Notes("/" + f).c_str());
    Note("/n.md", "base\n");
    Note("/other.md", "other\n");
    Start(R"({"active_document": "/n.md"})");
    if (c.typed) Type("mine ");
    SyncTool("/n.md", "theirs\n");
    ::testing::internal::CaptureStderr();
    c.save(*window);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Disk("/n.md"), "theirs\n");
    std::vector<std::string> files = Files();
    if (c.typed) {
      ASSERT_EQ(files.size(), 3u);
      EXPECT_EQ(Disk("/" + files[0]), "mine base\n") << files[0];
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{"n.md", "other.md"}));
    }
    window->FinishSave();
    window.reset();
  }
}

TEST_F(NoteSyncTest, AFailedSaveIsShownAndTheNoteIsNotLeftUntilItSaves) {
  Note("/n.md", "old");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  const CSafeFileWriter good = window->NoteWriter();
  FailWrites(window->NoteWriter());
  Buffer()->place_cursor(Buffer()->end());
  Type(" and new");

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Autosave());
  EXPECT_TRUE(window->SaveErrorBar().get_visible());
  const std::string shown = Label(window->SaveErrorBar());
  EXPECT_NE(shown.find("/n.md"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;

  // Another note, a link, the empty path before a delete: all refused.
  for (const char* other : {"/other.md", ""}) {
    EXPECT_FALSE(window->OpenDocument(other)) << other;
    EXPECT_EQ(window->OpenNotePath(), "/n.md");
    EXPECT_EQ(Text(), "old and new");
    EXPECT_TRUE(window->SaveErrorBar().get_visible());
  }
  window->OnLinkActivated("/other.md");
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
  ::testing::internal::GetCapturedStderr();

  // The bar stays until a save works.
  window->NoteWriter() = good;
  window->SaveErrorBar().response(1);  // "Try Again"
  EXPECT_FALSE(window->SaveErrorBar().get_visible());
  EXPECT_EQ(Disk("/n.md"), "old and new");
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  EXPECT_EQ(Text(), "other");
}

TEST_F(NoteSyncTest, TheTreeDeletesNothingWhileTheOpenNoteCannotBeSaved) {
  Note("/n.md", "old");
  Start(R"({"active_document": "/n.md"})");
  FailWrites(window->NoteWriter());
  Type("unsaved ");
  window->NavigationView().SelectPath("/n.md");
  AnswerDialogs(Gtk::RESPONSE_OK);
  ::testing::internal::CaptureStderr();
  window->NavigationView().OnDelete();
  ::testing::internal::GetCapturedStderr();
  answer.disconnect();
  EXPECT_EQ(asked, "Delete note n?");
  EXPECT_TRUE(PathExists(tree.Notes("/n.md")));
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
  EXPECT_EQ(Text(), "unsaved old");
}

TEST_F(NoteSyncTest, ANoteThatWasOnlyReadCanBeLeftWhenItCannotBeWritten) {
  Note("/n.md", "read only here");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  window->NoteWriter().rename = [](const char*, const char*) {
    errno = EROFS;
    return -1;
  };
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Text(), "other");
  EXPECT_EQ(Disk("/n.md"), "read only here");
}

TEST_F(NoteSyncTest, DiscardingIsTheUsersExplicitChoice) {
  Note("/n.md", "on disk");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  FailWrites(window->NoteWriter());
  Type("lost on purpose ");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(window->OpenDocument("/other.md"));
  window->SaveErrorBar().response(2);  // "Discard Changes"
  EXPECT_EQ(Text(), "on disk");
  EXPECT_FALSE(window->SaveErrorBar().get_visible());
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Disk("/n.md"), "on disk");
}

// Discarding while a later edit is being written waits for that write: the
// editor then shows what it left on disk, and nothing more is saved.
TEST_F(NoteSyncTest, DiscardingWaitsForTheWriteInProgress) {
  const struct {
    const char* name;
    int working_writes;
    const char* shown;
  } cases[] = {
      {"the write works", 1, "lost again on disk"},
      {"the write fails", 0, "on disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    slow.release = false;
    slow.writes = 0;
    Note("/n.md", "on disk");
    Start(R"({"active_document": "/n.md"})");
    const CSafeFileWriter good = window->NoteWriter();
    FailWrites(window->NoteWriter());
    ::testing::internal::CaptureStderr();
    Type("lost ");
    EXPECT_TRUE(Autosave());
    ASSERT_TRUE(window->SaveErrorBar().get_visible());
    window->NoteWriter() = good;
    UseSlowDisk();
    slow.working_writes = c.working_writes;
    TypeAndTick("again ");
    ASSERT_TRUE(window->SaveInProgress());
    std::thread releaser = ReleaseSoon();
    window->SaveErrorBar().response(2);  // "Discard Changes"
    releaser.join();
    ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(), c.shown);
    EXPECT_EQ(Disk("/n.md"), c.shown);
    EXPECT_FALSE(window->SaveErrorBar().get_visible());
    EXPECT_FALSE(Autosave());
    EXPECT_EQ(Disk("/n.md"), c.shown);
  }
}

TEST_F(NoteSyncTest, ClosingWithUnsavedChangesAsksAndCancelIsTheDefault) {
  Note("/n.md", "old");
  Start(R"({"active_document": "/n.md"})");
  const CSafeFileWriter good = window->NoteWriter();
  FailWrites(window->NoteWriter());
  Type("unsaved ");
  ::testing::internal::CaptureStderr();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  EXPECT_TRUE(CloseRefused());
  answer.disconnect();
  EXPECT_EQ(asked, "Close without saving?");
  EXPECT_TRUE(cancel_is_default);
  EXPECT_NE(secondary.find("/n.md"), std::string::npos) << secondary;
  EXPECT_NE(secondary.find("No space left on device"), std::string::npos) << secondary;
  EXPECT_EQ(Text(), "unsaved old");

  AnswerDialogs(Gtk::RESPONSE_CLOSE);
  EXPECT_FALSE(CloseRefused());
  answer.disconnect();
  EXPECT_EQ(Disk("/n.md"), "old");

  // Once the save works, closing asks nothing and writes the note.
  window->NoteWriter() = good;
  asked.clear();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  EXPECT_FALSE(CloseRefused());
  answer.disconnect();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked, "");
  EXPECT_EQ(Disk("/n.md"), "unsaved old");
}

TEST_F(NoteSyncTest, ANewNotesBaseInTheConfigurationWaitsForTheNextStart) {
  const std::string otherBase = dir / "other-base";
  ASSERT_EQ(mkdir(otherBase.c_str(), 0755), 0);
  WriteFileText(otherBase + "/n.md", "a different note");
  Note("/n.md", "mine");
  Note("/b.md", "b");
  Start(R"({"active_document": "/n.md"})");
  const std::string started = window->NotesBase();
  window->Config()["base_path"] = otherBase;  // as the confirmed preferences do
  Buffer()->place_cursor(Buffer()->end());
  Type(" edited");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/n.md"), "mine edited");
  EXPECT_EQ(ReadFileText(otherBase + "/n.md"), "a different note");
  EXPECT_TRUE(window->OpenDocument("/b.md"));
  EXPECT_EQ(Text(), "b");
  EXPECT_EQ(window->NotesBase(), started);
  EXPECT_EQ(window->NavigationView().BasePath(), started);
}

TEST_F(NoteSyncTest, SavingKeepsModeAttributesAndLinks) {
  const std::string outside = dir / "elsewhere";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  WriteFileText(outside + "/target.md", "linked");
  ASSERT_EQ(symlink("../elsewhere/target.md", tree.Notes("/link.md").c_str()), 0);
  Note("/private.md", "private");
  ASSERT_EQ(chmod(tree.Notes("/private.md").c_str(), 0600), 0);
  ASSERT_EQ(setxattr(tree.Notes("/private.md").c_str(), "user.qlorder", "5", 1, 0), 0);
  Start(R"({"active_document": "/link.md"})");
  Type("edit of the ");
  EXPECT_TRUE(Autosave());
  struct stat st;
  ASSERT_EQ(lstat(tree.Notes("/link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileText(outside + "/target.md"), "edit of the linked");

  // A sync tool replacing the link's target is seen through the link.
  WriteFileText(outside + "/.incoming", "synced target");
  ASSERT_EQ(rename((outside + "/.incoming").c_str(), (outside + "/target.md").c_str()), 0);
  ASSERT_TRUE(RunUntil([&] { return Text() == "synced target"; })) << Text();

  EXPECT_TRUE(window->OpenDocument("/private.md"));
  Type("more ");
  EXPECT_TRUE(Autosave());
  ASSERT_EQ(stat(tree.Notes("/private.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  char value[8] = {};
  EXPECT_EQ(getxattr(tree.Notes("/private.md").c_str(), "user.qlorder", value, sizeof value), 1);
  EXPECT_STREQ(value, "5");
  EXPECT_EQ(Disk("/private.md"), "more private");
}

// The write runs while the main loop goes on; a later save waits for it,
// and what is typed meanwhile is kept for the next one.
TEST_F(NoteSyncTest, WritesRunOffTheMainLoopOneAtATime) {
  Note("/n.md", "start");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  std::atomic<int> writing{0}, most{0}, writes{0};
  std::atomic<bool> release{false};
  auto write = window->NoteWriter().write;
  window->NoteWriter().write = [&, write](const void* data, size_t size, FILE* file) {
    int now = ++writing;
    most = std::max(most.load(), now);
    while (!release) g_usleep(1000);
    size_t done = write(data, size, file);
    --writing;
    ++writes;
    return done;
  };
  Buffer()->place_cursor(Buffer()->end());
  Type(" one");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(window->AutosaveTick(g_get_monotonic_time() + 6000000));
  EXPECT_TRUE(window->SaveInProgress());
  // The main loop runs, and the user types, while the write waits.
  int turns = 0;
  Glib::signal_idle().connect_once([&] { ++turns; });
  RunFor(50);
  EXPECT_EQ(turns, 1);
  Type(" two");
  EXPECT_TRUE(window->AutosaveTick(g_get_monotonic_time() + 6000000));  // waits for the first
  EXPECT_TRUE(window->SaveInProgress());
  release = true;
  ASSERT_TRUE(RunUntil([&] { return writes >= 2 && !window->SaveInProgress(); }));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two");

  // Switching notes finishes a write in flight before it decides.
  release = false;
  Type(" three");
  ::testing::internal::CaptureStdout();
  window->AutosaveTick(g_get_monotonic_time() + 6000000);
  ::testing::internal::GetCapturedStdout();
  Type(" four");
  std::thread releaser([&] {
    g_usleep(100000);
    release = true;
  });
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  releaser.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two three four");
  EXPECT_FALSE(window->SaveInProgress());
}

// A write that ends while the note is left asked for another save: the
// switch writes the rest itself, alone, and the late write's result is
// never taken for the next note's.
TEST_F(NoteSyncTest, LeavingDuringAWriteWritesOnceForTheRightNote) {
  Note("/n.md", "start");
  Note("/other.md", "other");
  Start(R"({"active_document": "/n.md"})");
  UseSlowDisk();
  Buffer()->place_cursor(Buffer()->end());
  TypeAndTick(" one");
  TypeAndTick(" two");  // while " one" is written: saved once that is done
  ASSERT_TRUE(window->SaveInProgress());
  std::thread releaser = ReleaseSoon();
  EXPECT_TRUE(window->OpenDocument("/other.md"));
  releaser.join();
  ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
  EXPECT_EQ(slow.most_open, 1);
  EXPECT_EQ(Disk("/n.md"), "start one two");
  EXPECT_EQ(Text(), "other");

  // other.md is known as it was read: its own save finds no conflict.
  Type("edited ");
  EXPECT_TRUE(Autosave());
  EXPECT_EQ(Disk("/other.md"), "edited other");
  EXPECT_EQ(Files(), (std::vector<std::string>{"n.md", "other.md"}));
  EXPECT_FALSE(window->ConflictBar().get_visible());
}

// The same at close, when the last edit's write fails: closing asks.
TEST_F(NoteSyncTest, ClosingDuringAWriteAsksWhenTheLastEditCannotBeSaved) {
  Note("/n.md", "start");
  Start(R"({"active_document": "/n.md"})");
  UseSlowDisk();
  slow.working_writes = 1;
  Buffer()->place_cursor(Buffer()->end());
  TypeAndTick(" one");
  TypeAndTick(" two");
  ASSERT_TRUE(window->SaveInProgress());
  std::thread releaser = ReleaseSoon();
  AnswerDialogs(Gtk::RESPONSE_CANCEL);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(CloseRefused());
  ::testing::internal::GetCapturedStderr();
  releaser.join();
  answer.disconnect();
  EXPECT_EQ(asked, "Close without saving?");
  EXPECT_EQ(Text(), "start one two");
  EXPECT_EQ(Disk("/n.md"), "start one");
  EXPECT_TRUE(window->SaveErrorBar().get_visible());
}

// The tree renames, moves or deletes the open note, or a folder above it,
// while its write waits between the check of the note and the rename: the
// write ends first, so the old name never comes back with the newest text.
TEST_F(NoteSyncTest, TheTreeMovesTheOpenNoteOnlyAfterItsWrite) {
  const struct {
    const char* name;
    std::function<void(CNavigationView&)> act;
    const char* now;  // where the note is then; empty when deleted
  } cases[] = {
      {"note renamed",
       [this](CNavigationView& nav) {
         nav.OnNameEdited(nav.Store()->get_path(TreeRow("/w/n.md")).to_string(), "m");
       },
       "/w/m.md"},
      {"folder renamed",
       [this](CNavigationView& nav) {
         nav.OnNameEdited(nav.Store()->get_path(TreeRow("/w")).to_string(), "v");
       },
       "/v/n.md"},
      {"note dropped into another folder",
       [this](CNavigationView& nav) {
         Gtk::TreeModel::Path into = nav.Store()->get_path(TreeRow("/dest"));
         into.push_back(0);
         ::testing::internal::CaptureStdout();
         EXPECT_TRUE(nav.MoveRow(nav.Store()->get_path(TreeRow("/w/n.md")), into));
         ::testing::internal::GetCapturedStdout();
       },
       "/dest/n.md"},
      {"note deleted", [this](CNavigationView& nav) { EXPECT_TRUE(nav.DeleteRow(TreeRow("/w/n.md"))); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    slow.release = slow.renaming = false;
    ASSERT_EQ(system(("rm -rf '" + tree.Notes("/w") + "' '" + tree.Notes("/v") + "' '" + tree.Notes("/dest") +
                      "' && mkdir '" + tree.Notes("/w") + "' '" + tree.Notes("/dest") + "'")
                         .c_str()),
              0);
    Note("/w/n.md", "start");
    Start(R"({"active_document": "/w/n.md"})");
    window->NavigationView().SelectPath("/w/n.md");
    UseSlowDisk();
    Buffer()->place_cursor(Buffer()->end());
    TypeAndTick(" typed");
    ASSERT_TRUE(window->SaveInProgress());
    while (!slow.renaming) g_usleep(1000);
    std::thread releaser = ReleaseSoon();
    ::testing::internal::CaptureStderr();
    c.act(window->NavigationView());
    releaser.join();
    ASSERT_TRUE(RunUntil([&] { return !window->SaveInProgress(); }));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(PathExists(tree.Notes("/w/n.md")));
    EXPECT_FALSE(window->SaveErrorBar().get_visible()) << errors;
    if (*c.now) {
      EXPECT_EQ(Disk(c.now), "start typed");
      EXPECT_EQ(window->OpenNotePath(), c.now);
      EXPECT_FALSE(PathExists(tree.Notes(c.now) + ".tmp"));
    }
  }
}

}  // namespace
