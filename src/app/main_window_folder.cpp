// The open note's folder follows the note when it or a folder above it is
// renamed or moved.
#include "app/main_window.h"

std::string CMainWindow::NoteFolder(const std::string& notePath) {
  gchar* dir = g_path_get_dirname(NoteFile(notePath).c_str());
  gchar* absolute = g_canonicalize_filename(dir, nullptr);
  std::string folder = absolute;
  g_free(dir);
  g_free(absolute);
  return folder;
}

void CMainWindow::RenameOpenNote(const std::string& notePath) { notebook.Document().Renamed(notePath); }

void CMainWindow::FollowRename(const std::string& notePath) {
  SetActiveDocument(notePath);
  notebook.SetDocumentDirectory(notePath.empty() ? std::string() : NoteFolder(notePath));
}
