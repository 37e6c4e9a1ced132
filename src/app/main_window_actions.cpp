#include <cstdio>

#include <glib/gi18n.h>

#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "document/note_link.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"

void CMainWindow::OnAction(const std::string& name, int kind, int value) {
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  switch (kind) {
    case 0: {
      float r, g, b;
      ReadColor(value, r, g, b);
      auto& color = notebook.PenState().active_stroke.color;
      color[0] = r;
      color[1] = g;
      color[2] = b;
      color[3] = 1.0f;
      // Selected ink takes the colour too.
      notebook.Pen().RecolourSelection(color);
      break;
    }
    case 1:
      navigation.NextNote();
      break;
    case 2:
      navigation.PreviousNote();
      break;
    case 3:
      // Right after a search opened the note, its words.
      search_entry.set_text(finder ? finder->TakeFindText() : std::string());
      search_bar.set_search_mode(true);
      search_entry.grab_focus();
      break;
    case 4:
      sidebar.set_visible(!HideSidebarItem().get_active());
      break;
    case 5:
      if (FullRenderingItem().get_active())
        notebook.EnableFullRendering();
      else
        notebook.DisableFullRendering();
      break;
    default:
      break;
  }
}

void CMainWindow::OnLinkActivated(const Glib::ustring& target) {
  std::string text = target;
  std::string scheme = note_link::Scheme(text);
  std::printf("clicked link '%s'; scheme is '%s'\n", text.c_str(), scheme.c_str());
  std::fflush(stdout);
  finder->FollowLink(text);
}

// False when the switch was refused: the open note could not be saved.
bool CMainWindow::OpenNote(const std::string& notePath) { return OpenDocument(notePath); }

bool CMainWindow::SaveOpenNote() { return saver->SaveForSwitch(false); }

bool CMainWindow::OnDelete(GdkEventAny*) {
  // Keys typed while the note was on its way belong to it.
  if (!open_note_path.empty()) early_keys.Release();
  SaveConfig();
  // Saves what is left, asking before changes that cannot be saved are
  // lost; a cancel keeps the window, with the note.
  return !saver->Close();
}

void CMainWindow::EndSession() {
  if (saver->Ended()) return;
  if (!open_note_path.empty()) early_keys.Release();
  SaveConfig();
  saver->EndSession();
}

void CMainWindow::OpenPreferences() {
  CPreferencesDialog(*this, resource_path, config, *style).Run([this]() {
    SaveConfig();
    // The pen takes a new curve at once; the rest waits for the next start.
    notebook.PenState().pressure_curve = PressureCurveOf(config);
  });
}
