// Runs of conflicts: while another program keeps changing the open note
// and the user keeps writing, the user's version lives in one conflict
// copy, updated in place; the note's newest version replaces the
// document's text only once the user pauses, or chooses.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "document/note_saver.h"
#include "document/save_timing.h"

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string ParentDirectory(const std::string& file) {
  gchar* dir = g_path_get_dirname(file.c_str());
  gchar* absolute = g_canonicalize_filename(dir, nullptr);
  std::string result = absolute;
  g_free(dir);
  g_free(absolute);
  return result;
}

}  // namespace

std::string CNoteSaver::NewCopyPath() const {
  const std::tm now = LocalNow();
  const size_t longest = CSafeFileWriter::LongestName(ParentDirectory(NoteFile(note_path)));
  std::string copy;
  for (int attempt = 1; attempt < 100; ++attempt) {
    copy = note_sync::ConflictNotePath(note_path, now, attempt, longest);
    if (::access(NoteFile(copy).c_str(), F_OK) != 0) break;
  }
  return copy;
}

gint64 CNoteSaver::LastInput() const { return std::max(document.LastInput(), document.ChangeTimes().last); }

void CNoteSaver::ReportConflict() {
  SConflict report;
  report.shown = true;
  report.note = conflict_note;
  report.run = !conflict.copy.empty();
  report.copy = report.run ? conflict.copy : conflict_copy_path;
  report.changes = conflict.changes;
  report.reload_waiting = conflict.editor_is_mine;
  conflict_changed.emit(report);
}

void CNoteSaver::CountExternalChange(const note_sync::SFileIdentity& theirs) {
  if (conflict.copy.empty() || theirs == conflict.seen) return;
  conflict.seen = theirs;
  ++conflict.changes;
}

void CNoteSaver::ConflictKept(const std::string& copy, const std::shared_ptr<const std::string>& bytes,
                              const note_sync::SFileIdentity& theirs, bool leaving) {
  if (copy != conflict.copy) {
    // A new run: its copy is made once, and listed once.
    reload_wait.disconnect();
    conflict = SConflictRun();
    conflict.copy = copy;
    conflict_copy_path = copy;
    conflict_note = note_path;
    std::fprintf(stderr, "WARNING: %s was changed by another program; your version is saved as %s\n",
                 note_path.c_str(), copy.c_str());
  }
  copy_saved.emit(copy);
  conflict.copy_bytes = bytes;
  conflict.editor_is_mine = true;
  CountExternalChange(theirs);
  ReportConflict();
  if (!leaving) ReloadWhenPaused();
}

void CNoteSaver::EndConflictRun(bool notice) {
  reload_wait.disconnect();
  const bool had = !conflict.copy.empty();
  conflict = SConflictRun();
  if (notice && had)
    ReportConflict();
  else if (had)
    conflict_changed.emit(SConflict());
}

void CNoteSaver::ReloadWhenPaused() {
  reload_wait.disconnect();
  if (!conflict.editor_is_mine) return;
  const gint64 now = clock.Now();
  // The copy holds exactly what the document shows while nothing was
  // typed since it was taken (a save clears the change time) and no write
  // is on its way: only then may the note's version replace it.
  if (save_timing::UserPaused(LastInput(), now) && document.ChangeTimes().last == 0 && !background_save.Busy()) {
    if (Load(true)) {
      CountExternalChange(document.Synced().identity);
      ReportConflict();
    }
    return;
  }
  const gint64 wait = std::max<gint64>(save_timing::PauseEnds(LastInput()) - now, 100000);
  reload_wait = clock.After(guint(wait / 1000) + 1, [this]() { OnReloadWait(); });
}

void CNoteSaver::OnReloadWait() {
  reload_wait = sigc::connection();  // this timer ends with the return
  if (!conflict.editor_is_mine) return;
  if (!save_timing::UserPaused(LastInput(), clock.Now()) || background_save.Busy()) {
    ReloadWhenPaused();
    return;
  }
  // The copy takes the document's text as it is now; once that is
  // written, the note's version replaces it (ConflictKept).
  Save(true, false);
}

bool CNoteSaver::WriteCopy(const std::string& copy, const std::string& bytes) {
  CSafeFileWriter::SOptions options;
  options.like = NoteFile(note_path);
  const CSafeFileWriter::SResult result = writer.Replace(NoteFile(copy), bytes, options);
  if (!result.warning.empty()) std::fprintf(stderr, "WARNING: %s\n", result.warning.c_str());
  if (result.ok) return true;
  Fail(copy, result.error, true);
  return false;
}

void CNoteSaver::KeepMine() {
  if (conflict.copy.empty() || note_path.empty()) return;
  EndWriteInProgress();
  reload_wait.disconnect();
  const std::string file = NoteFile(note_path);
  // The user's version: the document's text while it still holds it,
  // otherwise what the copy keeps.
  std::shared_ptr<const std::string> mine;
  if (conflict.editor_is_mine) {
    mine = std::make_shared<const std::string>(document.SerializeText());
  } else {
    std::string kept;
    note_sync::SFileIdentity ignored;
    mine = note_sync::ReadFile(NoteFile(conflict.copy), kept, ignored)
               ? std::make_shared<const std::string>(std::move(kept))
               : conflict.copy_bytes;
  }
  if (!mine) return;
  // The other version goes into the copy before the note is replaced, and
  // the note only while it is still that version: a newer one that comes
  // meanwhile is taken into the copy instead.
  CSafeFileWriter::SResult result;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string theirs;
    note_sync::SFileIdentity identity;
    const bool exists = note_sync::ReadFile(file, theirs, identity);
    if (exists && theirs == *mine) {
      result = CSafeFileWriter::SResult();
      result.ok = true;
      result.written = identity;
      break;
    }
    if (exists && !WriteCopy(conflict.copy, theirs)) return;
    CSafeFileWriter::SOptions options;
    options.check = true;
    options.expected = exists ? identity : note_sync::SFileIdentity();
    result = writer.Replace(file, *mine, options);
    if (!result.changed) break;
  }
  if (!result.ok) {
    Fail(note_path, result.error, true);
    return;
  }
  if (conflict.editor_is_mine) {
    document.SetSynced({result.written, mine});
    ClearChange();
    document.Saved(note_path);
  } else {
    Load(true);
  }
  EndConflictRun(false);
}

void CNoteSaver::TakeTheirs() {
  if (conflict.copy.empty() || note_path.empty()) return;
  EndWriteInProgress();
  reload_wait.disconnect();
  if (conflict.editor_is_mine) {
    // The copy takes the document's text as it is at the moment the note's
    // version replaces it.
    const std::string mine = document.SerializeText();
    if ((!conflict.copy_bytes || mine != *conflict.copy_bytes) && !WriteCopy(conflict.copy, mine)) return;
  } else if (Changed(document.ChangeTimes().last) && !Save(false, false)) {
    return;  // edits made on the other version since it was shown are saved first
  }
  if (!Load(true)) return;
  EndConflictRun(false);
}
