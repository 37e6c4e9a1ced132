// Acting on selected ink: dragging it to move or resize it, recolouring,
// new widths, and the copy for the clipboard.
#include <algorithm>
#include <cmath>

#include "drawing/bound_drawing.h"
#include "drawing/ink_shade.h"
#include "drawing/pen_input.h"
#include "ink/drawing_edit.h"

using selection_rules::EGrip;
using selection_rules::SBounds;
using selection_rules::STransform;

namespace {

// The grip's squares and the bounds' frame, in the selection box's colour.
const double kFrame[4] = {0.627, 0.659, 0.75, 1.0};

// A transform in buffer coordinates as the drawing at (ox, oy) sees it.
STransform InDrawing(STransform t, int ox, int oy) {
  // Only the anchor is a position; scale and shift are the same in both coordinate systems.
  t.anchor_x -= ox;
  t.anchor_y -= oy;
  return t;
}

}  // namespace

std::vector<std::pair<CBoundDrawing*, SBounds>> CPenInput::SelectionBoxes() {
  std::vector<std::pair<CBoundDrawing*, SBounds>> boxes;
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  for (const auto& anchor : selected) {
    if (anchor->get_deleted()) continue;
    CBoundDrawing* d = DrawingAt(buffer->get_iter_at_child_anchor(anchor));
    float x0, x1, y0, y1;
    // Drawings that are gone or have no selection bounds give no box.
    if (!d || !d->Model().SelectionBounds(x0, x1, y0, y1)) continue;
    int ox, oy;
    OriginOf(*d, ox, oy);
    // Drawing coordinates plus the origin give buffer ones. For example, (5, 8) in a drawing at
    // (100, 300) gives (105, 308).
    boxes.emplace_back(d, SBounds{x0 + double(ox), x1 + double(ox), y0 + double(oy), y1 + double(oy)});
  }
  return boxes;
}

EGrip CPenInput::GripUnder(double bx, double by, CBoundDrawing** drawing, SBounds* bounds) {
  // The first box whose grip area holds the point wins, and the outputs are written only then.
  for (const auto& [d, b] : SelectionBoxes()) {
    EGrip grip = selection_rules::GripAt(b, bx, by);
    if (grip == EGrip::NONE) continue;
    if (drawing) *drawing = d;
    if (bounds) *bounds = b;
    return grip;
  }
  return EGrip::NONE;
}

void CPenInput::PaintSelectionBounds(const Cairo::RefPtr<Cairo::Context>& cr, int ox, int oy) {
  std::vector<SBounds> frames;
  // While dragging, only the dragged bounds are framed, mapped as v to anchor + (v - anchor) *
  // scale + shift. For example, with anchor 100, scale 2 and shift 0, 150 becomes 200.
  if (state.pen_operation == 4) {
    // Where the drag takes the bounds.
    const STransform& t = drag.transform;
    auto x = [&t](double v) { return t.anchor_x + (v - t.anchor_x) * t.scale_x + t.shift_x; };
    auto y = [&t](double v) { return t.anchor_y + (v - t.anchor_y) * t.scale_y + t.shift_y; };
    frames.push_back({x(drag.bounds.x0), x(drag.bounds.x1), y(drag.bounds.y0), y(drag.bounds.y1)});
  } else {
    for (const auto& box : SelectionBoxes()) frames.push_back(box.second);
  }
  const double r = selection_rules::kHandleReach;
  cr->save();
  // Negating the buffer origin puts buffer coordinates into the context's space.
  cr->translate(-ox, -oy);
  cr->set_source_rgba(kFrame[0], kFrame[1], kFrame[2], kFrame[3]);
  for (const SBounds& b : frames) {
    cr->set_line_width(1.0);
    cr->rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cr->stroke();
    for (double hx : {b.x0, b.x1})
      for (double hy : {b.y0, b.y1}) cr->rectangle(hx - r + 1, hy - r + 1, 2 * r - 2, 2 * r - 2);
    cr->fill();
  }
  cr->restore();
}

