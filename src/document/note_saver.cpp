// Opening and saving the note: reading it into the document, the decision
// of each save against the disk, writes at once or in the background,
// failures, and the ends of a note's life (switch, close, session's end).
#include "document/note_saver.h"

#include <algorithm>
#include <cstdio>

#include "document/save_timing.h"

CNoteSaver::CNoteSaver(ISavedDocument& doc, std::string notesBase, ISaverClock& saverClock)
    : document(doc), notes_base(std::move(notesBase)), clock(saverClock) {}

CNoteSaver::~CNoteSaver() {
  file_check.disconnect();
  reload_wait.disconnect();
}

bool CNoteSaver::Open(const std::string& notePath) {
  // A copy made for the note being left is still worth a word; its
  // choices are not.
  EndConflictRun(true);
  SetReadOnlyState(EReadOnly::kWritable);
  note_path = notePath;
  const bool opened = notePath.empty() || Load(false);
  if (!opened) note_path.clear();
  Watch();
  save_error.clear();
  save_error_changed.emit("", false);
  return opened;
}

void CNoteSaver::SetNotePath(const std::string& notePath) {
  if (notePath == note_path) return;
  note_path = notePath;
  Watch();
}

bool CNoteSaver::Load(bool again) {
  std::string bytes;
  note_sync::SFileIdentity identity;
  if (!note_sync::ReadFile(NoteFile(note_path), bytes, identity)) return false;

  // Text the document cannot hold exactly would be lost at the next save:
  // show what can be shown, and never write it back.
  const bool valid = g_utf8_validate(bytes.data(), gssize(bytes.size()), nullptr);
  if (!valid) {
    std::fprintf(stderr, "Error: %s is not valid UTF-8; it is shown read-only and will not be saved.\n",
                 note_path.c_str());
    gchar* repaired = g_utf8_make_valid(bytes.data(), gssize(bytes.size()));
    bytes = repaired;
    g_free(repaired);
  }

  document.LoadText(bytes, again);
  document.SetSynced({identity, std::make_shared<const std::string>(std::move(bytes))});
  // Loading is no edit: nothing is saved until the user changes the text.
  ClearChange();
  // The document shows the file's version now, not the one a conflict copy keeps.
  conflict.editor_is_mine = false;
  SetReadOnlyState(valid ? EReadOnly::kWritable : EReadOnly::kNotUtf8);
  document.SetReadOnly(!valid);
  if (again) document.Reloaded();
  return true;
}

void CNoteSaver::ClearChange() {
  ISavedDocument::SChangeTimes times = document.ChangeTimes();
  times.last = 0;
  document.SetChangeTimes(times);
}

bool CNoteSaver::Changed(gint64 changeTime) const {
  if (changeTime == 0) return false;
  // Changed since, but perhaps back to the same text, or only by the
  // editor's own work after loading: the text decides.
  const std::shared_ptr<const std::string>& synced = document.Synced().bytes;
  return !synced || document.SerializeText() != *synced;
}

void CNoteSaver::EndWriteInProgress() {
  ending_write = true;
  background_save.Finish();
  ending_write = false;
  save_again = check_again = false;
}

bool CNoteSaver::Save() { return Save(false, false); }

bool CNoteSaver::SaveForSwitch(bool leaving) {
  if (Save(false, leaving) || !Changed(document.ChangeTimes().last)) return true;
  save_error_changed.emit(save_error, true);
  return false;
}

bool CNoteSaver::Save(bool background, bool leaving) {
  // A save still being written goes first: its result decides this one,
  // which also does what that result would have asked for after it.
  EndWriteInProgress();
  const ISavedDocument::SChangeTimes pending = document.ChangeTimes();
  ClearChange();
  if (note_path.empty()) return true;
  if (read_only != EReadOnly::kWritable) return SaveReadOnly(pending.last);

  const std::string file = NoteFile(note_path);
  // Serialised once, and only when the document may differ from the
  // note: touched since the file was last read or written, or holding the
  // version that a conflict copy keeps. The text decides.
  std::shared_ptr<const std::string> bytes;
  auto serialize = [&]() -> const std::string& {
    if (!bytes) bytes = std::make_shared<const std::string>(document.SerializeText());
    return *bytes;
  };
  if (pending.last != 0 || conflict.editor_is_mine) serialize();
  const std::shared_ptr<const std::string>& synced = document.Synced().bytes;
  const bool changed = bytes && (!synced || *bytes != *synced);
  const SDiskVersion disk = ExamineDisk(serialize);
  CBackgroundSave::SJob job;
  std::string copy;
  switch (note_sync::Decide(disk.kind, changed, true)) {
    case note_sync::EAction::kNothing:
      if (disk.kind == note_sync::EDisk::kEditorsText) AdoptDocumentsText(disk);
      if (disk.kind == note_sync::EDisk::kKnown) {
        SetSyncedIdentity(disk.identity);
        // The document is back at the note's text: nothing conflicts any more.
        if (conflict.editor_is_mine && !changed) EndConflictRun(true);
      }
      return true;
    case note_sync::EAction::kReload:
      // A note being closed needs no reload: its file is already the newest.
      if (!leaving) {
        Load(true);
        CountExternalChange(disk.identity);
      }
      return true;
    case note_sync::EAction::kWrite:
      SetSyncedIdentity(disk.identity);  // the same bytes under a new identity
      job.path = file;
      job.options.check = true;
      job.options.expected = disk.identity;
      break;
    case note_sync::EAction::kConflict:
      if (!conflict.copy.empty() && conflict.editor_is_mine) {
        // The run's copy takes the document's latest version, in place.
        copy = conflict.copy;
        if (conflict.copy_bytes && *bytes == *conflict.copy_bytes) {
          ConflictKept(copy, bytes, disk.identity, leaving);
          return true;
        }
      } else {
        copy = NewCopyPath();
        job.options.exclusive = true;
      }
      job.path = NoteFile(copy);
      job.options.like = file;
      break;
  }
  job.writer = writer;
  job.bytes = bytes;
  const note_sync::SFileIdentity theirs = disk.identity;
  if (background) {
    background_save.Start(std::move(job), [this, bytes, pending, theirs, copy,
                                           leaving](const CSafeFileWriter::SResult& result) {
      OnSaved(result, bytes, pending, theirs, copy, leaving, true);
    });
    return true;
  }
  const CSafeFileWriter::SResult result = job.writer.Replace(job.path, *bytes, job.options);
  OnSaved(result, bytes, pending, theirs, copy, leaving, false);
  if (result.changed) return Save(false, leaving);  // changed meanwhile: decide again
  return result.ok;
}

