#include "tree/navigation_tree_store.h"

#include <cstdio>

#include "tree/navigation_view.h"

Glib::RefPtr<CNavigationTreeStore> CNavigationTreeStore::create(const Columns& columns,
                                                                CNavigationView* owner) {
  return Glib::RefPtr<CNavigationTreeStore>(new CNavigationTreeStore(columns, owner));
}

namespace {
GtkTreeModelIface* StoreModelInterface() {
  static GtkTreeModelIface* iface = static_cast<GtkTreeModelIface*>(
      g_type_interface_peek(g_type_class_ref(GTK_TYPE_TREE_STORE), GTK_TYPE_TREE_MODEL));
  return iface;
}
}  // namespace

CNavigationTreeStore::CNavigationTreeStore(const Columns& columns, CNavigationView* owner)
    : Gtk::TreeStore(columns), columns(&columns), owner(owner) {
  // The bindings route every model call of a derived store through C++,
  // looking the object up each time, though this store changes none of
  // them: the view's walk over a level of thousands paid for that on
  // every row. Its type's model calls go straight to the toolkit's store.
  auto* derived = static_cast<GtkTreeModelIface*>(g_type_interface_peek(G_OBJECT_GET_CLASS(gobj()), GTK_TYPE_TREE_MODEL));
  GtkTreeModelIface* store = StoreModelInterface();
  if (derived && derived != store) {
    derived->get_flags = store->get_flags;
    derived->get_n_columns = store->get_n_columns;
    derived->get_column_type = store->get_column_type;
    derived->get_iter = store->get_iter;
    derived->get_path = store->get_path;
    derived->get_value = store->get_value;
    derived->iter_next = store->iter_next;
    derived->iter_previous = store->iter_previous;
    derived->iter_children = store->iter_children;
    derived->iter_has_child = store->iter_has_child;
    derived->iter_n_children = store->iter_n_children;
    derived->iter_nth_child = store->iter_nth_child;
    derived->iter_parent = store->iter_parent;
    derived->ref_node = store->ref_node;
    derived->unref_node = store->unref_node;
  }
}

std::string CNavigationTreeStore::Text(const GtkTreeIter* row,
                                       const Gtk::TreeModelColumn<Glib::ustring>& column) const {
  GValue value = G_VALUE_INIT;
  StoreModelInterface()->get_value(GTK_TREE_MODEL(const_cast<GtkTreeStore*>(gobj())), const_cast<GtkTreeIter*>(row),
                                   column.index(), &value);
  const char* text = g_value_get_string(&value);
  std::string result = text ? text : "";
  g_value_unset(&value);
  return result;
}

int CNavigationTreeStore::Number(const GtkTreeIter* row, const Gtk::TreeModelColumn<int>& column) const {
  GValue value = G_VALUE_INIT;
  StoreModelInterface()->get_value(GTK_TREE_MODEL(const_cast<GtkTreeStore*>(gobj())), const_cast<GtkTreeIter*>(row),
                                   column.index(), &value);
  const int result = g_value_get_int(&value);
  g_value_unset(&value);
  return result;
}

int CNavigationTreeStore::RowType(const Gtk::TreeModel::Path& path) const {
  // The toolkit's get_iter is not const, though it changes nothing.
  auto it = const_cast<CNavigationTreeStore*>(this)->get_iter(path);
  return it ? int((*it)[columns->type]) : -1;
}

bool CNavigationTreeStore::row_draggable_vfunc(const Gtk::TreeModel::Path& path) const {
  const int type = RowType(path);
  return type >= 0 && type != ROW_NEW_ENTRY;
}

bool CNavigationTreeStore::row_drop_possible_vfunc(const Gtk::TreeModel::Path& dest,
                                                   const Gtk::SelectionData&) const {
  // Nothing goes after a "+" row: it stays last.
  if (!dest.empty() && dest.back() > 0) {
    Gtk::TreeModel::Path previous = dest;
    previous.prev();
    if (RowType(previous) == ROW_NEW_ENTRY) return false;
  }
  if (dest.size() > 1) {
    Gtk::TreeModel::Path parent = dest;
    parent.up();
    const int type = RowType(parent);
    return type == ROW_FOLDER_UNLOADED || type == ROW_FOLDER;
  }
  return true;
}

bool CNavigationTreeStore::drag_data_received_vfunc(const Gtk::TreeModel::Path& dest,
                                                    const Gtk::SelectionData& selection_data) {
  Gtk::TreeModel::Path source;
  if (!Gtk::TreeModel::Path::get_from_selection_data(selection_data, source)) return false;
  printf("drag data received: %s\n", source.to_string().c_str());
  fflush(stdout);
  if (owner) owner->MoveRow(source, dest);
  // MoveRow already removed the source row; the view must not delete it again.
  return false;
}
