// Runs of conflicts: while another program keeps changing the open note
// and the user keeps writing, the user's version lives in one conflict
// copy, updated in place; the note's newest version replaces the editor's
// text only once the user pauses, or chooses.
#include <algorithm>
#include <cstdio>

#include "app/main_window.h"
#include "document/save_timing.h"
#include "editor/document_format.h"

namespace {

Glib::ustring Quoted(const std::string& notePath) { return "\u201c" + Glib::Markup::escape_text(notePath) + "\u201d"; }

}  // namespace

void CMainWindow::AddConflictChoices() {
  keep_button = conflict_bar.add_button("_Keep mine", kKeepMineResponse);
  take_button = conflict_bar.add_button("_Take theirs", kTakeTheirsResponse);
  auto* actions = dynamic_cast<Gtk::ButtonBox*>(conflict_bar.get_action_area());
  auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent());
  if (!actions || !box) return;
  actions->reorder_child(*keep_button, 0);
  actions->reorder_child(*take_button, 1);
  // The close button goes with the choices, which may go below the text.
  for (Gtk::Widget* child : box->get_children()) {
    auto* close = dynamic_cast<Gtk::Button*>(child);
    if (!close) continue;
    g_object_ref(close->gobj());
    box->remove(*close);
    actions->pack_end(*close, false, false);
    actions->set_child_non_homogeneous(*close, true);
    g_object_unref(close->gobj());
  }
}

gint64 CMainWindow::LastInput() const { return std::max(last_input, notebook.last_change_time); }

void CMainWindow::ShowConflict() {
  Glib::ustring text = "<b>" + Quoted(conflict_note) + " was changed by another program";
  const bool run = !conflict.copy.empty();
  if (run) {
    text += " while you were editing it.</b>\n";
    text += conflict.changes == 1 ? Glib::ustring("1 change arrived. ")
                                  : Glib::ustring::compose("%1 changes arrived. ", conflict.changes);
    text += conflict.editor_is_mine ? "Your version is saved as " + Quoted(conflict.copy) +
                                          " and stays in the window until you pause."
                                    : "The window shows the other version; yours is saved as " +
                                          Quoted(conflict.copy) + ".";
  } else {
    text += ".</b>\nYour version is saved beside it as " + Quoted(conflict_copy_path) + ".";
  }
  conflict_label.set_markup(text);
  if (keep_button) keep_button->set_visible(run);
  if (take_button) take_button->set_visible(run);
  // Three choices go below the text; one fits beside it.
  if (auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent()))
    box->set_orientation(run ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  conflict_bar.show();
}

void CMainWindow::CountExternalChange(const note_sync::SFileIdentity& theirs) {
  if (conflict.copy.empty() || theirs == conflict.seen) return;
  conflict.seen = theirs;
  ++conflict.changes;
}

void CMainWindow::ConflictKept(const std::string& copy, const std::shared_ptr<const std::string>& bytes,
                               const note_sync::SFileIdentity& theirs, bool leaving) {
  if (copy != conflict.copy) {
    // A new run: its copy is made once, and listed once.
    reload_wait.disconnect();
    conflict = SConflictRun();
    conflict.copy = copy;
    conflict_copy_path = copy;
    conflict_note = open_note_path;
    std::fprintf(stderr, "WARNING: %s was changed by another program; your version is saved as %s\n",
                 open_note_path.c_str(), copy.c_str());
  }
  navigation.ShowNewNote(copy);  // once: a listed copy is left alone
  conflict.copy_bytes = bytes;
  conflict.editor_is_mine = true;
  CountExternalChange(theirs);
  ShowConflict();
  if (!leaving) ReloadWhenPaused();
}

void CMainWindow::EndConflictRun(bool notice) {
  reload_wait.disconnect();
  const bool had = !conflict.copy.empty();
  conflict = SConflictRun();
  if (notice && had)
    ShowConflict();
  else if (had)
    conflict_bar.hide();
}

