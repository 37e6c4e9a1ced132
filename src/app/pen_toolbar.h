#pragma once

#include <gdkmm/cursor.h>
#include <gtkmm.h>
#include <json/json.h>

#include <functional>
#include <string>

class CNotebook;

// The pen toolbar: the modes and widths from toolbar.glade, a button for
// each pen colour of the configuration (right-click changes it), the
// colours' icon rules, and the mode and cursor that follow the device in use.
class CPenToolbar {
public:
  // `pick(n)` runs when colour n (numbered from 1) is chosen.
  CPenToolbar(Gtk::Window& window, Json::Value& config, CNotebook& notebook, std::function<void(int)> pick);

  // Builds the toolbar from resourcePath's data/toolbar.glade.
  void Build(const std::string& resourcePath);
  Glib::RefPtr<Gtk::Builder> Builder() { return builder; }
  Gtk::Toolbar* Toolbar() { return toolbar; }
  Glib::RefPtr<Gdk::Cursor> PenCursor(int mode) { return cursors[mode]; }

  // Pen colours of the configuration (numbered from 1).
  void ReadColor(int n, float& r, float& g, float& b);
  void WriteColor(int n, float r, float g, float b);
  // The colour buttons' icons, as the ink shows on light or dark paper.
  void WriteColorRules(bool dark);
  bool HasColorRules() const { return bool(color_provider); }

  // A motion from a device: its mode shows on the toolbar and the cursor.
  bool OnPenDevice(GdkEventMotion* event);

private:
  bool OnColorButtonPress(GdkEventButton* event, int n);

  Gtk::Window& window;
  Json::Value& config;
  CNotebook& notebook;
  std::function<void(int)> pick;
  Glib::RefPtr<Gtk::Builder> builder;
  Gtk::Toolbar* toolbar = nullptr;
  Glib::RefPtr<Gtk::CssProvider> color_provider;
  Glib::RefPtr<Gdk::Cursor> cursors[4];
  bool dark = false;
};
