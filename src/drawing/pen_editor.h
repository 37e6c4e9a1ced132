#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>

class CDrawingModel;
struct SDrawingEdit;

// What pen input needs of the editor it writes in, beyond the toolkit's
// text view: markdown links, the tags it must step over, the note's change
// time and the undo history.
class IPenEditor {
public:
  virtual ~IPenEditor() = default;
  virtual Gtk::TextView& View() = 0;
  virtual Gtk::DrawingArea& Overlay() = 0;
  // False while the note may not be changed (read-only, or no note open):
  // the pen then draws, erases and deletes nothing.
  virtual bool Editable() = 0;
  virtual bool IsLink(const Gtk::TextIter& at) = 0;
  // Target of the link at a point in buffer coordinates, or "".
  virtual Glib::ustring LinkAt(int x, int y) = 0;
  virtual void ActivateLink(const Glib::ustring& target) = 0;
  virtual void ShowLinkCursor() = 0;
  // Shows the pointer cursor of this name over the text.
  virtual void ShowCursor(const char* name) = 0;
  // Whether [start, end) holds markdown markup, shown or hidden.
  virtual bool HoldsMarkup(const Gtk::TextIter& start, const Gtk::TextIter& end) = 0;
  // The note changed now.
  virtual void Changed() = 0;
  // Runs a pen edit of the text as one undo step: anchors made inside are
  // the user's, and no list is continued.
  virtual void PenEdit(const std::function<void()>& edit) = 0;
  // Anchors a new drawing at `at` in the note, shown at once.
  virtual void InsertDrawing(Gtk::TextIter& at, std::shared_ptr<CDrawingModel> drawing) = 0;
  // Records an edit of the drawing at `anchor` in the undo history.
  virtual void DrawingEdited(const Gtk::TextIter& anchor, std::shared_ptr<SDrawingEdit> edit) = 0;
};
