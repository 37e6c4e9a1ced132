#include "tree/navigation_view.h"

#include <cstdio>
#include <vector>

#include "tree/tree_rules.h"

CNavigationView::CNavigationView() : store(CNavigationTreeStore::create(columns, this)) {
  // Straight from the toolkit: the bindings' wrapper makes two iterator
  // objects for every comparison.
  gtk_tree_sortable_set_sort_func(
      GTK_TREE_SORTABLE(store->gobj()), columns.name.index(),
      [](GtkTreeModel*, GtkTreeIter* a, GtkTreeIter* b, gpointer self) {
        return static_cast<CNavigationView*>(self)->CompareIters(a, b);
      },
      this, nullptr);
  store->set_sort_column(columns.name, Gtk::SORT_ASCENDING);
}

void CNavigationView::SetBasePath(const std::string& path) {
  base_path = path;
  files.SetBase(path);
}

std::string CNavigationView::RowPath(const Gtk::TreeModel::const_iterator& row) const {
  const GtkTreeIter* it = row.get_gobject_if_not_end();
  return store->Text(it, columns.dir) + store->Text(it, columns.name) + store->Text(it, columns.ext);
}

void CNavigationView::Populate(const std::string& folder, const Gtk::TreeModel::iterator& parent) {
  SFolderRead read;
  read.ok = files.ReadFolder(folder, read.entries, read.error);
  FillFromRead(folder, parent, read);
}

void CNavigationView::FillFromRead(const std::string& folder, const Gtk::TreeModel::iterator& parent,
                                   const SFolderRead& read) {
  // The whole directory was read before any row is made, so a failing
  // scan leaves the level as it was.
  if (!read.ok) {
    printf("Gio error when expanding directory: %s\n", read.error.c_str());
    fflush(stdout);
    return;
  }
  FillLevel(folder + "/", parent, read.entries);
}

// Rows go in from the last to the first, each in front of the one before:
// the store's check of a sorted row then finds it in place at once, and
// the toolkit finds the first row of a level without walking it.
void CNavigationView::FillLevel(const std::string& dir, const Gtk::TreeModel::iterator& parent,
                                const std::vector<SLevelEntry>& entries) {
  GtkTreeStore* gstore = store->gobj();
  GtkTreeIter* parentIter = parent ? const_cast<GtkTreeIter*>(parent.get_gobject_if_not_end()) : nullptr;
  // Only a level holding nothing but its "+" row can take the rows
  // without the store comparing them: they come in their final order.
  const auto level = parent ? parent->children() : store->children();
  filling = level.empty() || (level.size() == 1 && (*level.begin())[columns.type] == ROW_NEW_ENTRY);
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(gstore, &row, parentIter, 0, columns.name.index(), e->name.c_str(),
                                      columns.dir.index(), dir.c_str(), columns.ext.index(), e->folder ? "" : ".md",
                                      columns.order.index(), e->order.c_str(), columns.type.index(),
                                      e->folder ? ROW_FOLDER_UNLOADED : ROW_NOTE, columns.expanded.index(),
                                      e->expanded ? 1 : 0, -1);
    if (e->folder) {
      const std::string inner = dir + e->name + "/";
      GtkTreeIter plus;
      gtk_tree_store_insert_with_values(gstore, &plus, &row, -1, columns.name.index(), "+", columns.dir.index(),
                                        inner.c_str(), columns.ext.index(), "", columns.order.index(), "",
                                        columns.type.index(), ROW_NEW_ENTRY, columns.expanded.index(), 0, -1);
    }
  }
  filling = false;
}

void CNavigationView::ShowNewNote(const std::string& notePath) {
  const size_t slash = notePath.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = notePath.substr(0, slash), name = notePath.substr(slash + 1);
  std::string stem;
  if (IsHiddenName(name) || !IsNoteName(name, &stem)) return;
  // A read of the notes base made before the note existed would miss it.
  LoadTopLevel();
  auto rows = store->children();
  if (!LoadedRows(folder, rows)) return;
  Gtk::TreeModel::iterator entry;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (RowPath(it) == notePath) return;
    if ((*it)[columns.type] == ROW_NEW_ENTRY) entry = it;
  }
  if (!entry) return;
  std::string order;
  try {
    order = Gio::File::create_for_path(base_path + notePath)
                ->query_info("xattr::qlorder", Gio::FILE_QUERY_INFO_NONE)
                ->get_attribute_as_string("xattr::qlorder");
  } catch (const Glib::Error&) {
    // Without its order key the row sorts by name.
  }
  auto it = InsertBefore(entry, stem, ".md", ROW_NOTE);
  (*it)[columns.order] = order;
}

