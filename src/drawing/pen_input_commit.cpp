// Where pen input changes the note: committing a stroke, erasing and
// selecting.
#include "drawing/line_gaps.h"
#include <glib.h>

#include <cstdio>

#include "document/note_objects.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "ink/drawing_edit.h"
#include "ink/pen_rules.h"

using pen_rules::ECharKind;

CBoundDrawing* CPenInput::DrawingAt(Gtk::TextIter at) {
  // The document says whether a drawing is there; the widget showing it
  // is the view's.
  if (!note_objects::DrawingAt(at.gobj())) return nullptr;
  // Only the first widget the view made for the anchor is checked; an anchor with no widget yet
  // gives null.
  std::vector<Gtk::Widget*> widgets = at.get_child_anchor()->get_widgets();
  return widgets.empty() ? nullptr : IsBoundDrawing(widgets.front());
}

// Adds the allocation's position to the buffer point at the text window's top-left corner. For
// example, a corner at buffer (0, 300) and an allocation at (10, 40) give (10, 340).
void CPenInput::OriginOf(CBoundDrawing& drawing, int& x, int& y) {
  Gtk::Allocation a = drawing.get_allocation();
  editor.View().window_to_buffer_coords(Gtk::TEXT_WINDOW_TEXT, 0, 0, x, y);
  x += a.get_x();
  y += a.get_y();
}

void CPenInput::ClearOverlay() {
  if (!overlay_context) return;
  Gtk::TextView& view = editor.View();
  overlay_context->save();
  overlay_context->set_source_rgba(0, 0, 0, 0);
  overlay_context->rectangle(0, 0, view.get_width(), view.get_height());
  // SOURCE with a fully transparent colour replaces the pixels instead of blending over them, so
  // the live ink is wiped; save and restore keep that operator out of later painting.
  overlay_context->set_operator(Cairo::OPERATOR_SOURCE);
  overlay_context->fill();
  overlay_context->restore();
  editor.Overlay().queue_draw();
}

