// Creating a note by its path, for callers outside the tree (a link to a
// missing note, the quick switcher), with the checks of the "+" row.
#include <glib.h>

#include "tree/navigation_view.h"

namespace {

// Skips the leading slash and any empty pieces: "/a//b" gives "a" then "b", and "" or "/" give no
// names.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  size_t start = 1;
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    if (end > start) names.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

// Descends one read level at a time into a folder row that PathLeadsTo accepts, until a row's path
// equals `folder`. An empty `folder` means the top level. `rows` is overwritten even when false is
// returned.
bool CNavigationView::LoadedRows(const std::string& folder, Gtk::TreeModel::Children& rows) {
  rows = store->children();
  if (!folder.empty()) {
    auto it = rows.begin();
    while (it != rows.end() && RowPath(it) != folder) {
      if (PathLeadsTo(RowPath(it), folder) && (*it)[columns.type] == ROW_FOLDER) {
        rows = it->children();
        it = rows.begin();
      } else {
        ++it;
      }
    }
    // A match that is still ROW_FOLDER_UNLOADED fails here, since its entries are not rows yet.
    if (it == rows.end() || (*it)[columns.type] != ROW_FOLDER) return false;
    rows = it->children();
  }
  return true;
}

bool CNavigationView::LoadedLevel(const std::string& folder, Gtk::TreeModel::iterator& entry) {
  auto rows = store->children();
  if (!LoadedRows(folder, rows)) return false;
  // The level's last "+" row wins; callers pass `entry` unset, so false means the level has none.
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if ((*it)[columns.type] == ROW_NEW_ENTRY) entry = it;
  return bool(entry);
}

bool CNavigationView::CreateNoteAt(const std::string& notePath) {
  const size_t slash = notePath.rfind('/');
  // "/Work/Idea" gives the folder "/Work", the names {"Work"} and the typed name "Idea". All of
  // them are checked before anything is made on disk.
  if (notePath.empty() || notePath[0] != '/' || slash == std::string::npos) return false;
  const std::string folder = notePath.substr(0, slash);
  const std::vector<std::string> names = FolderNames(folder);
  for (const auto& name : names)
    if (!AcceptName(name)) return false;
  std::string stem;
  if (!AcceptNoteName(notePath.substr(slash + 1), stem)) return false;
  // The rows must exist before new folders get their own.
  LoadTopLevel();

  std::string at;
  for (const auto& name : names) {
    const std::string next = at + "/" + name;
    if (!g_file_test(files.FilePath(next).c_str(), G_FILE_TEST_IS_DIR)) {
      std::string error;
      if (!files.MakeFolder(next, error)) {
        ReportFailure("create the folder", name, error);
        return false;
      }
      Gtk::TreeModel::iterator entry;
      // Only a level that was already read gets a row, with its own "+" row; an unread level finds
      // the folder itself.
      if (LoadedLevel(at, entry)) AddNewEntryRow(InsertBefore(entry, name, "", ROW_FOLDER));
    }
    at = next;
  }
  const std::string path = at + "/" + stem + ".md";
  std::string error;
  if (!files.CreateNote(path, error)) {
    ReportFailure("create the note", stem, error);
    return false;
  }
  if (observer) observer->NoteCreated(path);
  ShowNewNote(path);
  if (tree_view) {
    // Cleared first, so the selection is the new note only when SelectPath found its row.
    tree_view->get_selection()->unselect_all();
    SelectPath(path);
    if (auto row = tree_view->get_selection()->get_selected()) tree_view->set_cursor(store->get_path(row));
  }
  return OpenNote(path);
}
