#pragma once

#include <gtkmm.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>

#include "app/colour_scheme_portal.h"
#include "app/style_choice.h"

// The window's light or dark style: the desktop's preference through the
// Settings portal or the theme's name, or the user's own choice, kept in
// the configuration's "style". Its provider carries the style sheet.
class CWindowStyle {
public:
  // `shown(dark)` runs each time the style shown changes, the first time
  // from Start.
  CWindowStyle(Gtk::Window& window, const std::string& resourcePath, Json::Value& config,
               std::function<void(bool)> shown);
  ~CWindowStyle();
  CWindowStyle(const CWindowStyle&) = delete;
  CWindowStyle& operator=(const CWindowStyle&) = delete;

  // Reads the style sheets and follows the theme and the desktop.
  void Start();
  Glib::RefPtr<Gtk::CssProvider> Provider() const { return provider; }
  // Follows the desktop's colour scheme through the Settings portal on `bus`.
  void FollowDesktop(GDBusConnection* bus);
  // Applies at once and goes into the configuration.
  void Set(style_choice::EStyle style);
  style_choice::EStyle Preference() const { return preference; }
  // Whether the dark style shows now.
  bool Dark() const { return dark; }

private:
  void Apply();

  Gtk::Window& window;
  std::string resource_path;
  Json::Value& config;
  std::function<void(bool)> shown;
  Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
  Glib::RefPtr<Gtk::CssProvider> screen_style;
  std::string light_css, dark_css;
  style_choice::EStyle preference = style_choice::EStyle::kSystem;
  bool dark = false, applied = false;
  std::unique_ptr<CColourSchemePortal> portal;
  sigc::connection theme_watch;
};
