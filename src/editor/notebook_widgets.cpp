// Telling a drawing from the widgets that stand in for hidden regions.
#include "document/note_objects.h"
#include "editor/notebook.h"

bool CNotebook::HoldsDrawing(Gtk::TextIter position) { return note_objects::DrawingAt(position.gobj()) != nullptr; }
