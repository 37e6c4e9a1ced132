// The view's side of pen input: it forwards pointer events to the pen
// code and gives it what it needs of the editor.
#include <gtksourceview/gtksource.h>

#include "document/note_document.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_editor.h"
#include "drawing/pen_input.h"
#include "drawing/line_gaps.h"
#include "editor/notebook.h"
#include "document/undo_manager.h"
#include "ink/drawing_model.h"
#include "ink/drawing_edit.h"
#include "editor/widget_placement.h"

namespace {

// Context classes that the markdown languages put on markup and on the
// constructs a drawing must not cut apart (sourceview/markdown.lang).
const char* const kMarkupClasses[] = {"invisible", "prox",  "markup", "extra-space", "blockquote-text",
                                      "hline",     "mono",  "cbstart", "cbend",      "cbtag",
                                      "link",      "url",   "checkbox", "image",     "comment"};

}  // namespace

class CNotebookPenEditor : public IPenEditor {
public:
  explicit CNotebookPenEditor(CNotebook& view) : notebook(view) {}

  Gtk::TextView& View() override { return notebook; }
  Gtk::DrawingArea& Overlay() override { return notebook.overlay; }
  bool Editable() override { return notebook.get_editable(); }
  bool IsLink(const Gtk::TextIter& at) override { return notebook.source_buffer->iter_has_context_class(at, "link"); }
  Glib::ustring LinkAt(int x, int y) override { return notebook.LinkAt(x, y); }
  void ActivateLink(const Glib::ustring& target) override { notebook.link_activated.emit(target); }
  void ShowLinkCursor() override { notebook.SetTextCursor(notebook.pointer_cursor); }
  void ShowCursor(const char* name) override {
    notebook.SetTextCursor(Gdk::Cursor::create(notebook.get_display(), name));
  }
  bool HoldsMarkup(const Gtk::TextIter& start, const Gtk::TextIter& end) override {
    auto buffer = notebook.source_buffer;
    // The line under the pen may not be highlighted yet in a long note.
    buffer->ensure_highlight(start, end);
    Gtk::TextIter hidden = start;
    if (start.has_tag(notebook.hidden_tag) || (hidden.forward_to_tag_toggle(notebook.hidden_tag) && hidden < end))
      return true;
    for (const char* name : kMarkupClasses) {
      Gtk::TextIter at = start;
      if (buffer->iter_has_context_class(at, name) ||
          (buffer->iter_forward_to_context_class_toggle(at, name) && at < end))
        return true;
    }
    return false;
  }
  void Changed() override { notebook.Document().NoteChange(g_get_monotonic_time()); }
  void PenEdit(const std::function<void()>& edit) override {
    notebook.source_buffer->begin_user_action();
    notebook.pen_editing = true;
    notebook.Document().Undo().RecordingObjects(edit);
    notebook.pen_editing = false;
    notebook.source_buffer->end_user_action();
  }
  void InsertDrawing(Gtk::TextIter& at, std::shared_ptr<CDrawingModel> drawing) override {
    notebook.Document().InsertDrawing(notebook.source_buffer->Gtk::TextBuffer::gobj(), at.gobj(), std::move(drawing));
  }
  void DrawingEdited(const Gtk::TextIter& anchor, std::shared_ptr<SDrawingEdit> edit) override {
    notebook.Document().DrawingEdited(anchor.get_offset(), std::move(edit));
  }

private:
  CNotebook& notebook;
};

