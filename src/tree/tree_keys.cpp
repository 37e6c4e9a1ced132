#include "tree/tree_keys.h"

#include <gtk/gtk.h>

CTreeKeys::~CTreeKeys() {
  key_connection.disconnect();
  popup_connection.disconnect();
}

void CTreeKeys::Attach(Gtk::TreeView& treeView, Gtk::Menu& rowMenu, std::function<void()> removeRow) {
  view = &treeView;
  menu = &rowMenu;
  remove = std::move(removeRow);
  // Before the view's own handling, which would start its type-ahead find.
  key_connection = view->signal_key_press_event().connect(sigc::mem_fun(*this, &CTreeKeys::OnKeyPress), false);
  // The toolkit's binding of the Menu key and Shift+F10.
  popup_connection = view->signal_popup_menu().connect(sigc::mem_fun(*this, &CTreeKeys::PopupMenu));
}

bool CTreeKeys::OnKeyPress(GdkEventKey* event) {
  // Keys typed into a name being edited are the entry's.
  if (!view->is_focus()) return false;
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != 0) return false;
  switch (event->keyval) {
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      if (Selected().empty()) return false;
      remove();
      return true;
    case GDK_KEY_F2:
      return Rename();
    default:
      return false;
  }
}

Gtk::TreeModel::Path CTreeKeys::Selected() const {
  auto selected = view->get_selection()->get_selected();
  return selected ? view->get_model()->get_path(selected) : Gtk::TreeModel::Path();
}

bool CTreeKeys::Rename() {
  const Gtk::TreeModel::Path path = Selected();
  Gtk::TreeViewColumn* column = view->get_column(0);
  if (path.empty() || !column) return false;
  view->scroll_to_row(path);
  view->set_cursor(path, *column, true);
  return true;
}

bool CTreeKeys::PopupMenu() {
  const Gtk::TreeModel::Path path = Selected();
  Gtk::TreeViewColumn* column = view->get_column(0);
  if (path.empty() || !column || !view->get_realized()) return false;
  view->scroll_to_row(path);
  Gdk::Rectangle row;
  view->get_cell_area(path, *column, row);
  // Below the row's name, as a right click would put it under the pointer.
  menu->popup_at_rect(view->get_bin_window(), row, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  menu->select_first(false);
  return true;
}
