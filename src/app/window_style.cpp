#include "app/window_style.h"

#include <cstdio>
#include <cstdlib>

#include "app/config_file.h"

CWindowStyle::CWindowStyle(Gtk::Window& window, const std::string& resourcePath, Json::Value& config,
                           std::function<void(bool)> shown)
    : window(window), resource_path(resourcePath), config(config), shown(std::move(shown)) {}

CWindowStyle::~CWindowStyle() {
  theme_watch.disconnect();
  portal.reset();
  if (screen_style) Gtk::StyleContext::remove_provider_for_screen(window.get_screen(), screen_style);
}

void CWindowStyle::Start() {
  config_file::ReadAll(resource_path + "/data/stylesheet.css", light_css);
  config_file::ReadAll(resource_path + "/data/stylesheet-dark.css", dark_css);
  preference = style_choice::FromConfig(config["style"].asString());
  theme_watch = Gtk::Settings::get_default()->property_gtk_theme_name().signal_changed().connect(
      sigc::mem_fun(*this, &CWindowStyle::Apply));
  // The application's own connection: asking for the session bus where
  // there is none would start one.
  GDBusConnection* bus = nullptr;
  if (auto application = window.get_application())
    bus = g_application_get_dbus_connection(G_APPLICATION(application->gobj()));
  FollowDesktop(bus);
}

void CWindowStyle::FollowDesktop(GDBusConnection* bus) {
  portal.reset();
  // The first answer arrives after the window is built; until then the
  // theme's name decides.
  portal = std::make_unique<CColourSchemePortal>(bus, [this](int) { Apply(); });
  Apply();
}

void CWindowStyle::Set(style_choice::EStyle style) {
  preference = style;
  config["style"] = style_choice::ConfigValue(style);
  Apply();
}

void CWindowStyle::Apply() {
  auto settings = Gtk::Settings::get_default();
  // GTK_THEME names the theme over the settings, "Adwaita:dark" its variant.
  const char* forced = std::getenv("GTK_THEME");
  std::string theme = forced && *forced ? forced : settings->property_gtk_theme_name().get_value();
  bool nowDark =
      style_choice::ShowsDark(preference, portal ? portal->Scheme() : CColourSchemePortal::kUnknown, theme);
  if (applied && nowDark == dark) return;
  applied = true;
  dark = nowDark;
  // Written only when it changes: every write, even of the value it has,
  // makes the toolkit load and parse the whole theme again (tens of
  // milliseconds before the first frame).
  if (settings->property_gtk_application_prefer_dark_theme().get_value() != dark)
    settings->property_gtk_application_prefer_dark_theme() = dark;
  try {
    provider->load_from_data(dark ? light_css + dark_css : light_css);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "Error: Failed to load the style sheet: %s\n", error.what().c_str());
  }
  // The widgets inside the note (check buttons) see only what the screen
  // is given; until the style first turns dark the screen needs nothing.
  if (dark && !screen_style) {
    screen_style = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_screen(window.get_screen(), screen_style,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  if (screen_style) {
    try {
      screen_style->load_from_data(dark ? dark_css : "");
    } catch (const Glib::Error&) {
    }
  }
  if (shown) shown(dark);
}
