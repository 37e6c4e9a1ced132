#pragma once

#include <string>

// A person at the keyboard and mouse of the default display, through the
// X server's XTEST extension: the events reach the program as any typed
// key or click does.

// Gives the process's top-level window the keyboard focus, with the
// pointer over it. Waits up to `seconds` for the window.
bool FocusWindowOf(int pid, int seconds);
// Presses and releases a combination such as "ctrl+shift+f", "Return" or
// "alt+c" (modifiers ctrl, shift, alt; then an X key name).
bool PressKeys(const std::string& combination);
// Types text of printable ASCII characters.
bool TypeText(const std::string& text);
// Clicks the first button at screen coordinates.
void ClickAt(int x, int y);
// The PRIMARY selection's text, where X programs put what is selected.
std::string PrimarySelection();