void CPenInput::CommitStroke() {
  CStroke& stroke = state.active_stroke;
  if (stroke.xcoords.empty()) return;
  if (!editor.Editable()) {
    // The note became read-only under the pen: the ink goes.
    stroke.Reset();
    ClearOverlay();
    return;
  }
  Gtk::TextView& view = editor.View();
  Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();

  Gtk::TextIter first = IterAtLocation(view, 0, 0);
  Gdk::Rectangle l;
  view.get_iter_location(first, l);
  // Clamped before GetBounds, so x0 and y0 come from the limited points.
  stroke.ClampMin(float(l.get_x()), float(l.get_y()));
  float x0, x1, y0, y1;
  stroke.GetBounds(x0, x1, y0, y1);
  // Wiped before the edit, so the live ink doesn't stay on top of the drawing that takes it.
  ClearOverlay();

  auto kindAt = [&buffer](int offset) { return note_objects::CharKindAt(buffer->get_iter_at_offset(offset).gobj()); };
  // The iterator is read again from the stroke's corner after buffer inserts, since a buffer
  // change invalidates earlier iterators.
  auto at = [&]() {
    return IterAtLocation(view, int(x0), int(y0));
  };
  editor.PenEdit([&]() {
    Gtk::TextIter i = at();
    const int start = i.get_offset();

    // Only blanks between the stroke and a drawing before it: it joins.
    int back = pen_rules::SearchBackward(kindAt, start);
    if (CBoundDrawing* d = back >= 0 ? DrawingAt(buffer->get_iter_at_offset(back)) : nullptr) {
      int ox, oy;
      OriginOf(*d, ox, oy);
      CDrawingModel& m = d->Model();
      int w = m.Width(), h = m.Height();
      // The shift by the drawing's origin puts the stroke into drawing coordinates; if the stroke
      // is refused, the search forward is tried next.
      if (m.AddStroke(stroke, false, float(-ox), float(-oy))) {
        auto edit = std::make_shared<SDrawingEdit>();
        edit->old_width = w;
        edit->old_height = h;
        edit->new_width = m.Width();
        edit->new_height = m.Height();
        // The stroke as the model stored it, last in its list, not the buffer-coordinate one.
        edit->added.push_back(m.Strokes().back());
        editor.DrawingEdited(buffer->get_iter_at_offset(back), edit);
        return;
      }
    }

    // Only blanks up to a drawing after it: the drawing moves to the
    // stroke's place, growing left or up to take it.
    int stop = start;
    int ahead = pen_rules::SearchForward(kindAt, start, buffer->get_char_count(), stop);
    if (CBoundDrawing* d = ahead >= 0 ? DrawingAt(buffer->get_iter_at_offset(ahead)) : nullptr) {
      Gdk::Rectangle r;
      view.get_iter_location(i, r);
      int ox, oy;
      OriginOf(*d, ox, oy);
      CDrawingModel& m = d->Model();
      int w = m.Width(), h = m.Height();
      // How far the text position lies from the drawing's origin; negative means the drawing grows
      // left or up. For example, text at y 100 and a drawing at y 130 give dy = -30.
      int dx = r.get_x() - ox, dy = r.get_y() - oy;
      // A copy taken before the resize, kept in the edit only when the origin moved.
      std::vector<CStroke> before = m.Strokes();
      // LiesFrom is tested first, so a drawing that won't take the stroke is never resized.
      if (pen_rules::LiesFrom(stroke, float(r.get_x()), float(r.get_y())) && m.Resize(w, h, dx, dy)) {
        m.AddStroke(stroke, false, float(-r.get_x()), float(-r.get_y()));
        auto edit = std::make_shared<SDrawingEdit>();
        edit->old_width = w;
        edit->old_height = h;
        edit->new_width = m.Width();
        edit->new_height = m.Height();
        edit->shift_x = float(-dx);
        edit->shift_y = float(-dy);
        if (dx != 0 || dy != 0) edit->before = std::move(before);
        edit->added.push_back(m.Strokes().back());
        // The anchor is held across the erase, which invalidates iterators and moves the drawing's
        // offset; the drawing is found again from it.
        Glib::RefPtr<Gtk::TextChildAnchor> anchor = buffer->get_iter_at_offset(ahead).get_child_anchor();
        // The blanks between the stroke's position and the drawing go, which brings the drawing to
        // that position.
        buffer->erase(i, buffer->get_iter_at_offset(ahead));
        editor.DrawingEdited(buffer->get_iter_at_child_anchor(anchor), edit);
        return;
      }
    }

    // A new drawing at the text position under the stroke's top-left
    // corner, unless that would split markdown (pen_rules::PlaceNewDrawing).
    Gtk::TextIter lineStart = i, lineEnd = i;
    lineStart.set_line_offset(0);
    if (!lineEnd.ends_line()) lineEnd.forward_to_line_end();
    Gdk::Rectangle r, e;
    view.get_iter_location(i, r);
    view.get_iter_location(lineEnd, e);
    pen_rules::SAnchorSite site;
    site.line_has_markup = editor.HoldsMarkup(lineStart, lineEnd);
    // The stroke starts at or below the top of the line end and at or right of it.
    site.right_of_line_end = y0 >= float(e.get_y()) && x0 >= float(e.get_x());
    site.left_of_position = x0 < float(r.get_x());
    switch (pen_rules::PlaceNewDrawing(site)) {
      case pen_rules::EAnchor::AT_POSITION:
        break;
      case pen_rules::EAnchor::NEWLINE_BEFORE:
        // The text after the position moves to the next line, so the iterator and its rectangle
        // are read again.
        buffer->insert(i, "\n");
        i = at();
        view.get_iter_location(i, r);
        break;
      case pen_rules::EAnchor::LINE_START_NEWLINE_AFTER: {
        // An empty line in the line's place, and the drawing on it: the
        // drawing's origin is where that line begins, free of the
        // construct's margins and spacing.
        const int offset = lineStart.get_offset();
        // The newline goes in before the line, so the saved offset now names the start of the new
        // empty line.
        buffer->insert(lineStart, "\n");
        i = buffer->get_iter_at_offset(offset);
        view.get_iter_location(i, r);
        break;
      }
      case pen_rules::EAnchor::LINE_END:
        i = lineEnd;
        r = e;
        break;
    }
    auto drawing = std::make_shared<CDrawingModel>();
    // Shifted so the new drawing's origin is r's corner.
    drawing->AddStroke(stroke, true, float(-r.get_x()), float(-r.get_y()));
    editor.InsertDrawing(i, std::move(drawing));
  });
  // Emptied whichever branch ran, ready for the next stroke.
  stroke.Reset();
  editor.Changed();
}

