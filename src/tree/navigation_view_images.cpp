// A note moved to another folder keeps showing its pictures.
#include <glib/gi18n.h>

#include <cstdio>

#include "tree/navigation_view.h"
#include "tree/note_images.h"

namespace {

// g_path_get_dirname returns a newly allocated string, which is copied and then freed.
std::string FolderOf(const std::string& file) {
  gchar* folder = g_path_get_dirname(file.c_str());
  std::string result = folder;
  g_free(folder);
  return result;
}

std::string Quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

}  // namespace

void CNavigationView::CarryImages(const std::string& oldPath, const std::string& newPath) {
  const std::string from = FolderOf(files.FilePath(oldPath)), to = FolderOf(files.FilePath(newPath));
  // Only a change of folder on disk can leave pictures behind.
  if (from == to) return;
  gchar* data = nullptr;
  gsize size = 0;
  // Read at the new path, where the note already is; an unreadable note is left as it is.
  if (!g_file_get_contents(files.FilePath(newPath).c_str(), &data, &size, nullptr)) return;
  const std::string text(data, size);
  g_free(data);

  std::string details;
  // Only pictures kept in favour of another one, or that failed to copy, are reported. Each gets
  // an English line on standard error and a translated line for the dialog.
  for (const note_images::SCarried& item : note_images::Carry(text, from, to)) {
    const std::string name = ".images/" + item.name;
    std::string why, shown;
    if (item.result == note_images::ECarry::KEPT) {
      why = "The new folder has another picture named " + Quoted(name) + "; it was kept, and the note shows it";
      shown = Glib::ustring::compose(
          _("The new folder has another picture named %1; it was kept, and the note shows it"), Quoted(name));
    } else if (item.result == note_images::ECarry::FAILED) {
      why = "Could not copy " + Quoted(name) + ": " + item.error;
      shown = Glib::ustring::compose(_("Could not copy %1: %2"), Quoted(name), item.error);
    } else {
      continue;
    }
    std::fprintf(stderr, "WARNING: %s moved to %s: %s\n", oldPath.c_str(), newPath.c_str(), why.c_str());
    details += shown + ".\n";
  }
  // Every picture came along, so no dialog is shown.
  if (details.empty()) return;
  // The dialog names the note by the last part of its new path.
  gchar* base = g_path_get_basename(newPath.c_str());
  const std::string note = base;
  g_free(base);
  ShowProblem(Glib::ustring::compose(_("Not every picture of %1 came along"), Quoted(note)),
              details + _("The originals stay in the old folder."));
}
