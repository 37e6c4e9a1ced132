#pragma once

#include <gtkmm.h>
#include <json/json.h>

#include <functional>
#include <string>

#include "ink/pen_rules.h"

class CWindowStyle;

// The configuration's "pressure_curve" as the pen's curve; without the key
// pressure keeps its old meaning.
pen_rules::EPressureCurve PressureCurveOf(const Json::Value& config);

// The Preferences dialog (data/preferences.glade): the notes base, the
// header bar, the highlight proxy, the style and the pen's pressure curve.
// The style shows at once while it is open; a cancel takes it back.
class CPreferencesDialog {
public:
  CPreferencesDialog(Gtk::Window& parent, const std::string& resourcePath, Json::Value& config, CWindowStyle& style);
  // Shows the dialog until it closes. When it is confirmed its choices go
  // into the configuration and `confirmed` runs, before the dialog hides.
  void Run(const std::function<void()>& confirmed);

private:
  Gtk::Window& parent;
  std::string resource_path;
  Json::Value& config;
  CWindowStyle& style;
};
