#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ink/drawing_edit.h"
#include "ink/point_grid.h"
#include "ink/segment_index.h"
#include "ink/stroke.h"

// What a change of a drawing did, so that whoever shows the drawing can
// bring its picture up to date without painting everything again.
struct SDrawingChange {
  enum EKind {
    RESIZED,       // the size was set; the strokes moved by (-dx, -dy)
    STROKE_ADDED,  // `stroke` was appended: painting it over the picture suffices
    STROKES,       // strokes were removed: everything is painted again
    SELECTION,     // the selection changed: everything is painted again
    REPLACED,      // strokes and size were put back (undo, redo): the picture is of no use
    LOADED,        // a payload was taken in or decoded: the picture is of no use
  };
  EKind kind;
  int dx = 0, dy = 0;                 // RESIZED
  int old_width = 0, old_height = 0;  // RESIZED: the size before
  int stroke = -1;                    // STROKE_ADDED
  bool damaged = false;               // LOADED: the payload could not be read completely
  // STROKES, SELECTION: when set, only this rectangle of the picture
  // changed (x0, y0, x1, y1 in the drawing's coordinates).
  bool has_area = false;
  float area[4] = {0, 0, 0, 0};
  // The strokes or the size changed; the storage link is made anew.
  bool content = false;
  // A damaged drawing was drawn in or erased from: from now on it is what
  // it shows, and its damage is no longer pointed out.
  bool repaired = false;
};

// The strokes of one drawing in the drawing's own coordinates (origin at
// its top-left corner), with their index for the eraser, the selection,
// and the link the drawing is stored as. It needs no widget: a view shows
// it and hears of its changes through Observe.
class CDrawingModel {
public:
  using Observer = std::function<void(const SDrawingChange&)>;

  CDrawingModel() = default;
  CDrawingModel(const CDrawingModel&) = delete;
  CDrawingModel& operator=(const CDrawingModel&) = delete;

  // `observer` hears of every change, as it happens, until Forget(id).
  int Observe(Observer observer);
  void Forget(int id);

  // 1 x 1 until strokes or a payload arrive. Read as they stand: a payload
  // not decoded yet has the size its header gives.
  int Width() const { return width; }
  int Height() const { return height; }
  bool HasSelection() const { return has_selection; }

  // Sets the size and moves the origin by (dx, dy); false, and nothing
  // changed, when that leaves a negative size or a point left of or above
  // the origin.
  bool Resize(int w, int h, int dx, int dy);
  void RebuildCells();
  // Adds a copy of a stroke given in coordinates where (dx, dy) leads to
  // the drawing's. Without force it refuses a stroke reaching left of or
  // above the drawing; with force it clamps the given stroke first. The
  // drawing only grows.
  bool AddStroke(CStroke& stroke, bool force, float dx, float dy);
  // Removes every stroke whose ink a disc of radius r at (x, y) touches.
  // Strokes removed go to `removed` with the index each had, in order.
  void EraseAt(float x, float y, float r, std::vector<std::pair<int, CStroke>>* removed = nullptr);
  // Removes every stroke with a selected point, as EraseAt reports them.
  std::vector<std::pair<int, CStroke>> RemoveSelected();
  // Takes a pen gesture's change back, or makes it again.
  void Apply(const SDrawingEdit& edit, bool undo);
  // Acting on the selection (drawing_model_selection.cpp). A stroke is
  // selected when any of its points is.
  // The bounds of the selected strokes grown by their widths; false when
  // nothing is selected.
  bool SelectionBounds(float& x0, float& x1, float& y0, float& y1);
  // Copies of the selected strokes, without their selection.
  std::vector<CStroke> SelectedStrokes();
  // Changes every selected stroke, which stays selected, and grows the
  // drawing so that nothing is clipped: right and down, and left or up
  // by moving every stroke (as Resize does). The edit takes it back; it
  // is empty when nothing was selected.
  SDrawingEdit EditSelected(const std::function<void(CStroke&)>& change);
  // While lifted, the picture leaves the selected strokes out: whoever
  // drags them shows them where they go.
  void Lift(bool on);
  bool Lifted() const { return lifted; }

  // Selects the points inside a rectangle, x0 <= x1, y0 <= y1.
  void Select(float x0, float x1, float y0, float y1);
  void Unselect();

  // Paints the drawing's picture onto cr, `scale` device units to a
  // pixel of the drawing: the rectangle (0, 0, width, height) is replaced
  // by the strokes on transparency, with the faded halos of a selection.
  // `darkBackground` shows the strokes as on a dark screen (the screen's
  // picture only: PNGs keep the stored colours).
  void Render(cairo_t* cr, double scale = 1.0, bool darkBackground = false);
  // The same for the rectangle (x0, y0)-(x1, y1) alone: what lies there is
  // replaced, and only the strokes reaching into it are painted.
  void RenderArea(cairo_t* cr, const float area[4], bool darkBackground = false);
  // The picture as a PNG file at the drawing's own size.
  std::vector<uint8_t> RenderPng();
  // "![](data:image/png;base64,...)"
  std::string RenderPngLink();

  // "![](ql:...)" storage link. Returned unchanged as it was loaded (or
  // last written) until the strokes or the size change.
  const std::string& Serialize() { return *SharedLink(); }
  // The same link, to keep without copying it: it stays as it is when the
  // drawing changes later.
  std::shared_ptr<const std::string> SharedLink();
  // Loads a payload, the text between "![](ql:" and ")". Only its size is
  // read now; the strokes are decoded on first use. A payload that cannot
  // be read completely keeps the strokes read so far, is at least 16 x 16,
  // and is written back unchanged by Serialize until the user draws in or
  // erases from it.
  void Deserialize(const std::string& payload);
  // Decodes a loaded payload now, if it is not yet.
  void EnsureLoaded();
  bool IsDecoded() const { return pending_payload.empty(); }

  bool IsDamaged() {
    EnsureLoaded();
    return damaged;
  }
  // The strokes, decoded from the loaded payload on first use.
  const std::vector<CStroke>& Strokes() {
    EnsureLoaded();
    return strokes;
  }
  // The cell index, made on first use.
  const CSegmentIndex& Cells();

private:
  void Load(const std::string& payload);
  void EnsureCells();
  // Drops the cell index and the point grid; both are made again on use.
  void ForgetIndex();
  void RemoveStroke(int s);
  // The strokes or the size changed: fills in the change and forgets the link.
  void Changed(SDrawingChange& change);
  void Notify(const SDrawingChange& change);
  // Paints the strokes (and halos) for which `wanted` holds.
  void PaintStrokes(cairo_t* cr, const std::function<bool(const CStroke&)>& wanted, bool darkBackground);

  int width = 1;
  int height = 1;
  bool has_selection = false;
  bool lifted = false;
  std::vector<CStroke> strokes;
  // A payload whose strokes are not decoded yet: only what is drawn or
  // edited pays for decoding, so a long note opens quickly.
  std::string pending_payload;
  CSegmentIndex cells;
  bool cells_stale = false;
  CPointGrid grid;
  bool grid_ready = false;
  bool damaged = false;
  std::shared_ptr<const std::string> stored_link;
  std::vector<std::pair<int, Observer>> observers;
  int next_observer = 1;
};
