#pragma once

// The keyboard shortcuts of finding notes, kept in one place: the window
// sets them, and a list of shortcuts can show them.
struct SFindShortcut {
  const char* action;  // in the window's "notebook" action group
  const char* accel;
  const char* title;
};

inline constexpr SFindShortcut kFindShortcuts[] = {
    {"find-in-notes", "<Primary><Shift>F", "Search all notes"},
    {"go-to-note", "<Primary>P", "Go to a note by name"},
};
