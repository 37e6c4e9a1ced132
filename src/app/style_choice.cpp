/*
 * Converts the "style" preference between its configuration string and the enum, and decides from
 * the preference, the portal's scheme and the theme name whether the dark style shows.
 */
#include "app/style_choice.h"

#include <glib.h>

namespace style_choice {

EStyle FromConfig(const std::string& value) {
  if (value == "light") return EStyle::kLight;
  if (value == "dark") return EStyle::kDark;
  // Empty or unknown values follow the system.
  return EStyle::kSystem;
}

const char* ConfigValue(EStyle style) {
  switch (style) {
    case EStyle::kLight:
      return "light";
    case EStyle::kDark:
      return "dark";
    case EStyle::kSystem:
      break;
  }
  return "system";
}

bool ShowsDark(EStyle preference, int portalScheme, const std::string& themeName) {
  if (preference != EStyle::kSystem) return preference == EStyle::kDark;
  if (portalScheme == 1) return true;
  if (portalScheme == 2) return false;
  // Lowered first, so "Adwaita-Dark" counts as dark too.
  gchar* lower = g_ascii_strdown(themeName.c_str(), -1);
  bool dark = g_str_has_suffix(lower, "-dark") || g_str_has_suffix(lower, ":dark");
  g_free(lower);
  return dark;
}

}  // namespace style_choice
