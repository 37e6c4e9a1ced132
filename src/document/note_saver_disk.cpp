// The note against its file on disk: watching it, and telling another
// program's version from the one last synced by identity and then by bytes.
#include <cstdio>

#include "document/note_saver.h"

void CNoteSaver::Watch() {
  monitor.reset();
  file_check.disconnect();
  if (note_path.empty()) return;
  try {
    // A link's target is what changes; watch it, not the link.
    monitor = Gio::File::create_for_path(ResolveLinks(NoteFile(note_path)))->monitor_file(Gio::FILE_MONITOR_WATCH_MOVES);
    monitor->signal_changed().connect(sigc::mem_fun(*this, &CNoteSaver::OnFileEvent));
  } catch (const Glib::Error& error) {
    // Without a monitor the check before every save still keeps both versions.
    std::fprintf(stderr, "WARNING: cannot watch %s: %s\n", note_path.c_str(), error.what().c_str());
  }
}

void CNoteSaver::OnFileEvent(const Glib::RefPtr<Gio::File>&, const Glib::RefPtr<Gio::File>&,
                             Gio::FileMonitorEvent event) {
  // A file being written reports many changes and then a hint that it is
  // done: look once it is.
  if (event == Gio::FILE_MONITOR_EVENT_CHANGED || event == Gio::FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
      event == Gio::FILE_MONITOR_EVENT_PRE_UNMOUNT || event == Gio::FILE_MONITOR_EVENT_UNMOUNTED)
    return;
  if (file_check.connected()) return;
  file_check = clock.After(150, [this]() { CheckDisk(); });
}

CNoteSaver::SDiskVersion CNoteSaver::ExamineDisk(const std::function<const std::string&()>& text) {
  SDiskVersion disk;
  const std::string file = NoteFile(note_path);
  disk.identity = note_sync::ReadIdentity(file);
  if (!disk.identity.exists) return disk;
  disk.kind = note_sync::EDisk::kKnown;
  if (disk.identity == document.Synced().identity) return disk;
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
  disk.kind = note_sync::CompareBytes(disk.bytes.get(), document.Synced().bytes.get(), text);
  return disk;
}

void CNoteSaver::AdoptDocumentsText(const SDiskVersion& disk) {
  document.SetSynced({disk.identity, disk.bytes});
  ClearChange();
  if (!conflict.copy.empty()) EndConflictRun(false);
}

void CNoteSaver::CheckDisk() {
  if (background_save.Busy()) {
    check_again = true;  // the save's own check comes first
    return;
  }
  if (note_path.empty()) return;
  std::shared_ptr<const std::string> text;
  auto documentText = [&]() -> const std::string& {
    if (!text) text = std::make_shared<const std::string>(document.SerializeText());
    return *text;
  };
  const SDiskVersion disk = ExamineDisk(documentText);
  switch (disk.kind) {
    case note_sync::EDisk::kKnown:
      SetSyncedIdentity(disk.identity);  // the same bytes written again
      return;
    case note_sync::EDisk::kEditorsText:
      AdoptDocumentsText(disk);
      return;
    case note_sync::EDisk::kGone:
      return;
    case note_sync::EDisk::kOther:
      break;
  }
  CountExternalChange(disk.identity);
  if (conflict.editor_is_mine) {
    // The user's version is in the copy, which saves keep up to date; the
    // note's newer version waits until the user pauses.
    ReportConflict();
    ReloadWhenPaused();
    return;
  }
  // Touched since it was read or written, and then the text decides.
  const std::shared_ptr<const std::string>& synced = document.Synced().bytes;
  const bool changed = document.ChangeTimes().last != 0 && (!synced || documentText() != *synced);
  switch (note_sync::Decide(disk.kind, changed, false)) {
    case note_sync::EAction::kReload:
      Load(true);
      if (!conflict.copy.empty()) ReportConflict();
      break;
    case note_sync::EAction::kConflict:
      Save(true, false);  // decides again and writes the copy
      break;
    default:
      break;
  }
}