bool CPenInput::StartSelectionDrag(double bx, double by) {
  CBoundDrawing* d = nullptr;
  SBounds bounds;
  EGrip grip = GripUnder(bx, by, &d, &bounds);
  if (grip == EGrip::NONE) return false;
  int ox, oy;
  OriginOf(*d, ox, oy);
  // The last drag's state is reset before anything is filled in.
  drag = SSelectionDrag();
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  for (const auto& anchor : selected)
    if (!anchor->get_deleted() && DrawingAt(buffer->get_iter_at_child_anchor(anchor)) == d) drag.anchor = anchor;
  drag.grip = grip;
  drag.bounds = bounds;
  drag.x0 = bx;
  drag.y0 = by;
  PaintDragPicture(*d, ox, oy);
  // The drawing leaves them out; the overlay shows them where they go.
  d->Model().Lift(true);
  // Paints the first frame at the press point.
  DragSelection(bx, by);
  return true;
}

void CPenInput::PaintDragPicture(CBoundDrawing& d, int ox, int oy) {
  drag.picture.clear();
  if (!overlay_surface) return;
  // The corner lies a pixel outside the floored bounds and the size adds a pixel on each side, so
  // antialiased edges aren't cut. For example, x from 10.4 to 30.2 gives x0 = 9 and w = ceil(21.2)
  // + 2 = 24.
  const double x0 = std::floor(drag.bounds.x0) - 1, y0 = std::floor(drag.bounds.y0) - 1;
  const int w = int(std::ceil(drag.bounds.x1 - x0)) + 2, h = int(std::ceil(drag.bounds.y1 - y0)) + 2;
  if (w <= 0 || h <= 0) return;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(overlay_surface->cobj(), &sx, &sy);
  // Painted in this process's memory, then handed to the display once.
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, int(std::ceil(w * sx)), int(std::ceil(h * sy)));
  cairo_surface_set_device_scale(image->cobj(), sx, sy);
  {
    auto cr = Cairo::Context::create(image);
    for (const CStroke& s : d.Model().SelectedStrokes())
      s.Render(cr->cobj(), 1, float(x0 - ox), float(y0 - oy), InkOnDark(&editor.View()));
  }
  Cairo::RefPtr<Cairo::Surface> picture(
      new Cairo::Surface(cairo_surface_create_similar(overlay_surface->cobj(), CAIRO_CONTENT_COLOR_ALPHA, w, h), true));
  {
    auto cr = Cairo::Context::create(picture);
    cr->set_source(image, 0, 0);
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    cr->paint();
  }
  drag.picture = picture;
  drag.picture_x = x0;
  drag.picture_y = y0;
}

void CPenInput::DragSelection(double bx, double by) {
  drag.transform = selection_rules::DragTransform(drag.grip, drag.bounds, drag.x0, drag.y0, bx, by);
  // The transform is kept even without an overlay, so the drag still ends where it was let go.
  if (!overlay_context) return;
  int ox, oy;
  BufferOrigin(ox, oy);
  // Only the area the strokes left and the one they go to is painted.
  const Gdk::Rectangle old = drag.shown;
  if (old.get_width() > 0) {
    overlay_context->save();
    overlay_context->rectangle(old.get_x(), old.get_y(), old.get_width(), old.get_height());
    overlay_context->set_operator(Cairo::OPERATOR_CLEAR);
    overlay_context->fill();
    overlay_context->restore();
  }
  const STransform& t = drag.transform;
  if (drag.picture) {
    // A resize shows the picture stretched; the strokes themselves are
    // scaled exactly when the drag ends.
    overlay_context->save();
    // Together these map a picture point v to anchor + (v - anchor) * scale + shift - origin, the
    // same mapping the frame uses.
    overlay_context->translate(t.anchor_x + t.shift_x - ox, t.anchor_y + t.shift_y - oy);
    overlay_context->scale(t.scale_x, t.scale_y);
    overlay_context->translate(-t.anchor_x, -t.anchor_y);
    overlay_context->set_source(drag.picture, drag.picture_x, drag.picture_y);
    overlay_context->paint();
    overlay_context->restore();
  }
  auto x = [&t](double v) { return t.anchor_x + (v - t.anchor_x) * t.scale_x + t.shift_x; };
  auto y = [&t](double v) { return t.anchor_y + (v - t.anchor_y) * t.scale_y + t.shift_y; };
  // The area reaches past the bounds by the handles plus two pixels, so the corner squares are
  // wiped next time too.
  const double reach = selection_rules::kHandleReach + 2;
  const int x0 = int(std::floor(x(drag.bounds.x0) - ox - reach)), y0 = int(std::floor(y(drag.bounds.y0) - oy - reach));
  const int x1 = int(std::ceil(x(drag.bounds.x1) - ox + reach)), y1 = int(std::ceil(y(drag.bounds.y1) - oy + reach));
  drag.shown = Gdk::Rectangle(x0, y0, x1 - x0, y1 - y0);
  Gdk::Rectangle area = drag.shown;
  // One redraw covers both the area left and the area entered.
  if (old.get_width() > 0) area.join(old);
  editor.Overlay().queue_draw_area(area.get_x(), area.get_y(), area.get_width(), area.get_height());
}

