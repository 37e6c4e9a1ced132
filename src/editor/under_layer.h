#pragma once

#include <cairo.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>

// The rules and code-block frames are painted in a blue grey that reads on
// the light and the dark paper alike.
constexpr double kFrameColour[3] = {0.627, 0.659, 0.75};

// Paints the horizontal rules and code-block frames of `buffer` under the
// text of `view` (widget coordinates), `margin` pixels in from each side.
void PaintUnderLayer(Gtk::TextView& view, const Glib::RefPtr<Gsv::Buffer>& buffer, int margin, cairo_t* cr);
