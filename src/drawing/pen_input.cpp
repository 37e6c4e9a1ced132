#include "drawing/line_gaps.h"
#include "drawing/pen_input.h"

#include <glib.h>

#include "drawing/bound_drawing.h"
#include "drawing/ink_shade.h"
#include "ink/pen_rules.h"

// Last: X11's headers define macros that clash with the bindings'.
#include <gdk/gdkx.h>

CPenInput::CPenInput(IPenEditor& penEditor, SPenState& penState) : editor(penEditor), state(penState) {}

CPenInput::~CPenInput() {
  if (uncompressed) g_object_unref(uncompressed);
}

void CPenInput::BufferOrigin(int& ox, int& oy) {
  editor.View().window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
}

void CPenInput::OnViewAllocate(int width, int height) { NewOverlay(width, height, true); }

void CPenInput::OnScaleChanged() {
  Gtk::TextView& view = editor.View();
  NewOverlay(view.get_allocated_width(), view.get_allocated_height(), false);
  // A stroke under way is painted again at the new scale.
  const size_t n = state.active_stroke.xcoords.size();
  if (state.pen_operation == 1 && overlay_context && n > 1) {
    int ox, oy;
    BufferOrigin(ox, oy);
    state.active_stroke.Render(overlay_context->cobj(), 1, float(ox), float(oy), InkOnDark(&view));
  }
  editor.Overlay().queue_draw();
}

void CPenInput::NewOverlay(int width, int height, bool keep) {
  Glib::RefPtr<Gdk::Window> window = editor.Overlay().get_window();
  if (!window) return;
  // Every pointer event goes through to the view below.
  window->set_pass_through(true);
  width = std::max(width, 1);
  height = std::max(height, 1);
  auto surface = window->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, width, height);
  auto context = Cairo::Context::create(surface);
  if (overlay_surface && keep) {
    context->save();
    context->set_source(overlay_surface, 0, 0);
    context->rectangle(0, 0, width, height);
    context->set_operator(Cairo::OPERATOR_SOURCE);
    context->fill();
    context->restore();
  }
  overlay_surface = surface;
  overlay_context = context;
}

void CPenInput::EventCompression(bool on) {
  if (!uncompressed) return;
  gdk_window_set_event_compression(uncompressed, on);
  if (!on) return;
  g_object_unref(uncompressed);
  uncompressed = nullptr;
}

bool CPenInput::OnOverlayDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!overlay_surface) return true;
  cr->set_source(overlay_surface, 0, 0);
  cr->paint();
  if (state.pen_operation == 3) {
    int ox, oy;
    BufferOrigin(ox, oy);
    cr->save();
    cr->set_line_width(2.0);
    cr->set_source_rgba(0.627, 0.659, 0.75, 1.0);
    cr->rectangle(state.box_start[0] - ox, state.box_start[1] - oy, state.box_end[0] - state.box_start[0],
                  state.box_end[1] - state.box_start[1]);
    cr->set_dash(std::vector<double>{2.0, 2.0}, 0);
    cr->stroke();
    cr->restore();
  } else if (state.pen_operation == 0 || state.pen_operation == 4) {
    int ox, oy;
    BufferOrigin(ox, oy);
    PaintSelectionBounds(cr, ox, oy);
  }
  return true;
}

bool CPenInput::OnPress(const SPenEvent& event, GdkWindow* window) {
  if (state.pen_operation != 0) {
    // A second button (a pen's barrel button) or device while a gesture
    // is under way, or the repeat of a double click, must not restart it.
    if (event.repeated || event.button != pressed_button || event.device != pressed_device) return true;
    // The gesture's own button again: its release never came.
    FinishGesture(last_x, last_y);
  }
  int mode = state.device_modes.Enter(event);
  if (mode != 3) ClearSelection();
  // Ink and the eraser would change a note that may not change.
  if ((mode == 1 || mode == 2) && !editor.Editable()) return true;
  int ox, oy;
  BufferOrigin(ox, oy);
  double bx = event.x + ox, by = event.y + oy;
  Gtk::TextView& view = editor.View();
  switch (mode) {
    case 0: {
      // Links open with the primary button; the others keep the view's
      // own meaning (the context menu).
      // A finger in text mode scrolls (the scrolled window sees it first)
      // and opens links, but never selects text or moves the cursor.
      const bool finger = event.source == EPenSource::TOUCHSCREEN;
      if (event.control || event.button != 1 || event.repeated) return finger;
      Gtk::TextIter at = IterAtLocation(view, int(bx), int(by));
      if (!editor.IsLink(at)) return finger;
      editor.ActivateLink(editor.LinkAt(int(bx), int(by)));
      return true;
    }
    case 1: {
      if (event.repeated) return true;
      state.active_stroke.Reset();
      state.active_stroke.Append(float(bx), float(by),
                                 pen_rules::PressureWidth(state.pressure_curve, state.stroke_width, event.pressure));
      state.pen_operation = 1;
      break;
    }
    case 2:
      if (event.repeated) return true;
      state.pen_operation = 2;
      break;
    case 3:
      if (event.repeated) return true;
      // On the selection's bounds or a handle: the drag moves or resizes
      // the selected strokes; elsewhere a new box.
      if (editor.Editable() && StartSelectionDrag(bx, by)) {
        state.pen_operation = 4;
        break;
      }
      state.box_start[0] = state.box_end[0] = bx;
      state.box_start[1] = state.box_end[1] = by;
      state.pen_operation = 3;
      break;
    default:
      return false;
  }
  pressed_button = event.button;
  pressed_device = event.device;
  last_x = bx;
  last_y = by;
  // Every pointer position arrives until the gesture ends: merged motion
  // events would cut the corners off a fast stroke.
  if (window && window != uncompressed) {
    EventCompression(true);
    uncompressed = GDK_WINDOW(g_object_ref(window));
  }
  EventCompression(false);
  view.grab_focus();
  return true;
}

