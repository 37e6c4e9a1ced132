#include "drawing/bound_drawing.h"

#include <glib/gi18n.h>
#include <gtkmm/container.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drawing/drawing_accessible.h"
#include "drawing/ink_shade.h"
#include "ink/drawing_payload.h"

namespace {

const char kTypeName[] = "gtkmm__CustomObject_CBoundDrawing";
const char kDamagedHint[] =
    N_("This drawing could not be read completely. It is kept as stored until you draw in it or erase from it.");

}  // namespace

CBoundDrawing::CBoundDrawing(Glib::RefPtr<Gdk::Window> window)
    : Glib::ObjectBase("CBoundDrawing"), target_window(std::move(window)) {
  // Painted into the text's own window: a window for each of a note's
  // drawings would make every repaint of the view walk all of them.
  set_has_window(false);
  ExposeDrawingsAsImages(GTK_WIDGET(gobj()));
  Show(std::make_shared<CDrawingModel>());
}

CBoundDrawing::CBoundDrawing(Glib::RefPtr<Gdk::Window> window, std::shared_ptr<CDrawingModel> shown)
    : CBoundDrawing(std::move(window)) {
  if (!shown) return;
  Show(std::move(shown));
  set_size_request(model->Width(), model->Height());
  // A payload not decoded yet tells of its damage when it is decoded.
  if (model->IsDecoded() && model->IsDamaged()) set_tooltip_text(_(kDamagedHint));
}

CBoundDrawing::~CBoundDrawing() {
  if (model) model->Forget(observer);
}

CBoundDrawing* IsBoundDrawing(Gtk::Widget* widget) {
  if (!widget || std::strcmp(G_OBJECT_TYPE_NAME(widget->gobj()), kTypeName) != 0) return nullptr;
  return static_cast<CBoundDrawing*>(widget);
}

void CBoundDrawing::Show(std::shared_ptr<CDrawingModel> shown) {
  if (model) model->Forget(observer);
  model = std::move(shown);
  observer = model->Observe([this](const SDrawingChange& change) { OnModelChange(change); });
  DropCache();
}

void CBoundDrawing::OnModelChange(const SDrawingChange& change) {
  switch (change.kind) {
    case SDrawingChange::RESIZED:
      if (cache && change.content) {
        // The old picture moves with the origin.
        Cairo::RefPtr<Cairo::Surface> surface = NewSurface(model->Width(), model->Height());
        Cairo::RefPtr<Cairo::Context> context = Cairo::Context::create(surface);
        context->save();
        context->set_source(cache, -change.dx, -change.dy);
        context->rectangle(-change.dx, -change.dy, change.old_width, change.old_height);
        context->set_operator(Cairo::OPERATOR_SOURCE);
        context->fill();
        context->restore();
        cache = surface;
        cache_context = context;
      }
      set_size_request(model->Width(), model->Height());
      break;
    case SDrawingChange::STROKE_ADDED:
      // Only the new stroke is painted; a stale cache paints everything later.
      if (cache) model->Strokes()[size_t(change.stroke)].Render(cache_context->cobj(), 1, 0, 0, cache_on_dark);
      break;
    case SDrawingChange::STROKES:
    case SDrawingChange::SELECTION:
      if (change.has_area) {
        // Only the part that changed: a large drawing repaints quickly.
        if (cache) model->RenderArea(cache_context->cobj(), change.area, cache_on_dark);
        const int x0 = int(std::floor(change.area[0])), y0 = int(std::floor(change.area[1]));
        queue_draw_area(x0, y0, int(std::ceil(change.area[2])) - x0, int(std::ceil(change.area[3])) - y0);
        break;
      }
      if (cache) PaintAll();
      queue_draw();
      break;
    case SDrawingChange::REPLACED:
      // Repainted whole at the next draw, at the size it has now.
      DropCache();
      set_size_request(model->Width(), model->Height());
      queue_draw();
      break;
    case SDrawingChange::LOADED:
      DropCache();
      if (change.damaged) set_tooltip_text(_(kDamagedHint));
      set_size_request(model->Width(), model->Height());
      break;
  }
  if (change.content) DrawingStrokesChanged(GTK_WIDGET(gobj()));
  if (change.repaired) {
    set_has_tooltip(false);
    queue_draw();
  }
}

Cairo::RefPtr<Cairo::Surface> CBoundDrawing::NewSurface(int w, int h) {
  // Cairo cannot make surfaces outside these sides.
  w = std::max(1, std::min(w, kMaxDrawingSide));
  h = std::max(1, std::min(h, kMaxDrawingSide));
  // Shown, the drawing paints into its parent's window (it has none of its
  // own): a surface of that window's kind and scale. A drawing made before
  // the view had windows gets one once it is realized.
  Glib::RefPtr<Gdk::Window> window = get_realized() ? get_window() : Glib::RefPtr<Gdk::Window>();
  if (!window) window = target_window;
  cache_without_window = !window;
  if (window) return window->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, w, h);
  return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
}

void CBoundDrawing::DropCache() {
  cache.clear();
  cache_context.clear();
}

void CBoundDrawing::PaintAll() {
  cache_on_dark = InkOnDark(get_parent());
  model->Render(cache_context->cobj(), 1.0, cache_on_dark);
}

void CBoundDrawing::ScaleChanged() {
  // Painted afresh on a surface of the new scale at the next draw.
  DropCache();
  queue_draw();
}

Cairo::RefPtr<Cairo::Surface> CBoundDrawing::Cache() {
  model->EnsureLoaded();
  // The view switched between light and dark since the picture was made.
  if (cache && cache_on_dark != InkOnDark(get_parent())) DropCache();
  if (!cache) {
    cache = NewSurface(model->Width(), model->Height());
    cache_context = Cairo::Context::create(cache);
    PaintAll();
  }
  return cache;
}

bool CBoundDrawing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source(Cache(), 0, 0);
  const int width = model->Width(), height = model->Height();
  cr->rectangle(0, 0, width, height);
  cr->fill();
  if (model->IsDamaged()) {
    cr->set_source_rgba(0.8, 0.1, 0.1, 0.9);
    cr->set_line_width(1.0);
    cr->set_dash(std::vector<double>{4.0, 3.0}, 0);
    cr->rectangle(0.5, 0.5, width - 1, height - 1);
    cr->stroke();
  }
  return true;
}

bool CBoundDrawing::on_button_press_event(GdkEventButton*) { return false; }
bool CBoundDrawing::on_button_release_event(GdkEventButton*) { return false; }
bool CBoundDrawing::on_motion_notify_event(GdkEventMotion*) { return false; }

void CBoundDrawing::on_realize() {
  Gtk::DrawingArea::on_realize();
  // A picture made before, without the window, suits no screen but the
  // plainest: it is painted again on a surface of the window's kind.
  if (cache && cache_without_window) ScaleChanged();
}

void CBoundDrawing::on_unrealize() {
  printf("unrealize event on %08lX\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  Gtk::DrawingArea::on_unrealize();
}

void CBoundDrawing::destroy_notify_() {
  printf("destroy event on %08lX\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  // The strokes go with the widget, unless another owner holds its model.
  Show(std::make_shared<CDrawingModel>());
  Gtk::DrawingArea::destroy_notify_();
}
