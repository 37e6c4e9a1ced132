#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "index/note_search.h"

// The notes whose links lead to the open note: a button showing their
// count that opens a "Linked from" popover listing them, each with the
// line that holds its link. In a header bar the button is a menu button;
// with a menu bar an item at its end opens the same popover.
class CBacklinksButton {
public:
  CBacklinksButton();
  CBacklinksButton(const CBacklinksButton&) = delete;
  CBacklinksButton& operator=(const CBacklinksButton&) = delete;

  // The notes linking to the open note; Clear when no note is open.
  void SetLinks(std::vector<SBacklink> links);
  void Clear();
  const std::vector<SBacklink>& Links() const { return links; }

  // One of the two is used, for the window's layout.
  Gtk::MenuButton& HeaderBarButton();
  Gtk::MenuItem& MenuBarItem();

  Gtk::Popover& Popover() { return popover; }
  Gtk::ListBox& List() { return list; }
  const Gtk::Label& CountLabel() const { return count; }
  // A linking note chosen: its path and the line of its link.
  sigc::signal<void, const std::string&, const note_lines::SLineMatch&>& signal_activated() { return activated; }

private:
  void Fill();
  void Show(bool visible);

  std::vector<SBacklink> links;
  bool shown = false;
  Gtk::Box content{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Image icon;
  Gtk::Label count;
  Gtk::MenuButton button;
  Gtk::MenuItem item;
  Gtk::Popover popover;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label title, empty;
  Gtk::ScrolledWindow scroll;
  Gtk::ListBox list;
  bool in_menu_bar = false;
  sigc::signal<void, const std::string&, const note_lines::SLineMatch&> activated;
};
