// Opening notes.
#include <glib/gi18n.h>
#include <cstdio>

#include "app/main_window.h"
#include "document/document_format.h"

std::string CMainWindow::NoteFile(const std::string& notePath) { return notes_base + "/" + notePath; }

void CMainWindow::ReplaceText(const std::string& text) {
  // Clearing and inserting as one non-undoable action keeps undo from bringing back the previous
  // note's text or the placeholder.
  source_buffer->begin_not_undoable_action();
  EmptyBuffer(source_buffer);
  source_buffer->insert(source_buffer->begin(), text);
  source_buffer->end_not_undoable_action();
}

bool CMainWindow::OpenDocument(const std::string& notePath) {
  // The open note is saved first; if the saver refuses, the window keeps it, and this is the only
  // false result.
  if (!saver->SaveForSwitch(true)) return false;
  // Keys typed before the first note came go to the note shown now.
  if (early_keys.Holding()) early_keys.HandOnSoon();
  if (notePath.empty()) {
    saver->Open("");
    notebook.set_editable(false);
    notebook.set_can_focus(false);
    SetActiveDocument("");
    ReplaceText(_("( Nothing opened. Please create or open a file. ) "));
    return true;
  }
  // Editing is enabled before Open so a successful load leaves the editor writable; a failure
  // below locks it again and shows the path in the placeholder.
  notebook.set_editable(true);
  notebook.set_can_focus(true);
  if (!saver->Open(notePath)) {
    notebook.set_editable(false);
    notebook.set_can_focus(false);
    std::fprintf(stderr, "Error: Failed to load document %s!\n", notePath.c_str());
    SetActiveDocument("");
    ReplaceText(Glib::ustring::compose(_("( Failed to open %1. Please create or open a file. ) "), notePath));
    return true;
  }
  SetActiveDocument(notePath);
  return true;
}

void CMainWindow::SetActiveDocument(const std::string& notePath) {
  open_note_path = notePath;
  current_note_path = notePath;
  if (use_headerbar)
    menu.HeaderBar().set_subtitle(notePath);
  else
    set_title(notePath + " - Quillon");
  config["active_document"] = notePath;
  // Only an empty path clears the document directory here; a non-empty one leaves it as it was.
  if (notePath.empty()) notebook.SetDocumentDirectory("");
  saver->SetNotePath(notePath);
  if (finder) finder->OpenNoteChanged();
}
