#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/menu.h>

#include <string>

// The window's keyboard shortcuts: the pen's modes and widths, quitting,
// the accelerators of the editor's actions, and the window that lists
// every shortcut ("/data/shortcuts.ui"), opened by Ctrl+? and the menu.
class CShortcuts {
public:
  CShortcuts() = default;
  CShortcuts(const CShortcuts&) = delete;
  CShortcuts& operator=(const CShortcuts&) = delete;
  // The shortcuts window goes with the window it belongs to.
  ~CShortcuts();

  // Adds the actions to `window` and their accelerators to its
  // application. The pen shortcuts press the toolbar's buttons, so they
  // act as a click there does: on the device used last.
  void Install(Gtk::ApplicationWindow& window, const Glib::RefPtr<Gtk::Builder>& toolbar,
               const std::string& resourcePath);
  // Appends "Keyboard Shortcuts" to the application menu.
  void AddToMenu(Gtk::Menu& menu);

private:
  // The width button `step` places thinner (-1) or thicker (+1) than the
  // active one, at most the thinnest or thickest.
  const char* SteppedWidth(int step) const;
  void Press(const char* id);

  Glib::RefPtr<Gtk::Builder> toolbar;
  GtkWidget* overlay = nullptr;
};