void CNoteSaver::OnSaved(const CSafeFileWriter::SResult& result, const std::shared_ptr<const std::string>& bytes,
                         const ISavedDocument::SChangeTimes& pending, const note_sync::SFileIdentity& theirs,
                         const std::string& copy, bool leaving, bool background) {
  if (!result.warning.empty()) std::fprintf(stderr, "WARNING: %s\n", result.warning.c_str());
  if (result.ok) {
    save_error.clear();
    save_error_changed.emit("", false);
    if (!copy.empty()) {
      ConflictKept(copy, bytes, theirs, leaving);
    } else {
      document.SetSynced({result.written, bytes});
      document.Saved(note_path);
      // The note holds the document's version again: the run is over.
      if (conflict.editor_is_mine) EndConflictRun(false);
    }
  } else {
    // Keep the change pending so the next autosave tries again.
    ISavedDocument::SChangeTimes now = document.ChangeTimes();
    if (now.last == 0) {
      document.SetChangeTimes(pending);
    } else if (pending.last != 0) {
      now.first = std::min(now.first, pending.first);
      document.SetChangeTimes(now);
    }
    if (!result.changed) Fail(note_path, result.error, true);
  }
  // Whoever ended the write decides what follows: another write now would
  // race their own.
  if (!background || ending_write) return;
  if (result.changed || (save_again && document.ChangeTimes().last > 0)) {
    save_again = false;
    Save(true, false);
  } else if (check_again) {
    check_again = false;
    CheckDisk();
  }
}

void CNoteSaver::Fail(const std::string& notePath, const std::string& cause, bool show) {
  save_error = cause;
  std::fprintf(stderr, "Error: Failed to save document %s: %s\n", notePath.c_str(), cause.c_str());
  if (show) save_error_changed.emit(save_error, false);
}

bool CNoteSaver::AutosaveTick(gint64 now) {
  const ISavedDocument::SChangeTimes times = document.ChangeTimes();
  if (!save_timing::AutosaveDue(times.first, times.last, now)) return false;
  std::printf("autosave\n");
  std::fflush(stdout);
  if (background_save.Busy()) {
    save_again = true;
    return true;
  }
  Save(true, false);
  return true;
}

void CNoteSaver::SetReadOnlyState(EReadOnly reason) {
  read_only = reason;
  read_only_changed.emit(reason);
}

bool CNoteSaver::SaveReadOnly(gint64 pending) {
  if (!Changed(pending)) return true;
  // Nothing should have changed it: keep the change rather than claim it
  // was saved, and let the user discard it.
  ISavedDocument::SChangeTimes times = document.ChangeTimes();
  times.last = pending;
  document.SetChangeTimes(times);
  Fail(note_path, "it is shown read-only, so that nothing in it is lost", false);
  return false;
}

void CNoteSaver::Discard() {
  // The user's explicit choice: the note as it is on disk once the write
  // in progress is done, or, where it cannot be read, no change left to save.
  EndWriteInProgress();
  if (!Load(true)) {
    ClearChange();
    SetSyncedBytes(nullptr);
  }
  save_error.clear();
  save_error_changed.emit("", false);
}

bool CNoteSaver::Close() {
  // Waits for a save still being written, then saves what is left.
  if (!Save(false, true) && Changed(document.ChangeTimes().last) && !(confirm_close && confirm_close(save_error)))
    return false;
  ended = true;  // saved, or left unsaved on purpose
  return true;
}

void CNoteSaver::EndSession() {
  if (ended) return;
  ended = true;
  // Nobody is left to ask: a note that cannot be written says so on the
  // error stream, and a conflict keeps the user's version in its copy.
  Save(false, true);
}

void CNoteSaver::SetSyncedIdentity(const note_sync::SFileIdentity& identity) {
  ISavedDocument::SSynced synced = document.Synced();
  synced.identity = identity;
  document.SetSynced(std::move(synced));
}

void CNoteSaver::SetSyncedBytes(std::shared_ptr<const std::string> bytes) {
  ISavedDocument::SSynced synced = document.Synced();
  synced.bytes = std::move(bytes);
  document.SetSynced(std::move(synced));
}
