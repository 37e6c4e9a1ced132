#pragma once

#include <giomm/file.h>
#include <giomm/filemonitor.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <string>

#include "document/background_save.h"
#include "document/note_sync.h"
#include "document/safe_file_writer.h"
#include "document/saved_document.h"
#include "document/saver_clock.h"

// Keeps the open note and its file in step: reads it into the document,
// saves the document's changes (at once, or in the background when
// autosave finds them due), watches the file for other programs' changes,
// reloads it or, when both sides changed, keeps the user's version in a
// conflict copy. It shows nothing itself: it reports its states through
// its signals and asks its one question through `confirm_close`.
class CNoteSaver {
public:
  // Why the open note cannot be changed.
  enum class EReadOnly {
    kWritable,
    kNotUtf8,  // its bytes are not UTF-8: what the document shows is not what the file holds
  };
  // A conflict copy keeps the user's version of a note another program
  // changed meanwhile.
  struct SConflict {
    bool shown = false;  // false: there is nothing (more) to say
    std::string note;    // the note it is about
    std::string copy;    // the copy's note path
    // A run of conflicts of the open note: its one copy is updated in
    // place, and "Keep mine" and "Take theirs" apply.
    bool run = false;
    int changes = 0;             // versions from elsewhere since the copy was made
    bool reload_waiting = false;  // the document still holds the copy's version
  };

  // Notes are named by note paths ("/a/b.md") under `notesBase`.
  CNoteSaver(ISavedDocument& document, std::string notesBase, ISaverClock& clock);
  ~CNoteSaver();
  CNoteSaver(const CNoteSaver&) = delete;
  CNoteSaver& operator=(const CNoteSaver&) = delete;

  // The open note; empty when none is.
  const std::string& NotePath() const { return note_path; }
  std::string NoteFile(const std::string& notePath) const { return notes_base + "/" + notePath; }
  // Reads the note into the document and watches its file. The empty path
  // opens nothing; false, with nothing open, when the file cannot be read.
  // Save first: what the document held is replaced.
  bool Open(const std::string& notePath);
  // The open note is now at `notePath` (renamed or moved); nothing is read.
  void SetNotePath(const std::string& notePath);

  // Saves now, after any write still in progress; false when the
  // document's changes are not on disk.
  bool Save();
  // A save before the open note is left (`leaving`) or its file is moved:
  // false, reporting the switch as refused, when changes would be lost.
  bool SaveForSwitch(bool leaving);
  // One autosave decision at `now`; true when it saves (in the background).
  bool AutosaveTick(gint64 now);
  // Compares the note with its file, as a report of the file monitor
  // does: reloads it, or keeps both versions when both changed.
  void CheckDisk();

  bool Busy() const { return background_save.Busy(); }
  // Waits for the write in progress and takes in its result.
  void FinishWrite() { background_save.Finish(); }
  // How notes reach the disk; tests make its steps fail.
  CSafeFileWriter& Writer() { return writer; }

  // The user's answers to a failed save and to a conflict.
  void Discard();
  void KeepMine();
  void TakeTheirs();

  // The window closes: saves, and asks `confirm_close` before changes that
  // cannot be saved are left behind. False when the close is cancelled.
  bool Close();
  // The session ends: saves once, asking nothing.
  void EndSession();
  // Closed or ended: nothing is saved any more by either.
  bool Ended() const { return ended; }

  EReadOnly ReadOnly() const { return read_only; }
  const std::string& SaveError() const { return save_error; }
  // The latest conflict copy made, even after its run ended.
  const std::string& ConflictCopyPath() const { return conflict_copy_path; }
  int ExternalChanges() const { return conflict.changes; }
  bool ReloadWaiting() const { return conflict.editor_is_mine; }

  // A save failed, with its cause and whether it refused a switch; an
  // empty cause once there is nothing to report.
  sigc::signal<void, const std::string&, bool>& signal_save_error() { return save_error_changed; }
  sigc::signal<void, const SConflict&>& signal_conflict() { return conflict_changed; }
  // A conflict copy was written (or already held the user's version).
  sigc::signal<void, const std::string&>& signal_copy_saved() { return copy_saved; }
  sigc::signal<void, EReadOnly>& signal_read_only() { return read_only_changed; }
  // Whether to close although the changes could not be saved (the cause
  // given); unset means no.
  std::function<bool(const std::string& cause)> confirm_close;

private:
  struct SDiskVersion {
    note_sync::EDisk kind = note_sync::EDisk::kGone;
    note_sync::SFileIdentity identity;
    std::shared_ptr<const std::string> bytes;  // when read
  };

