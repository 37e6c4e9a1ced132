#pragma once

#include <cairomm/context.h>
#include <gtkmm/textview.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/pen_editor.h"
#include "drawing/pen_event.h"
#include "drawing/pen_state.h"
#include "drawing/touch_filter.h"
#include "ink/selection_rules.h"
#include "ink/stroke.h"

class CBoundDrawing;
struct SDrawingEdit;

// Writing, erasing and selecting with a pen, touch or mouse over the
// editor's text. The view forwards its pointer events here; finished
// strokes go into drawings anchored in the text.
class CPenInput {
public:
  CPenInput(IPenEditor& editor, SPenState& state);
  ~CPenInput();

  void OnViewAllocate(int width, int height);
  // The window's scale changed: the overlay is made again at the new one.
  void OnScaleChanged();
  bool OnOverlayDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  // Events in the view's widget window; `window` is the event's toolkit
  // window, whose event compression the handlers switch.
  bool OnPress(const SPenEvent& event, GdkWindow* window);
  bool OnMotion(const SPenEvent& event, GdkWindow* window);
  bool OnRelease(const SPenEvent& event, GdkWindow* window);
  // The view lost its pointer grab: a gesture under way ends as if let go
  // where the pointer was last seen.
  void OnGrabBroken();

  void CommitStroke();
  void SelectRegion(float x0, float x1, float y0, float y1);
  void EraseUnder(float x, float y);
  // The selection box's strokes: removed as one undo step; dropped.
  bool HasSelection();
  bool DeleteSelection();
  bool ClearSelection();
  // Acting on the selected strokes (pen_input_selection.cpp); each is one
  // undo step, and false when nothing is selected or the note may not
  // change.
  bool RecolourSelection(const float rgba[4]);
  bool SetSelectionWidth(float width);
  // The selected strokes of every drawing as one new drawing's storage
  // link, laid out as they stand in the text; null when none is selected.
  std::shared_ptr<const std::string> SelectionLink();
  // Each selected drawing with its selection's bounds, buffer coordinates.
  std::vector<std::pair<CBoundDrawing*, selection_rules::SBounds>> SelectionBoxes();

  // The drawing at a position, or null.
  static CBoundDrawing* DrawingAt(Gtk::TextIter at);
  // A drawing's top-left corner in buffer coordinates.
  void OriginOf(CBoundDrawing& drawing, int& x, int& y);
  // The overlay's picture: live ink in the view's widget coordinates.
  Cairo::RefPtr<Cairo::Surface> OverlaySurface() const { return overlay_surface; }

private:
  void BufferOrigin(int& ox, int& oy);
  void NewOverlay(int width, int height, bool keep);
  // Ends the gesture under way at buffer point (bx, by): whatever was
  // drawn is committed, what was erased stays erased, a box selects.
  void FinishGesture(double bx, double by);
  void EventCompression(bool on);
  void ClearOverlay();
  void FinishErasing();
  std::vector<CBoundDrawing*> Drawings();
  // Moving and resizing the selection with a drag (pen operation 4).
  bool StartSelectionDrag(double bx, double by);
  void DragSelection(double bx, double by);
  void PaintDragPicture(CBoundDrawing& drawing, int ox, int oy);
  void FinishSelectionDrag(double bx, double by);
  // The grip of the selection under a buffer point, and its drawing.
  selection_rules::EGrip GripUnder(double bx, double by, CBoundDrawing** drawing = nullptr,
                                   selection_rules::SBounds* bounds = nullptr);
  void PaintSelectionBounds(const Cairo::RefPtr<Cairo::Context>& cr, int ox, int oy);
  bool EditSelection(const std::function<void(CStroke&)>& change);

  IPenEditor& editor;
  SPenState& state;
  // Palms near the pen never reach the view.
  CTouchFilter touch_filter{state};
  Cairo::RefPtr<Cairo::Surface> overlay_surface;
  Cairo::RefPtr<Cairo::Context> overlay_context;
  unsigned pressed_button = 0;
  const void* pressed_device = nullptr;
  // Where the gesture's pointer was last seen, buffer coordinates.
  double last_x = 0, last_y = 0;
  // The window whose event compression the gesture turned off.
  GdkWindow* uncompressed = nullptr;
  // What the eraser gesture under way removed, per drawing.
  std::map<Glib::RefPtr<Gtk::TextChildAnchor>, std::shared_ptr<SDrawingEdit>> erased;
  // Anchors of the drawings the last selection box picked from.
  std::vector<Glib::RefPtr<Gtk::TextChildAnchor>> selected;
  // The selection drag under way: the drawing, what was grabbed, where,
  // and a picture of the selected strokes, painted once and shown on the
  // overlay where the drag takes them, so a step costs one copy however
  // much ink moves.
  struct SSelectionDrag {
    Glib::RefPtr<Gtk::TextChildAnchor> anchor;
    selection_rules::EGrip grip = selection_rules::EGrip::NONE;
    selection_rules::SBounds bounds;
    double x0 = 0, y0 = 0;
    selection_rules::STransform transform;
    Cairo::RefPtr<Cairo::Surface> picture;
    double picture_x = 0, picture_y = 0;  // its top-left corner, buffer coordinates
    Gdk::Rectangle shown;  // the overlay's area painted last, window coordinates
  } drag;
  // The pointer shows a move or resize cursor over the selection.
  bool grip_hover = false;
};
