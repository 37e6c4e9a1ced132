// Telling a drawing from the widgets that stand in for hidden regions.
#include "drawing/bound_drawing.h"
#include "editor/notebook.h"

bool CNotebook::HoldsDrawing(Gtk::TextIter position) {
  auto anchor = position.get_child_anchor();
  if (!anchor) return false;
  for (Gtk::Widget* widget : anchor->get_widgets())
    if (IsBoundDrawing(widget)) return true;
  return false;
}
