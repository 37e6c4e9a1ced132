#pragma once

#include <glib/gi18n.h>
#include <gtkmm.h>

#include <functional>

// The window's menu: Preferences, the export's item, the sidebar and
// rendering check items and the shortcuts' entries; shown from a menu
// button in a header bar, or from "View" in a menu bar.
class CWindowMenu {
public:
  struct SHooks {
    std::function<void()> preferences, toggle_sidebar, toggle_rendering;
  };
  CWindowMenu() = default;
  ~CWindowMenu();
  CWindowMenu(const CWindowMenu&) = delete;
  CWindowMenu& operator=(const CWindowMenu&) = delete;

  // Fills the menu; `add(menu)` adds the entries that follow the items.
  void Build(Gtk::MenuItem& exportItem, SHooks hooks, const std::function<void(Gtk::Menu&)>& add);
  // The header bar with the menu's button becomes the window's title bar.
  void UseHeaderBar(Gtk::Window& window);
  // The menu bar, its View holding the menu, goes at the top of `box`.
  void PackMenuBar(Gtk::Box& box);

  Gtk::CheckMenuItem& HideSidebarItem() { return hide_sidebar_item; }
  Gtk::CheckMenuItem& FullRenderingItem() { return full_rendering_item; }
  Gtk::MenuBar& MenuBar() { return menu_bar; }
  Gtk::HeaderBar& HeaderBar() { return header_bar; }
  Gtk::Menu& Menu() { return app_menu; }

private:
  SHooks hooks;
  Gtk::HeaderBar header_bar;
  Gtk::MenuButton menu_button;
  Gtk::Menu app_menu;
  Gtk::MenuItem preferences_item{_("Preferences")};
  Gtk::SeparatorMenuItem separator_item;
  Gtk::CheckMenuItem hide_sidebar_item{_("Hide sidebar")};
  Gtk::CheckMenuItem full_rendering_item{_("Full markdown rendering")};
  Gtk::MenuBar menu_bar;
  Gtk::MenuItem view_item{_("View")};
};