void CMainWindow::ReloadWhenPaused() {
  reload_wait.disconnect();
  if (!conflict.editor_is_mine) return;
  const gint64 now = g_get_monotonic_time();
  // The copy holds exactly what the editor shows while nothing was typed
  // since it was taken (a save clears the change time) and no write is on
  // its way: only then may the note's version replace it.
  if (save_timing::UserPaused(LastInput(), now) && notebook.last_change_time == 0 && !background_save.Busy()) {
    if (LoadNote(open_note_path, true)) {
      CountExternalChange(note_identity);
      ShowConflict();
    }
    return;
  }
  const gint64 wait = std::max<gint64>(save_timing::PauseEnds(LastInput()) - now, 100000);
  reload_wait = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CMainWindow::OnReloadWait),
                                               guint(wait / 1000) + 1);
}

bool CMainWindow::OnReloadWait() {
  reload_wait = sigc::connection();  // this source ends with the return
  if (!conflict.editor_is_mine) return false;
  if (!save_timing::UserPaused(LastInput(), g_get_monotonic_time()) || background_save.Busy()) {
    ReloadWhenPaused();
    return false;
  }
  // The copy takes the editor's text as it is now; once that is written,
  // the note's version replaces it (ConflictKept).
  SaveNote(true, false);
  return false;
}

bool CMainWindow::WriteCopy(const std::string& copy, const std::string& bytes) {
  CSafeFileWriter::SOptions options;
  options.like = NoteFile(open_note_path);
  const CSafeFileWriter::SResult result = note_writer.Replace(NoteFile(copy), bytes, options);
  if (!result.warning.empty()) std::fprintf(stderr, "WARNING: %s\n", result.warning.c_str());
  if (result.ok) return true;
  save_error = result.error;
  std::fprintf(stderr, "Error: Failed to save document %s: %s\n", copy.c_str(), result.error.c_str());
  ShowSaveError(save_error, false);
  return false;
}

void CMainWindow::KeepMine() {
  if (conflict.copy.empty() || open_note_path.empty()) return;
  EndWriteInProgress();
  reload_wait.disconnect();
  const std::string file = NoteFile(open_note_path);
  // The user's version: the editor's text while it still holds it,
  // otherwise what the copy keeps.
  std::shared_ptr<const std::string> mine;
  if (conflict.editor_is_mine) {
    mine = std::make_shared<const std::string>(
        SerializeNote(source_buffer, source_buffer->begin(), source_buffer->end()));
  } else {
    std::string kept;
    note_sync::SFileIdentity ignored;
    mine = note_sync::ReadFile(NoteFile(conflict.copy), kept, ignored) ? std::make_shared<const std::string>(std::move(kept))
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
    result = note_writer.Replace(file, *mine, options);
    if (!result.changed) break;
  }
  if (!result.ok) {
    save_error = result.error;
    std::fprintf(stderr, "Error: Failed to save document %s: %s\n", open_note_path.c_str(), result.error.c_str());
    ShowSaveError(save_error, false);
    return;
  }
  if (conflict.editor_is_mine) {
    note_identity = result.written;
    synced_bytes = mine;
    notebook.last_change_time = 0;
  } else {
    LoadNote(open_note_path, true);
  }
  EndConflictRun(false);
}

void CMainWindow::TakeTheirs() {
  if (conflict.copy.empty() || open_note_path.empty()) return;
  EndWriteInProgress();
  reload_wait.disconnect();
  if (conflict.editor_is_mine) {
    // The copy takes the editor's text as it is at the moment the note's
    // version replaces it.
    const std::string mine = SerializeNote(source_buffer, source_buffer->begin(), source_buffer->end());
    if ((!conflict.copy_bytes || mine != *conflict.copy_bytes) && !WriteCopy(conflict.copy, mine)) return;
  } else if (EditorChanged(notebook.last_change_time) && !SaveNote(false, false)) {
    return;  // edits made on the other version since it was shown are saved first
  }
  if (!LoadNote(open_note_path, true)) return;
  EndConflictRun(false);
}
