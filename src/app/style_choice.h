#pragma once

#include <string>

// The "style" preference and the decision it leads to, as plain values.
namespace style_choice {

enum class EStyle { kSystem, kLight, kDark };

// The configuration's "style": "light", "dark", else following the system.
EStyle FromConfig(const std::string& value);
const char* ConfigValue(EStyle style);

// Whether the dark style shows. Following the system, the portal's
// colour scheme decides (1 dark, 2 light); without one (no portal, no
// answer yet, or no preference) a GTK theme named "...-dark" (or
// "...:dark", as GTK_THEME names a variant) does.
bool ShowsDark(EStyle preference, int portalScheme, const std::string& themeName);

}  // namespace style_choice