bool CPenInput::OnMotion(const SPenEvent& event, GdkWindow*) {
  int ox, oy;
  BufferOrigin(ox, oy);
  double bx = event.x + ox, by = event.y + oy;
  if (state.pen_operation != 0) {
    // Another device moving meanwhile (a mouse nudged while the pen
    // writes) is no part of the gesture.
    if (event.device != pressed_device) return false;
    // Only while the button that began the gesture is down: a pen that
    // hovers after a lost release writes nothing.
    if (!pen_rules::GestureGoesOn(pressed_button, event.buttons)) {
      FinishGesture(last_x, last_y);
      return false;
    }
    last_x = bx;
    last_y = by;
  }
  switch (state.pen_operation) {
    case 0: {
      if (state.device_modes.ModeOf(event.device) == 3) {
        const char* cursor = selection_rules::CursorFor(GripUnder(bx, by));
        if (*cursor) {
          editor.ShowCursor(cursor);
          grip_hover = true;
        } else if (grip_hover) {
          state.cursor_refresh = true;
          grip_hover = false;
        }
        break;
      }
      // Only where a click would open the link.
      if (!event.control && state.device_modes.ModeOf(event.device) == 0) {
        Gtk::TextIter at = IterAtLocation(editor.View(), int(bx), int(by));
        if (editor.IsLink(at)) {
          editor.ShowLinkCursor();
          state.link_hover = true;
          break;
        }
      }
      if (state.link_hover) {
        state.cursor_refresh = true;
        state.link_hover = false;
      }
      break;
    }
    case 1: {
      pen_rules::SMotionStep step =
          pen_rules::DecideMotion(state.active_stroke, bx, by, state.stroke_width, event.pressure, state.pressure_curve);
      if (step.drop) break;
      state.active_stroke.Append(float(bx), float(by), step.width);
      if (overlay_context)
        state.active_stroke.Render(overlay_context->cobj(), unsigned(state.active_stroke.xcoords.size() - 1), float(ox),
                                   float(oy), InkOnDark(&editor.View()));
      pen_rules::SRect r = pen_rules::SegmentRepaint(event.x, event.y, step.dist, step.width);
      editor.Overlay().queue_draw_area(r.x, r.y, r.width, r.height);
      // On X11 the ink goes on screen now rather than at the next frame, up
      // to a refresh later; the frame then paints the same pixels from the
      // surface. Elsewhere the window's buffer belongs to the compositor
      // between frames.
      Glib::RefPtr<Gdk::Window> w = editor.Overlay().get_window();
      if (w && GDK_IS_X11_WINDOW(w->gobj())) {
        Cairo::RefPtr<Cairo::Context> direct(new Cairo::Context(gdk_cairo_create(w->gobj()), true));
        state.active_stroke.Render(direct->cobj(), unsigned(state.active_stroke.xcoords.size() - 1), float(ox), float(oy),
                                   InkOnDark(&editor.View()));
      }
      break;
    }
    case 2:
      EraseUnder(float(bx), float(by));
      break;
    case 3: {
      double x0 = std::min({bx, state.box_end[0], state.box_start[0]}) - 2 - ox;
      double y0 = std::min({by, state.box_end[1], state.box_start[1]}) - 2 - oy;
      double x1 = std::max({bx, state.box_end[0], state.box_start[0]}) + 2 - ox;
      double y1 = std::max({by, state.box_end[1], state.box_start[1]}) + 2 - oy;
      editor.Overlay().queue_draw_area(int(x0), int(y0), int(x1) - int(x0), int(y1) - int(y0));
      state.box_end[0] = bx;
      state.box_end[1] = by;
      break;
    }
    case 4:
      DragSelection(bx, by);
      break;
    default:
      break;
  }
  return false;
}

bool CPenInput::OnRelease(const SPenEvent& event, GdkWindow* window) {
  if (window) gdk_window_set_event_compression(window, true);
  if (state.pen_operation == 0) return false;
  // Another button let go, or another device's, while the gesture's own
  // is held.
  if (event.button != pressed_button || event.device != pressed_device) return true;
  int ox, oy;
  BufferOrigin(ox, oy);
  FinishGesture(event.x + ox, event.y + oy);
  return true;
}

void CPenInput::OnGrabBroken() {
  if (state.pen_operation != 0) FinishGesture(last_x, last_y);
}

void CPenInput::FinishGesture(double bx, double by) {
  EventCompression(true);
  const int op = state.pen_operation;
  // Ended before anything below runs: a commit that edits the text may
  // run the main loop, and no event may continue this gesture.
  state.pen_operation = 0;
  if (op == 3) {
    pen_rules::SBox box = pen_rules::NormalizeBox(state.box_start[0], state.box_start[1], bx, by);
    SelectRegion(float(box.left), float(box.right), float(box.top), float(box.bottom));
    editor.View().queue_draw();
    editor.Overlay().queue_draw();
  } else if (op == 1) {
    state.active_stroke.Simplify();
    CommitStroke();
  } else if (op == 2) {
    FinishErasing();
  } else if (op == 4) {
    FinishSelectionDrag(bx, by);
  }
}
