// The light and dark styles: the desktop's preference through the Settings
// portal or the theme's name, or the user's own choice.
#include <cstdio>
#include <cstdlib>

#include "app/config_file.h"
#include "app/main_window.h"
#include "ink/shown_colour.h"

void CMainWindow::BuildStyle() {
  config_file::ReadAll(resource_path + "/data/stylesheet.css", light_css);
  config_file::ReadAll(resource_path + "/data/stylesheet-dark.css", dark_css);
  style_preference = style_choice::FromConfig(config["style"].asString());
  theme_watch = Gtk::Settings::get_default()->property_gtk_theme_name().signal_changed().connect(
      sigc::mem_fun(*this, &CMainWindow::ApplyStyle));
  // The application's own connection: asking for the session bus where
  // there is none would start one.
  GDBusConnection* bus = nullptr;
  if (auto application = get_application()) bus = g_application_get_dbus_connection(G_APPLICATION(application->gobj()));
  FollowDesktop(bus);
}

void CMainWindow::FollowDesktop(GDBusConnection* bus) {
  portal.reset();
  // The first answer arrives after the window is built; until then the
  // theme's name decides.
  portal = std::make_unique<CColourSchemePortal>(bus, [this](int) { ApplyStyle(); });
  ApplyStyle();
}

void CMainWindow::SetStyle(style_choice::EStyle style) {
  style_preference = style;
  config["style"] = style_choice::ConfigValue(style);
  ApplyStyle();
}

void CMainWindow::ApplyStyle() {
  auto settings = Gtk::Settings::get_default();
  // GTK_THEME names the theme over the settings, "Adwaita:dark" its variant.
  const char* forced = std::getenv("GTK_THEME");
  std::string theme = forced && *forced ? forced : settings->property_gtk_theme_name().get_value();
  bool dark = style_choice::ShowsDark(style_preference, portal ? portal->Scheme() : CColourSchemePortal::kUnknown,
                                      theme);
  if (style_applied && dark == dark_style) return;
  style_applied = true;
  dark_style = dark;
  settings->property_gtk_application_prefer_dark_theme() = dark;
  try {
    style_provider->load_from_data(dark ? light_css + dark_css : light_css);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "Error: Failed to load the style sheet: %s\n", error.what().c_str());
  }
  // The widgets inside the note (check buttons) see only what the screen
  // is given.
  if (!screen_style) {
    screen_style = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_screen(get_screen(), screen_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  try {
    screen_style->load_from_data(dark ? dark_css : "");
  } catch (const Glib::Error&) {
  }
  notebook.SetDarkStyle(dark);
  if (color_provider) WriteColorRules();
}
