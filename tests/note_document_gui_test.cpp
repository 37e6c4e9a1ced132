/*
 * Exercises the note window's editor from start-up through opening, autosave and writing, using
 * files created in the fixture's notes base. Writes go through the window's CSafeFileWriter, whose
 * write, sync and rename hooks the tests replace to count writes or inject failures. Every test
 * compares the editor's text, its editable state and the bytes on disk. The last test checks that
 * opening and saving notes whose last line is a list or quote item, often ending in a serialized
 * drawing, changes nothing beyond what was typed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "document/document_format.h"
#include "ink/drawing_model.h"
#include "note_window_fixture.h"

namespace {

class NoteDocumentTest : public NoteWindowTest {};

// With an empty config no note is open. The editor shows a placeholder and refuses edits and
// focus, and the title has an empty path before " - Quillon".
TEST_F(NoteDocumentTest, StatesOfTheEditor) {
  Note("/n.md", "# Note\n");
  StartWindow("{}");
  auto& editor = window->Notebook();
  EXPECT_EQ(Text(), "( Nothing opened. Please create or open a file. ) ");
  EXPECT_FALSE(editor.get_editable());
  EXPECT_FALSE(editor.get_can_focus());
  EXPECT_EQ(window->get_title(), " - Quillon");

  window->OpenDocument("/n.md");
  EXPECT_EQ(Text(), "# Note\n");
  EXPECT_TRUE(editor.get_editable());
  EXPECT_TRUE(editor.get_can_focus());
  EXPECT_EQ(window->OpenNotePath(), "/n.md");
  EXPECT_EQ(window->get_title(), "/n.md - Quillon");
  // The config's active_document follows whichever note is open.
  EXPECT_EQ(window->Config()["active_document"].asString(), "/n.md");
  EXPECT_EQ(editor.DocumentDirectory(), tree.Notes());

  ::testing::internal::CaptureStderr();
  // A note that cannot be read leaves the editor in the placeholder state naming that path and
  // clears active_document. No file is created for it.
  window->OpenDocument("/missing.md");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Failed to load document /missing.md!\n");
  EXPECT_EQ(Text(), "( Failed to open /missing.md. Please create or open a file. ) ");
  EXPECT_FALSE(editor.get_editable());
  EXPECT_EQ(window->OpenNotePath(), "");
  EXPECT_EQ(window->Config()["active_document"].asString(), "");
  EXPECT_FALSE(PathExists(tree.Notes("/missing.md")));
}

TEST_F(NoteDocumentTest, HeaderBarSubtitleFollowsTheNote) {
  Note("/a/b.md", "b");
  StartWindow(R"({"use_headerbar": true, "active_document": "/a/b.md"})");
  EXPECT_EQ(window->HeaderBar().get_subtitle(), "/a/b.md");
  window->OpenDocument("");
  EXPECT_EQ(window->HeaderBar().get_subtitle(), "");
}

TEST_F(NoteDocumentTest, OpeningWritesTheOpenNoteFirstAndLoadingIsNotUndoable) {
  Note("/a.md", "A");
  Note("/empty.md", "");
  StartWindow(R"({"active_document": "/a.md"})");
  auto buffer = window->Notebook().SourceBuffer();
  EXPECT_FALSE(buffer->can_undo());
  EXPECT_EQ(Text(), "A");

  // The writer replaces a note by renaming a new file over it, so an unchanged inode shows nothing
  // was written.
  struct stat before, after;
  ASSERT_EQ(stat(tree.Notes("/a.md").c_str(), &before), 0);
  window->OpenDocument("/a.md");  // the same note, untouched: read again, nothing written
  ASSERT_EQ(stat(tree.Notes("/a.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  buffer->insert(buffer->end(), "B");
  // With an edit in the buffer, opening first writes the note, so the inode changes, and then
  // reads it back.
  window->OpenDocument("/a.md");  // edited: written, then read again
  ASSERT_EQ(stat(tree.Notes("/a.md").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(Disk("/a.md"), "AB");
  EXPECT_EQ(Text(), "AB");
  // A load is never an undo step, whether at start-up or after the re-read.
  EXPECT_FALSE(buffer->can_undo());

  // Changed by another program since it was read, while the editor was
  // not: that change is what opens, not overwritten.
  WriteFileText(tree.Notes("/a.md"), "changed by another program");
  window->OpenDocument("/a.md");
  EXPECT_EQ(Disk("/a.md"), "changed by another program");
  EXPECT_EQ(Text(), "changed by another program");

  // An empty file is still a real note: it is editable and open, unlike the placeholder.
  window->OpenDocument("/empty.md");
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(window->Notebook().get_editable());
  EXPECT_EQ(window->OpenNotePath(), "/empty.md");
}

TEST_F(NoteDocumentTest, AutosaveWritesOnlyAfterFiveQuietSeconds) {
  Note("/n.md", "text");
  StartWindow(R"({"active_document": "/n.md"})");
  auto& editor = window->Notebook();
  auto buffer = editor.SourceBuffer();
  int writes = 0;
  // Each completed save renames once, so wrapping rename counts the writes.
  auto real = window->NoteWriter().rename;
  window->NoteWriter().rename = [&](const char* from, const char* to) {
    ++writes;
    return real(from, to);
  };
  buffer->insert(buffer->end(), " more");
  gint64 changed = editor.Document().ChangeTimes().last;
  ASSERT_GT(changed, 0);

  ::testing::internal::CaptureStdout();
  // Times are in microseconds. Exactly 5 s after the last change the tick does nothing, and one
  // microsecond later it saves.
  EXPECT_FALSE(window->AutosaveTick(changed + 5000000));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(window->AutosaveTick(changed + 5000001));
  // The write runs in the background, and FinishSave waits for it before the checks.
  window->FinishSave();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(Disk("/n.md"), "text more");
  // A finished save resets the last-change time to 0, so later ticks have nothing to write.
  EXPECT_EQ(editor.Document().ChangeTimes().last, 0);
  EXPECT_FALSE(window->AutosaveTick(changed + 60000000));  // nothing changed since
  EXPECT_EQ(writes, 1);
  // The second tick wrote nothing and printed nothing, so "autosave" appears once.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "autosave\n");

  buffer->insert(buffer->end(), "!");
  window->OpenDocument("");
  EXPECT_EQ(writes, 2);  // opening saves the open note first
  EXPECT_EQ(Disk("/n.md"), "text more!");
  // This fakes an unsaved change with no note open.
  editor.Document().SetChangeTimes({editor.Document().ChangeTimes().first, 42});
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(editor.Document().ChangeTimes().last, 0);  // with no note: nothing written, the change cleared
  EXPECT_EQ(writes, 2);
}

TEST_F(NoteDocumentTest, FailedSaveKeepsTheNoteAndTheChange) {
  Note("/n.md", "old");
  StartWindow(R"({"active_document": "/n.md"})");
  auto& editor = window->Notebook();
  auto buffer = editor.SourceBuffer();
  // Each case starts from a copy of the working writer, so only one hook fails at a time.
  const CSafeFileWriter good = window->NoteWriter();
  struct {
    const char* name;
    void (*inject)(CSafeFileWriter&);
  } failures[] = {
      {"disk full", [](CSafeFileWriter& w) { w.write = [](const void*, size_t, FILE*) -> size_t { errno = ENOSPC; return 0; }; }},
      {"fsync fails", [](CSafeFileWriter& w) { w.sync = [](FILE*) { errno = EIO; return -1; }; }},
      {"rename fails", [](CSafeFileWriter& w) { w.rename = [](const char*, const char*) { errno = EACCES; return -1; }; }},
  };
  buffer->insert(buffer->end(), " and new");
  for (const auto& failure : failures) {
    window->NoteWriter() = good;
    failure.inject(window->NoteWriter());
    gint64 changed = editor.Document().ChangeTimes().last;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(window->AutosaveTick(changed + 6000000)) << failure.name;
    window->FinishSave();
    ::testing::internal::GetCapturedStdout();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Error: Failed to save document /n.md: ", 0), 0u) << errors;
    EXPECT_EQ(Disk("/n.md"), "old") << failure.name;
    // Whichever step fails, the temporary file next to the note is removed and the old text stays.
    EXPECT_FALSE(PathExists(tree.Notes("/n.md.tmp"))) << failure.name;
    EXPECT_GT(editor.Document().ChangeTimes().last, 0) << failure.name;  // the next tick tries again
  }
  window->NoteWriter() = good;
  ::testing::internal::CaptureStdout();
  // With the real writer back, the change kept from the failures is written on the next tick.
  EXPECT_TRUE(window->AutosaveTick(editor.Document().ChangeTimes().last + 6000000));
  window->FinishSave();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Disk("/n.md"), "old and new");
}

TEST_F(NoteDocumentTest, InvalidUtf8IsShownReadOnlyAndNeverWritten) {
  // The bytes include 0xff, 0xfe and a lead byte with no continuation, so the file is not valid
  // UTF-8.
  const std::string bytes = "valid start \xff\xfe broken \xc3 end\n";
  Note("/bad.md", bytes);
  Note("/good.md", "good");
  ::testing::internal::CaptureStderr();
  StartWindow(R"({"active_document": "/bad.md"})");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Error: /bad.md is not valid UTF-8"), std::string::npos) << errors;
  EXPECT_FALSE(window->Notebook().get_editable());
  // The valid parts around the bad bytes still show.
  EXPECT_EQ(Text().rfind("valid start ", 0), 0u);
  EXPECT_NE(Text().find(" end\n"), std::string::npos);

  // A change is forced, yet autosave and switching notes must still leave the file's bytes alone.
  window->Notebook().Document().SetChangeTimes({window->Notebook().Document().ChangeTimes().first, 1});
  ::testing::internal::CaptureStdout();
  window->AutosaveTick(g_get_monotonic_time());
  window->OpenDocument("/good.md");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Disk("/bad.md"), bytes);
  EXPECT_TRUE(window->Notebook().get_editable());
}

}  // namespace

namespace {

// A real drawing's storage link.
std::string Drawing() {
  CDrawingModel drawing;
  CStroke stroke;
  stroke.color[3] = 1;
  // Five points make a stroke with full alpha in color[3], so the drawing serializes to a
  // non-trivial link.
  for (int i = 0; i < 5; ++i) stroke.Append(4.0f + 6 * i, 3.0f + 2 * i, 2);
  drawing.AddStroke(stroke, true, 0, 0);
  return drawing.Serialize();
}

// Opening is no edit: whatever the note's last item holds, the editor
// holds exactly the file, and typing afterwards and saving writes the
// file back with the typing only. Editing aids (a list continued on the
// loader's own line break) must not act on the text as it comes in.
TEST_F(NoteDocumentTest, NotesOpenAndSaveUnchanged) {
  const std::string d = Drawing();
  // Each list or quote form is followed by a drawing, and the last three have none. Each is tried
  // with and without a final newline, which gives 26 files.
  const std::string items[] = {
      "- item " + d,     "- [ ] " + d,       "- [x] done " + d, "* star " + d,   "1. first " + d,
      "12. twelfth " + d, "> quoted " + d,   "  - indented " + d, "- " + d,       "> " + d,
      "- plain item",     "2. plain numbered", "> plain quote",
  };
  Note("/other.md", "Other\n");
  StartWindow(R"({"active_document": "/other.md"})");
  auto buffer = window->Notebook().SourceBuffer();
  for (const std::string& item : items)
    for (const char* ending : {"\n", ""}) {
      const std::string bytes = "# List\n\n" + item + ending;
      SCOPED_TRACE(bytes);
      Note("/n.md", bytes);
      ASSERT_TRUE(window->OpenDocument("/n.md"));
      // Three rounds of highlighting and idle processing let deferred editing aids run before the
      // text is compared.
      for (int round = 0; round < 3; ++round) {
        buffer->ensure_highlight(buffer->begin(), buffer->end());
        RunUntilIdle();
      }
      // The whole buffer serialized must equal the file byte for byte.
      EXPECT_EQ(SerializeNote(buffer, buffer->begin(), buffer->end()), bytes);
      // Typed at the very end, as the user would next.
      buffer->insert(buffer->end(), "z");
      ASSERT_TRUE(window->SaveDocument());
      // After typing at the end, the saved file must be the original plus exactly that character.
      EXPECT_EQ(Disk("/n.md"), bytes + "z");
      // Switching away saves the note, so the next round's Note() rewrite of /n.md is then read
      // fresh.
      ASSERT_TRUE(window->OpenDocument("/other.md"));
    }
}

}  // namespace
