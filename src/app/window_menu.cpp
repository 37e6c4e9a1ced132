/*
 * Builds the single application menu and hangs it either on a header bar's menu button or under
 * "View" in a menu bar. Build has to run first so the menu has its items; Preferences and the two
 * check items then call the hooks stored there.
 */
#include "app/window_menu.h"

CWindowMenu::~CWindowMenu() {
  // A menu item destroys its submenu with itself; the menu is a member
  // that outlives the item, so take it back first.
  if (view_item.get_submenu()) view_item.unset_submenu();
  if (menu_button.get_popup()) menu_button.unset_popup();
}

void CWindowMenu::Build(Gtk::MenuItem& exportItem, SHooks given, const std::function<void(Gtk::Menu&)>& add) {
  hooks = std::move(given);
  preferences_item.signal_activate().connect([this]() { hooks.preferences(); });
  app_menu.append(preferences_item);
  app_menu.append(exportItem);
  app_menu.append(separator_item);
  // Both states are set before their handlers are connected, so the initial values call no hook.
  hide_sidebar_item.set_active(false);
  hide_sidebar_item.signal_toggled().connect([this]() { hooks.toggle_sidebar(); });
  app_menu.append(hide_sidebar_item);
  full_rendering_item.set_active(true);
  full_rendering_item.signal_toggled().connect([this]() { hooks.toggle_rendering(); });
  app_menu.append(full_rendering_item);
  // `add` runs after the fixed items, so its entries come last, and show_all reveals them too.
  add(app_menu);
  app_menu.show_all();
}

void CWindowMenu::UseHeaderBar(Gtk::Window& window) {
  header_bar.set_show_close_button(true);
  header_bar.set_title("Quillon");
  menu_button.set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  menu_button.set_popup(app_menu);
  menu_button.set_tooltip_text(_("Menu"));
  window.get_style_context()->add_class("csd");
  header_bar.pack_start(menu_button);
  window.set_titlebar(header_bar);
}

void CWindowMenu::PackMenuBar(Gtk::Box& box) {
  view_item.set_submenu(app_menu);
  menu_bar.append(view_item);
  box.pack_start(menu_bar, false, false);
}
