#pragma once

#include <gtkmm/widget.h>

// Whether the ink shown in an editor view is painted as on a dark
// background (see shown_colour::ShownInk). The view carries the answer, so
// its drawings and its live ink ask it without knowing the editor.
bool InkOnDark(const Gtk::Widget* view);
void SetInkOnDark(Gtk::Widget& view, bool dark);