  // Reads the note into the document; false when the file cannot be read.
  // `again` when the open note is read again (another program's version):
  // the cursor keeps its line, and the reload is reported.
  bool Load(bool again);
  void ClearChange();
  // Whether the document holds other text than the file had when it was
  // last read or written, `changeTime` being its last change time (0 when
  // untouched since).
  bool Changed(gint64 changeTime) const;
  // Waits for the write in progress and takes in its result, starting no
  // other: the caller decides what comes next.
  void EndWriteInProgress();
  // One save: the decision against the disk, then the write, in the
  // background or at once. `leaving` when the note is about to be closed.
  bool Save(bool background, bool leaving);
  void OnSaved(const CSafeFileWriter::SResult& result, const std::shared_ptr<const std::string>& bytes,
               const ISavedDocument::SChangeTimes& pending, const note_sync::SFileIdentity& theirs,
               const std::string& copy, bool leaving, bool background);
  // A save of a read-only note: nothing to write, and a failure should
  // the document hold a change after all.
  bool SaveReadOnly(gint64 pending);
  void Fail(const std::string& notePath, const std::string& cause, bool show);
  void SetReadOnlyState(EReadOnly reason);
  // The document keeps the note's file and bytes last synced.
  void SetSyncedIdentity(const note_sync::SFileIdentity& identity);
  void SetSyncedBytes(std::shared_ptr<const std::string> bytes);

  // What the note's file holds now. Another file with the same bytes as
  // last synced is taken as the known one; `text` is asked for only when
  // the bytes differ.
  SDiskVersion ExamineDisk(const std::function<const std::string&()>& text);
  // The file holds the document's text: that is what is synced now.
  void AdoptDocumentsText(const SDiskVersion& disk);
  void Watch();
  void OnFileEvent(const Glib::RefPtr<Gio::File>&, const Glib::RefPtr<Gio::File>&, Gio::FileMonitorEvent event);

  // A new conflict copy's note path, free on disk.
  std::string NewCopyPath() const;
  // The document's text is in the conflict copy `copy`, the other
  // program's version `theirs` in the note.
  void ConflictKept(const std::string& copy, const std::shared_ptr<const std::string>& bytes,
                    const note_sync::SFileIdentity& theirs, bool leaving);
  void CountExternalChange(const note_sync::SFileIdentity& theirs);
  void ReportConflict();
  // Ends the run; `notice` keeps the report, without its choices, when a
  // copy was made.
  void EndConflictRun(bool notice);
  // Replaces the document's text by the note's newest version once the
  // user has paused and the conflict copy holds what the document shows.
  void ReloadWhenPaused();
  void OnReloadWait();
  gint64 LastInput() const;
  // Writes a conflict copy in place; false, with the error reported, when it fails.
  bool WriteCopy(const std::string& copy, const std::string& bytes);

  ISavedDocument& document;
  const std::string notes_base;
  ISaverClock& clock;
  CSafeFileWriter writer = CSafeFileWriter::System();
  std::string note_path;
  EReadOnly read_only = EReadOnly::kWritable;  // opened with bytes it cannot write back
  std::string save_error;  // why the last save failed; empty when it worked
  bool save_again = false, check_again = false;  // asked for while a save was written
  bool ending_write = false;  // in EndWriteInProgress
  bool ended = false;
  Glib::RefPtr<Gio::FileMonitor> monitor;
  sigc::connection file_check;
  std::string conflict_copy_path;  // the latest conflict copy made
  // A run of conflicts of the open note makes one copy, updated in place
  // while the document holds the version it keeps.
  struct SConflictRun {
    std::string copy;  // note path; empty when no run
    std::shared_ptr<const std::string> copy_bytes;
    bool editor_is_mine = false;  // the note's newer version waits for a pause
    int changes = 0;
    note_sync::SFileIdentity seen;  // the other program's latest version
  } conflict;
  std::string conflict_note;  // the note the latest copy was made for
  sigc::connection reload_wait;
  sigc::signal<void, const std::string&, bool> save_error_changed;
  sigc::signal<void, const SConflict&> conflict_changed;
  sigc::signal<void, const std::string&> copy_saved;
  sigc::signal<void, EReadOnly> read_only_changed;
  // Declared last: destroyed first, it waits for a write still running.
  CBackgroundSave background_save;
};
