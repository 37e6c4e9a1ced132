#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include <functional>

// The sidebar from the keyboard: Delete asks to move the selected note or
// folder to the trash, F2 starts editing its name, and the Menu key and
// Shift+F10 open the row's menu beside the row.
class CTreeKeys {
public:
  CTreeKeys() = default;
  CTreeKeys(const CTreeKeys&) = delete;
  CTreeKeys& operator=(const CTreeKeys&) = delete;
  ~CTreeKeys();

  // `remove` asks about and deletes the selected row.
  void Attach(Gtk::TreeView& view, Gtk::Menu& menu, std::function<void()> remove);
  // Starts editing the selected row's name; false when no row is selected.
  bool Rename();
  // Opens the menu below the selected row; false when no row is selected.
  bool PopupMenu();

private:
  bool OnKeyPress(GdkEventKey* event);
  Gtk::TreeModel::Path Selected() const;

  Gtk::TreeView* view = nullptr;
  Gtk::Menu* menu = nullptr;
  std::function<void()> remove;
  sigc::connection key_connection, popup_connection;
};
