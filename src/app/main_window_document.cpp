#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/main_window.h"
#include "document/safe_file_writer.h"
#include "document/save_timing.h"
#include "editor/document_format.h"

namespace {

std::string ParentDirectory(const std::string& file) {
  gchar* dir = g_path_get_dirname(file.c_str());
  gchar* absolute = g_canonicalize_filename(dir, nullptr);
  std::string result = absolute;
  g_free(dir);
  g_free(absolute);
  return result;
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::string CMainWindow::NoteFile(const std::string& notePath) { return notes_base + "/" + notePath; }

void CMainWindow::ReplaceText(const std::string& text) {
  source_buffer->begin_not_undoable_action();
  EmptyBuffer(source_buffer);
  source_buffer->insert(source_buffer->begin(), text);
  source_buffer->end_not_undoable_action();
}

bool CMainWindow::OpenDocument(const std::string& notePath) {
  if (!SaveNote(false, true) && EditorChanged(notebook.last_change_time)) {
    ShowSaveError(save_error, true);
    return false;
  }
  // A copy made for the note being left is still worth a word; its
  // choices are not.
  EndConflictRun(true);
  // Keys typed before the first note came go to the note shown now.
  if (holding_keys) HandOnEarlyKeys();
  SetReadOnly(false);
  if (notePath.empty()) {
    notebook.set_editable(false);
    notebook.set_can_focus(false);
    SetActiveDocument("");
    ReplaceText("( Nothing opened. Please create or open a file. ) ");
    HideSaveError();
    return true;
  }
  notebook.set_editable(true);
  notebook.set_can_focus(true);
  if (!LoadNote(notePath, false)) {
    notebook.set_editable(false);
    notebook.set_can_focus(false);
    std::fprintf(stderr, "Error: Failed to load document %s!\n", notePath.c_str());
    SetActiveDocument("");
    ReplaceText("( Failed to open " + notePath + ". Please create or open a file. ) ");
    HideSaveError();
    return true;
  }
  SetActiveDocument(notePath);
  HideSaveError();
  return true;
}

bool CMainWindow::LoadNote(const std::string& notePath, bool keepLine) {
  std::string bytes;
  note_sync::SFileIdentity identity;
  const std::string file = NoteFile(notePath);
  if (!note_sync::ReadFile(file, bytes, identity)) return false;

  // Text the buffer cannot hold exactly would be lost at the next save:
  // show what can be shown, and never write it back.
  bool valid = g_utf8_validate(bytes.data(), gssize(bytes.size()), nullptr);
  if (!valid) {
    std::fprintf(stderr, "Error: %s is not valid UTF-8; it is shown read-only and will not be saved.\n",
                 notePath.c_str());
    gchar* repaired = g_utf8_make_valid(bytes.data(), gssize(bytes.size()));
    bytes = repaired;
    g_free(repaired);
  }

  const int line = source_buffer->get_insert()->get_iter().get_line();
  source_buffer->begin_not_undoable_action();
  EmptyBuffer(source_buffer);
  notebook.SetDocumentDirectory(ParentDirectory(file));
  if (!bytes.empty()) {
    Gtk::TextIter start = source_buffer->begin();
    DeserializeNote(source_buffer, start, bytes);
  }
  source_buffer->end_not_undoable_action();
  if (keepLine && line < source_buffer->get_line_count())
    source_buffer->place_cursor(source_buffer->get_iter_at_line(line));
  else if (keepLine)
    source_buffer->place_cursor(source_buffer->end());
  else
    source_buffer->place_cursor(source_buffer->begin());
  note_identity = identity;
  synced_bytes = std::make_shared<const std::string>(std::move(bytes));
  // Loading is no edit: nothing is saved until the user changes the text.
  notebook.last_change_time = 0;
  // The editor shows the file's version now, not the one a conflict copy keeps.
  conflict.editor_is_mine = false;
  SetReadOnly(!valid);
  notebook.set_editable(valid);
  return true;
}

bool CMainWindow::EditorChanged(gint64 changeTime) const {
  if (changeTime == 0) return false;
  // Changed since, but perhaps back to the same text, or only by the
  // editor's own work after loading: the text decides.
  return !synced_bytes || SerializeNote(source_buffer, source_buffer->begin(), source_buffer->end()) != *synced_bytes;
}

void CMainWindow::EndWriteInProgress() {
  ending_write = true;
  background_save.Finish();
  ending_write = false;
  save_again = check_again = false;
}

bool CMainWindow::SaveDocument() { return SaveNote(false, false); }

CMainWindow::SDiskVersion CMainWindow::ExamineDisk(const std::function<const std::string&()>& editorText) {
  SDiskVersion disk;
  const std::string file = NoteFile(open_note_path);
  disk.identity = note_sync::ReadIdentity(file);
  if (!disk.identity.exists) return disk;
  disk.kind = note_sync::EDisk::kKnown;
  if (disk.identity == note_identity) return disk;
  disk.kind = note_sync::EDisk::kOther;
  if (!conflict.copy.empty() && disk.identity == conflict.seen) return disk;  // read and compared already
  // A new identity is not yet a new version: `touch`, a checkout or a sync
  // tool may have written the same bytes again. Compare what was read
  // with the identity of the file it came from.
  std::string bytes;
  note_sync::SFileIdentity read;
  if (!note_sync::ReadFile(file, bytes, read)) return disk;
  disk.identity = read;
  disk.bytes = std::make_shared<const std::string>(std::move(bytes));
  disk.kind = note_sync::CompareBytes(disk.bytes.get(), synced_bytes.get(), editorText);
  return disk;
}

void CMainWindow::AdoptEditorsText(const SDiskVersion& disk) {
  note_identity = disk.identity;
  synced_bytes = disk.bytes;
  notebook.last_change_time = 0;
  if (!conflict.copy.empty()) EndConflictRun(false);
}

bool CMainWindow::SaveNote(bool background, bool leaving) {
  // A save still being written goes first: its result decides this one,
  // which also does what that result would have asked for after it.
  EndWriteInProgress();
  const gint64 pending = notebook.last_change_time, pendingFirst = notebook.first_change_time;
  notebook.last_change_time = 0;
  if (open_note_path.empty()) return true;
  if (read_only_note) return SaveReadOnly(pending);

  const std::string file = NoteFile(open_note_path);
  // Serialised once, and only when the editor may differ from the note:
  // touched since the file was last read or written, or holding the
  // version that a conflict copy keeps. The text decides.
  std::shared_ptr<const std::string> bytes;
  auto serialize = [&]() -> const std::string& {
    if (!bytes)
      bytes = std::make_shared<const std::string>(
          SerializeNote(source_buffer, source_buffer->begin(), source_buffer->end()));
    return *bytes;
  };
  if (pending != 0 || conflict.editor_is_mine) serialize();
  const bool changed = bytes && (!synced_bytes || *bytes != *synced_bytes);
  const SDiskVersion disk = ExamineDisk(serialize);
  CBackgroundSave::SJob job;
  std::string copy;
  switch (note_sync::Decide(disk.kind, changed, true)) {
    case note_sync::EAction::kNothing:
      if (disk.kind == note_sync::EDisk::kEditorsText) AdoptEditorsText(disk);
      if (disk.kind == note_sync::EDisk::kKnown) {
        note_identity = disk.identity;
        // The editor is back at the note's text: nothing conflicts any more.
        if (conflict.editor_is_mine && !changed) EndConflictRun(true);
      }
      return true;
    case note_sync::EAction::kReload:
      // A note being closed needs no reload: its file is already the newest.
      if (!leaving) {
        LoadNote(open_note_path, true);
        CountExternalChange(disk.identity);
      }
      return true;
    case note_sync::EAction::kWrite:
      note_identity = disk.identity;  // the same bytes under a new identity
      job.path = file;
      job.options.check = true;
      job.options.expected = disk.identity;
      break;
    case note_sync::EAction::kConflict:
      if (!conflict.copy.empty() && conflict.editor_is_mine) {
        // The run's copy takes the editor's latest version, in place.
        copy = conflict.copy;
        if (conflict.copy_bytes && *bytes == *conflict.copy_bytes) {
          ConflictKept(copy, bytes, disk.identity, leaving);
          return true;
        }
      } else {
        const std::tm now = LocalNow();
        const size_t longest = CSafeFileWriter::LongestName(ParentDirectory(file));
        for (int attempt = 1; attempt < 100; ++attempt) {
          copy = note_sync::ConflictNotePath(open_note_path, now, attempt, longest);
          if (::access(NoteFile(copy).c_str(), F_OK) != 0) break;
        }
        job.options.exclusive = true;
      }
      job.path = NoteFile(copy);
      job.options.like = file;
      break;
  }
  job.writer = note_writer;
  job.bytes = bytes;
  const note_sync::SFileIdentity theirs = disk.identity;
  if (background) {
    background_save.Start(std::move(job), [this, bytes, pending, pendingFirst, theirs, copy,
                                           leaving](const CSafeFileWriter::SResult& result) {
      OnNoteSaved(result, bytes, pending, pendingFirst, theirs, copy, leaving, true);
    });
    return true;
  }
  const CSafeFileWriter::SResult result = job.writer.Replace(job.path, *bytes, job.options);
  OnNoteSaved(result, bytes, pending, pendingFirst, theirs, copy, leaving, false);
  if (result.changed) return SaveNote(false, leaving);  // changed meanwhile: decide again
  return result.ok;
}

void CMainWindow::OnNoteSaved(const CSafeFileWriter::SResult& result, const std::shared_ptr<const std::string>& bytes,
                              gint64 pending, gint64 pendingFirst, const note_sync::SFileIdentity& theirs,
                              const std::string& copy, bool leaving, bool background) {
  if (!result.warning.empty()) std::fprintf(stderr, "WARNING: %s\n", result.warning.c_str());
  if (result.ok) {
    save_error.clear();
    HideSaveError();
    if (!copy.empty()) {
      ConflictKept(copy, bytes, theirs, leaving);
    } else {
      note_identity = result.written;
      synced_bytes = bytes;
      // The note holds the editor's version again: the run is over.
      if (conflict.editor_is_mine) EndConflictRun(false);
    }
  } else {
    // Keep the change pending so the next autosave tries again.
    if (notebook.last_change_time == 0) {
      notebook.last_change_time = pending;
      notebook.first_change_time = pendingFirst;
    } else if (pending != 0) {
      notebook.first_change_time = std::min(notebook.first_change_time, pendingFirst);
    }
    if (!result.changed) {
      save_error = result.error;
      std::fprintf(stderr, "Error: Failed to save document %s: %s\n", open_note_path.c_str(),
                   result.error.c_str());
      ShowSaveError(save_error, false);
    }
  }
  // Whoever ended the write decides what follows: another write now would
  // race their own.
  if (!background || ending_write) return;
  if (result.changed || (save_again && notebook.last_change_time > 0)) {
    save_again = false;
    SaveNote(true, false);
  } else if (check_again) {
    check_again = false;
    CheckNoteOnDisk();
  }
}

void CMainWindow::SetActiveDocument(const std::string& notePath) {
  open_note_path = notePath;
  current_note_path = notePath;
  if (use_headerbar)
    header_bar.set_subtitle(notePath);
  else
    set_title(notePath + " - Quillon");
  config["active_document"] = notePath;
  if (notePath.empty()) notebook.SetDocumentDirectory("");
  WatchOpenNote();
}

bool CMainWindow::AutosaveTick(gint64 now) {
  if (!save_timing::AutosaveDue(notebook.first_change_time, notebook.last_change_time, now)) return false;
  std::printf("autosave\n");
  std::fflush(stdout);
  if (background_save.Busy()) {
    save_again = true;
    return true;
  }
  SaveNote(true, false);
  return true;
}
