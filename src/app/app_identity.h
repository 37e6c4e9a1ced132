#pragma once

// The one reverse-DNS name of the application: its GApplication ID, its
// Wayland app ID and X11 class, the desktop entry, the icon and the
// AppStream metainfo all carry it, so desktops tie the window to them.
inline constexpr char kApplicationId[] = "org.quillon.Quillon";