void CPenInput::SelectRegion(float x0, float x1, float y0, float y1) {
  Gtk::TextView& view = editor.View();
  Gtk::TextIter a = IterAtPosition(view, int(x0), int(y0)), b = IterAtPosition(view, int(x1), int(y1));
  std::vector<CBoundDrawing*> picked;
  selected.clear();
  // The end test comes after the body so b itself is visited; is_end stops the walk if b lies
  // before a.
  for (Gtk::TextIter i = a;; i.forward_char()) {
    if (CBoundDrawing* d = DrawingAt(i)) {
      int ox, oy;
      OriginOf(*d, ox, oy);
      const float sx0 = x0 - float(ox), sx1 = x1 - float(ox), sy0 = y0 - float(oy), sy1 = y1 - float(oy);
      std::printf("drawing %p: select %.2f,%.2f -- %.2f,%.2f\n", static_cast<void*>(d), sx0, sy0, sx1, sy1);
      d->Model().Select(sx0, sx1, sy0, sy1);
      picked.push_back(d);
      // Only drawings left with selected strokes are remembered.
      if (d->Model().HasSelection()) selected.push_back(i.get_child_anchor());
    }
    if (i == b || i.is_end()) break;
  }
  // Every drawing not met loses its selection, so each box replaces the last selection.
  for (CBoundDrawing* d : Drawings()) {
    if (std::find(picked.begin(), picked.end(), d) != picked.end()) continue;
    std::printf("unsel %p\n", static_cast<void*>(d));
    d->Model().Unselect();
  }
  std::fflush(stdout);
}

std::vector<CBoundDrawing*> CPenInput::Drawings() {
  std::vector<CBoundDrawing*> drawings;
  for (Gtk::Widget* child : editor.View().get_children())
    if (CBoundDrawing* d = IsBoundDrawing(child)) drawings.push_back(d);
  return drawings;
}

void CPenInput::EraseUnder(float x, float y) {
  if (!editor.Editable()) return;
  Gtk::TextIter i = IterAtPosition(editor.View(), int(x), int(y));
  CBoundDrawing* d = DrawingAt(i);
  if (!d) return;
  int ox, oy;
  OriginOf(*d, ox, oy);
  // operator[] makes an empty entry on a drawing's first touch in this gesture; the size is
  // recorded once, and later erases add to the same edit.
  std::shared_ptr<SDrawingEdit>& edit = erased[i.get_child_anchor()];
  if (!edit) {
    edit = std::make_shared<SDrawingEdit>();
    edit->old_width = edit->new_width = d->Model().Width();
    edit->old_height = edit->new_height = d->Model().Height();
  }
  // The model changes at once, in drawing coordinates with the pen's width; the removed strokes
  // pile up for FinishErasing.
  d->Model().EraseAt(x - float(ox), y - float(oy), state.stroke_width, &edit->removed);
  editor.Changed();
}

void CPenInput::FinishErasing() {
  auto gesture = std::move(erased);
  // A moved-from map is valid but unspecified, so it is cleared for the next gesture.
  erased.clear();
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  editor.PenEdit([&]() {
    // Drawings the gesture removed nothing from, or whose anchor has since been deleted, record no
    // edit.
    for (auto& [anchor, edit] : gesture)
      if (!edit->removed.empty() && !anchor->get_deleted())
        editor.DrawingEdited(buffer->get_iter_at_child_anchor(anchor), edit);
  });
}

bool CPenInput::HasSelection() {
  // True as soon as one remembered drawing still in the buffer has selected strokes; deleted
  // anchors are passed over.
  for (const auto& anchor : selected) {
    if (anchor->get_deleted()) continue;
    CBoundDrawing* d = DrawingAt(editor.View().get_buffer()->get_iter_at_child_anchor(anchor));
    if (d && d->Model().HasSelection()) return true;
  }
  return false;
}

bool CPenInput::DeleteSelection() {
  if (!HasSelection() || !editor.Editable()) return false;
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  auto anchors = std::move(selected);
  selected.clear();
  editor.PenEdit([&]() {
    for (const auto& anchor : anchors) {
      if (anchor->get_deleted()) continue;
      Gtk::TextIter at = buffer->get_iter_at_child_anchor(anchor);
      CBoundDrawing* d = DrawingAt(at);
      if (!d) continue;
      auto edit = std::make_shared<SDrawingEdit>();
      edit->old_width = edit->new_width = d->Model().Width();
      edit->old_height = edit->new_height = d->Model().Height();
      // The removed strokes are recorded in the edit; a drawing with nothing removed records none.
      edit->removed = d->Model().RemoveSelected();
      if (!edit->removed.empty()) editor.DrawingEdited(at, edit);
    }
  });
  editor.Overlay().queue_draw();
  editor.Changed();
  return true;
}

bool CPenInput::ClearSelection() {
  if (selected.empty()) return false;
  // Reports whether strokes were selected, not merely whether anchors were remembered.
  bool any = HasSelection();
  Glib::RefPtr<Gtk::TextBuffer> buffer = editor.View().get_buffer();
  for (const auto& anchor : selected)
    if (!anchor->get_deleted())
      if (CBoundDrawing* d = DrawingAt(buffer->get_iter_at_child_anchor(anchor))) d->Model().Unselect();
  selected.clear();
  // The bounds and handles go with it.
  editor.Overlay().queue_draw();
  return any;
}