namespace {

// Moves an event's coordinates from its own window to the view's widget
// window, where pen input works.
SPenEvent InWidgetWindow(Gtk::TextView& view, GdkEvent* event) {
  SPenEvent pen = PenEventFrom(event);
  GdkWindow* widget = view.get_window(Gtk::TEXT_WINDOW_WIDGET) ? view.get_window(Gtk::TEXT_WINDOW_WIDGET)->gobj()
                                                                 : nullptr;
  for (GdkWindow* w = event->any.window; w && w != widget; w = gdk_window_get_parent(w))
    gdk_window_coords_to_parent(w, pen.x, pen.y, &pen.x, &pen.y);
  return pen;
}

// Moves a pointer event in the text window off the gaps below paragraphs,
// where the toolkit's own position lookup would abort.
void KeepOffLineGaps(Gtk::TextView& view, GdkEvent* event) {
  Glib::RefPtr<Gdk::Window> text = view.get_window(Gtk::TEXT_WINDOW_TEXT);
  double x, y;
  if (!text || event->any.window != text->gobj() || !gdk_event_get_coords(event, &x, &y)) return;
  int bx, by;
  view.window_to_buffer_coords(Gtk::TEXT_WINDOW_TEXT, int(x), int(y), bx, by);
  int safe = OffLineGaps(view, by);
  if (safe == by) return;
  double dy = safe - by;
  if (event->type == GDK_MOTION_NOTIFY) {
    event->motion.y += dy;
  } else {
    event->button.y += dy;
  }
}

}  // namespace

void CNotebook::ConnectPen() {
  pen_editor = std::make_unique<CNotebookPenEditor>(*this);
  pen_input = std::make_unique<CPenInput>(*pen_editor, PenState());
  signal_key_press_event().connect(sigc::mem_fun(*this, &CNotebook::OnPenKey), false);
  overlay.signal_realize().connect([this]() {
    if (auto window = overlay.get_window()) window->set_pass_through(true);
  });
  signal_grab_broken_event().connect(sigc::mem_fun(*this, &CNotebook::OnGrabBroken), false);
  property_scale_factor().signal_changed().connect(sigc::mem_fun(*this, &CNotebook::OnScaleChanged));
}

bool CNotebook::OnGrabBroken(GdkEventGrabBroken*) {
  pen_input->OnGrabBroken();
  return false;
}

// Moved to a screen of another scale: every surface made for the old one
// is made again, so ink stays sharp.
void CNotebook::OnScaleChanged() {
  pen_input->OnScaleChanged();
  for (Gtk::Widget* child : get_children())
    if (CBoundDrawing* drawing = IsBoundDrawing(child)) drawing->ScaleChanged();
}

void CNotebook::OnSizeAllocate(Gtk::Allocation& allocation) {
  int width = allocation.get_width(), height = allocation.get_height();
  overlay.set_size_request(width, height);
  widgets->OnWidthChanged(width);
  pen_input->OnViewAllocate(width, height);
}

bool CNotebook::OnOverlayDraw(const Cairo::RefPtr<Cairo::Context>& cr) { return pen_input->OnOverlayDraw(cr); }

// Pen input sees the event where the pointer is: ink goes exactly under
// the pen. Only what goes on to the view's own handling is moved off the
// line gaps.
bool CNotebook::OnButtonPress(GdkEventButton* event) {
  last_key = 0;
  GdkEvent* any = reinterpret_cast<GdkEvent*>(event);
  if (pen_input->OnPress(InWidgetWindow(*this, any), event->window)) return true;
  KeepOffLineGaps(*this, any);
  return false;
}

bool CNotebook::OnButtonRelease(GdkEventButton* event) {
  GdkEvent* any = reinterpret_cast<GdkEvent*>(event);
  if (pen_input->OnRelease(InWidgetWindow(*this, any), event->window)) return true;
  KeepOffLineGaps(*this, any);
  return false;
}

bool CNotebook::OnMotion(GdkEventMotion* event) {
  GdkEvent* any = reinterpret_cast<GdkEvent*>(event);
  if (pen_input->OnMotion(InWidgetWindow(*this, any), event->window)) return true;
  KeepOffLineGaps(*this, any);
  return false;
}

bool CNotebook::OnPenKey(GdkEventKey* event) {
  // Keys act on highlighted strokes only while some are highlighted.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  switch (event->keyval) {
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
    case GDK_KEY_BackSpace:
      return pen_input->DeleteSelection();
    case GDK_KEY_Escape:
      return pen_input->ClearSelection();
    default:
      return false;
  }
}

bool CNotebook::on_event(GdkEvent*) {
  // Every event goes on to the handlers, while the layout is rebuilt too:
  // a stroke, its release or a grab-broken swallowed there is ink lost or
  // a gesture that never ends. The text view's own part is skipped: it
  // only offers events to text tags, none of which listen, and its
  // pointer lookup aborts in the gaps below paragraphs.
  return false;
}