void CNavigationView::AddNewEntryRow(const Gtk::TreeModel::iterator& folder) {
  auto it = store->append(folder->children());
  Gtk::TreeModel::Row row = *it;
  row[columns.type] = ROW_NEW_ENTRY;
  row[columns.name] = "+";
  row[columns.dir] = Glib::ustring((*folder)[columns.dir]) + Glib::ustring((*folder)[columns.name]) + "/";
}

void CNavigationView::ReparentChildren(const std::string& folder, const Gtk::TreeNodeChildren& children) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    const std::string oldPath = RowPath(it);
    (*it)[columns.dir] = folder + "/";
    FollowOpenNote(oldPath, RowPath(it));
    const int type = (*it)[columns.type];
    if (type == ROW_FOLDER || type == ROW_FOLDER_UNLOADED)
      ReparentChildren(folder + "/" + Glib::ustring((*it)[columns.name]), it->children());
  }
}

// By path prefix, so an open note deep inside a renamed or moved folder
// follows it even where the tree never read that part of the folder.
void CNavigationView::FollowOpenNote(const std::string& oldPath, const std::string& newPath) {
  if (!host) return;
  const std::string open = host->OpenNotePath();
  if (!open.empty() && PathLeadsTo(oldPath, open)) host->RenameOpenNote(newPath + open.substr(oldPath.size()));
}

int CNavigationView::CompareRows(const Gtk::TreeModel::iterator& a, const Gtk::TreeModel::iterator& b) {
  return CompareIters(a.get_gobject_if_not_end(), b.get_gobject_if_not_end());
}

int CNavigationView::CompareIters(const GtkTreeIter* a, const GtkTreeIter* b) const {
  // A fill puts rows in their order itself (FillLevel).
  if (filling) return -1;
  if (store->Number(b, columns.type) == ROW_NEW_ENTRY) return -1;
  if (store->Number(a, columns.type) == ROW_NEW_ENTRY) return 1;
  const Glib::ustring orderA = store->Text(a, columns.order), orderB = store->Text(b, columns.order);
  return CompareSortKeys(orderA.empty() ? Glib::ustring(store->Text(a, columns.name)) : orderA,
                         orderB.empty() ? Glib::ustring(store->Text(b, columns.name)) : orderB);
}

void CNavigationView::SetExpandAttribute(const Gtk::TreeModel::iterator& folder, const char* value) {
  // Errors (no user xattrs, vanished folder) are left to the toolkit's
  // handling of exceptions in signal handlers.
  Gio::File::create_for_path(base_path + RowPath(folder))
      ->set_attribute_string("xattr::qlexpand", value, Gio::FILE_QUERY_INFO_NONE);
}

bool CNavigationView::OnTestExpandRow(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path&) {
  if ((*row)[columns.type] == ROW_FOLDER_UNLOADED) {
    Populate(RowPath(row), row);
    (*row)[columns.type] = ROW_FOLDER;
  }
  SetExpandAttribute(row, "1");
  (*row)[columns.expanded] = 1;
  return false;
}

void CNavigationView::OnRowExpanded(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path&) {
  ExpandAndSelect(row->children());
}

void CNavigationView::OnRowCollapsed(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path&) {
  SetExpandAttribute(row, "");
  (*row)[columns.expanded] = 0;
}

// Re-expands the folders stored as expanded and selects the current note.
// Expanding a folder runs OnRowExpanded for it, one level further down.
void CNavigationView::ExpandAndSelect(const Gtk::TreeNodeChildren& rows) {
  if (!tree_view || rows.empty()) return;
  const std::string current = CurrentNotePath();
  // The rows of a level share their `dir`: only the level that holds the
  // current note looks for it.
  const std::string dir = Glib::ustring((*rows.begin())[columns.dir]);
  const bool holdsCurrent = current.size() > dir.size() && current.compare(0, dir.size(), dir) == 0 &&
                            current.find('/', dir.size()) == std::string::npos;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (store->Number(it.get_gobject_if_not_end(), columns.expanded) == 1)
      tree_view->expand_row(store->get_path(it), false);
    if (holdsCurrent && RowPath(it) == current) tree_view->get_selection()->select(it);
  }
}

bool CNavigationView::OpenNote(const std::string& notePath) {
  if (!host || host->OpenNote(notePath)) return true;
  // The editor still shows the open note: so does the tree.
  if (!tree_view) return false;
  tree_view->get_selection()->unselect_all();
  SelectPath(host->OpenNotePath());
  if (auto open = tree_view->get_selection()->get_selected()) tree_view->set_cursor(store->get_path(open));
  return false;
}

bool CNavigationView::SaveBeforeMoving(const std::string& notePath) {
  if (!host) return true;
  const std::string open = host->OpenNotePath();
  return open.empty() || !PathLeadsTo(notePath, open) || host->SaveOpenNote();
}

std::string CNavigationView::CurrentNotePath() const { return host ? host->CurrentNotePath() : std::string(); }
