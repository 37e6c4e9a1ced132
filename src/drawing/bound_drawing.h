#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ink/point_grid.h"
#include "ink/segment_index.h"
#include "ink/stroke.h"

struct SDrawingEdit;

// A set of strokes shown inside the note at one child anchor. The strokes
// are painted once into a cached image which the widget shows; pointer
// events pass through to the editor, which calls the operations below.
class CBoundDrawing : public Gtk::DrawingArea {
public:
  // The window is used only to create surfaces that suit it; without one
  // the cache is a plain image surface.
  explicit CBoundDrawing(Glib::RefPtr<Gdk::Window> window);

  bool Resize(int w, int h, int dx, int dy);
  void RebuildCells();
  bool AddStroke(CStroke& stroke, bool force, float dx, float dy);
  // Removes every stroke whose ink a disc of radius r at (x, y) touches.
  // Strokes removed go to `removed` with the index each had, in order.
  void EraseAt(float x, float y, float r, std::vector<std::pair<int, CStroke>>* removed = nullptr);
  // Removes every stroke with a selected point, as EraseAt reports them.
  std::vector<std::pair<int, CStroke>> RemoveSelected();
  // Takes a pen gesture's change back, or makes it again.
  void Apply(const SDrawingEdit& edit, bool undo);
  void Redraw();
  void Select(float x0, float x1, float y0, float y1);
  void Unselect();

  // "![](ql:...)" storage link. Returned unchanged as it was loaded (or
  // last written) until the strokes or the size change.
  const std::string& Serialize() { return *SharedLink(); }
  // The same link, to keep without copying it: it stays as it is when the
  // drawing changes later.
  std::shared_ptr<const std::string> SharedLink();
  // Loads a payload. A payload that cannot be read completely keeps the
  // strokes read so far, shows a dashed red frame and is written back
  // unchanged by Serialize until the user draws in or erases from it.
  void Deserialize(const std::string& payload);
  std::string RenderPngLink();

  bool IsDamaged() {
    EnsureLoaded();
    return damaged;
  }
  // The strokes, decoded from the loaded payload on first use.
  const std::vector<CStroke>& Strokes() {
    EnsureLoaded();
    return strokes;
  }
  // The cell index and cached picture, made on first use.
  const CSegmentIndex& Cells();
  Cairo::RefPtr<Cairo::Surface> Cache();
  // The window's scale changed: the picture is painted again for it.
  void ScaleChanged();

  int width = 1;
  int height = 1;
  bool has_selection = false;
  Glib::RefPtr<Gdk::Window> target_window;
  // Absent while stale: loading and erasing repaint on the next draw.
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
  void EnsureLoaded();
  void Load(const std::string& payload);
  Cairo::RefPtr<Cairo::Surface> NewSurface(int w, int h);
  void EnsureCells();
  // Drops the cell index and the point grid; both are made again on use.
  void ForgetIndex();
  void RemoveStroke(int s);
  void PaintAll();
  void PaintAll(const Cairo::RefPtr<Cairo::Context>& cr);
  void Changed();

  std::vector<CStroke> strokes;
  // A payload whose strokes are not decoded yet: only what is drawn or
  // edited pays for decoding, so a long note opens quickly.
  std::string pending_payload;
  CSegmentIndex cells;
  bool cells_stale = false;
  CPointGrid grid;
  // The picture was made before the drawing had a window to suit.
  bool cache_without_window = false;
  bool grid_ready = false;
  bool damaged = false;
  std::shared_ptr<const std::string> stored_link;
};

// The drawing itself when the widget is one, else null.
CBoundDrawing* IsBoundDrawing(Gtk::Widget* widget);