void CPenInput::FinishSelectionDrag(double bx, double by) {
  // The release point is applied first.
  DragSelection(bx, by);
  ClearOverlay();
  SSelectionDrag done = std::move(drag);
  drag = SSelectionDrag();
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  if (!done.anchor || done.anchor->get_deleted()) return;
  Gtk::TextIter at = buffer->get_iter_at_child_anchor(done.anchor);
  CBoundDrawing* d = DrawingAt(at);
  if (!d) return;
  // A drag that moved nothing, or a note that became read-only, just puts the strokes back in the
  // drawing.
  if (done.transform.Identity() || !editor.Editable()) {
    d->Model().Lift(false);
    return;
  }
  int ox, oy;
  OriginOf(*d, ox, oy);
  // Only the anchor changes to drawing coordinates before the strokes are transformed.
  const STransform t = InDrawing(done.transform, ox, oy);
  editor.PenEdit([&]() {
    auto edit = std::make_shared<SDrawingEdit>(
        d->Model().EditSelected([&t](CStroke& s) { selection_rules::Transform(s, t); }));
    if (!edit->replaced.empty()) editor.DrawingEdited(buffer->get_iter_at_child_anchor(done.anchor), edit);
  });
  editor.Overlay().queue_draw();
  editor.Changed();
}

bool CPenInput::EditSelection(const std::function<void(CStroke&)>& change) {
  if (!HasSelection() || !editor.Editable()) return false;
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  // Each drawing whose selected strokes change gets its own edit, all inside one PenEdit.
  editor.PenEdit([&]() {
    for (const auto& anchor : selected) {
      if (anchor->get_deleted()) continue;
      CBoundDrawing* d = DrawingAt(buffer->get_iter_at_child_anchor(anchor));
      if (!d) continue;
      auto edit = std::make_shared<SDrawingEdit>(d->Model().EditSelected(change));
      if (!edit->replaced.empty()) editor.DrawingEdited(buffer->get_iter_at_child_anchor(anchor), edit);
    }
  });
  editor.Overlay().queue_draw();
  editor.Changed();
  return true;
}

bool CPenInput::RecolourSelection(const float rgba[4]) {
  return EditSelection([rgba](CStroke& s) { selection_rules::Recolour(s, rgba); });
}

bool CPenInput::SetSelectionWidth(float width) {
  return EditSelection([width](CStroke& s) { selection_rules::SetWidth(s, width); });
}

std::shared_ptr<const std::string> CPenInput::SelectionLink() {
  std::vector<CStroke> strokes;
  double left = 0, top = 0;
  for (const auto& [d, b] : SelectionBoxes()) {
    // The first box sets left and top, known by strokes still being empty; later boxes only lower
    // them.
    left = strokes.empty() ? b.x0 : std::min(left, b.x0);
    top = strokes.empty() ? b.y0 : std::min(top, b.y0);
    int ox, oy;
    OriginOf(*d, ox, oy);
    STransform toBuffer;
    // A pure shift by the origin brings the drawing's strokes into buffer coordinates.
    toBuffer.shift_x = ox;
    toBuffer.shift_y = oy;
    for (CStroke& s : d->Model().SelectedStrokes()) {
      selection_rules::Transform(s, toBuffer);
      strokes.push_back(std::move(s));
    }
  }
  if (strokes.empty()) return nullptr;
  // Whole pixels: the strokes keep their exact coordinates where they can.
  const float dx = -float(std::floor(left)), dy = -float(std::floor(top));
  CDrawingModel copy;
  for (CStroke& s : strokes) copy.AddStroke(s, true, dx, dy);
  return copy.SharedLink();
}
