#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>

#include "ink/drawing_model.h"

// Shows one drawing model inside the note at one child anchor. The
// strokes are painted once into a cached image of the window's kind and
// scale, which the widget shows; pointer events pass through to the
// editor, which changes the model.
class CBoundDrawing : public Gtk::DrawingArea {
public:
  // The window is used only to create surfaces that suit it; without one
  // the cache is a plain image surface. The drawing starts empty.
  explicit CBoundDrawing(Glib::RefPtr<Gdk::Window> window);
  // Shows a model that exists already.
  CBoundDrawing(Glib::RefPtr<Gdk::Window> window, std::shared_ptr<CDrawingModel> model);
  ~CBoundDrawing() override;

  CDrawingModel& Model() { return *model; }
  const std::shared_ptr<CDrawingModel>& SharedModel() const { return model; }

  // The cached picture, made on first use, and again when the view's
  // background turned between light and dark.
  Cairo::RefPtr<Cairo::Surface> Cache();
  // The window's scale changed: the picture is painted again for it.
  void ScaleChanged();

  Glib::RefPtr<Gdk::Window> target_window;
  // Absent while stale: loading and undo repaint on the next draw.
  Cairo::RefPtr<Cairo::Surface> cache;
  Cairo::RefPtr<Cairo::Context> cache_context;

protected:
  void destroy_notify_() override;
  void on_realize() override;
  void on_unrealize() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
  void Show(std::shared_ptr<CDrawingModel> shown);
  void OnModelChange(const SDrawingChange& change);
  Cairo::RefPtr<Cairo::Surface> NewSurface(int w, int h);
  void DropCache();
  void PaintAll();

  std::shared_ptr<CDrawingModel> model;
  int observer = 0;
  // The picture was made before the drawing had a window to suit.
  bool cache_without_window = false;
  // The picture shows the ink as on a dark background.
  bool cache_on_dark = false;
};

// The drawing itself when the widget is one, else null.
CBoundDrawing* IsBoundDrawing(Gtk::Widget* widget);
