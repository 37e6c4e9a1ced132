/*
 * Holds a drawing's strokes and size and keeps observers informed. Each change runs Changed, which
 * marks the content as changed, and then Notify, which calls observers in the order they
 * registered. For the eraser it keeps two aids built on demand, the cell index and a grid built
 * from it. ForgetIndex drops both when strokes move or are renumbered wholesale, and the next
 * erase rebuilds them. Selection lives in each stroke's flags, with has_selection and lifted
 * summing it up for painting.
 */
#include "ink/drawing_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ink/cell_key.h"
#include "ink/image_pass.h"
#include "ink/selection_rules.h"

int CDrawingModel::Observe(Observer observer) {
  observers.emplace_back(next_observer, std::move(observer));
  // Ids come from next_observer, which this increments, so Forget with an id that is gone removes
  // nothing.
  return next_observer++;
}

void CDrawingModel::Forget(int id) {
  observers.erase(std::remove_if(observers.begin(), observers.end(), [id](const auto& o) { return o.first == id; }),
                  observers.end());
}

void CDrawingModel::Notify(const SDrawingChange& change) {
  // By index: an observer may forget itself while it hears.
  for (size_t i = 0; i < observers.size(); ++i) observers[i].second(change);
}

void CDrawingModel::Changed(SDrawingChange& change) {
  stored_link.reset();
  change.content = true;
  // The first change after damage reports repaired once; later changes find damaged already false.
  if (!damaged) return;
  // From now on the drawing is what it shows.
  damaged = false;
  change.repaired = true;
}

bool CDrawingModel::Resize(int w, int h, int dx, int dy) {
  EnsureLoaded();
  int64_t nw64 = int64_t(w) - dx, nh64 = int64_t(h) - dy;
  // Computed in 64 bits: w = 500 with dx = 20 gives a width of 480. A negative size, or one beyond
  // int, refuses the resize with nothing changed.
  if (nw64 < 0 || nh64 < 0 || nw64 > INT32_MAX || nh64 > INT32_MAX) return false;
  int nw = static_cast<int>(nw64), nh = static_cast<int>(nh64);
  bool moved = dx != 0 || dy != 0;
  if (moved) {
    float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    // All points are checked before any moves, so a refused move leaves the strokes untouched.
    for (const CStroke& s : strokes)
      for (size_t j = 0; j < s.xcoords.size(); ++j)
        if (s.xcoords[j] < fx || s.ycoords[j] < fy) return false;
    for (CStroke& s : strokes)
      for (size_t j = 0; j < s.xcoords.size(); ++j) {
        s.xcoords[j] -= fx;
        s.ycoords[j] -= fy;
      }
    // Shifted points no longer match their cells, so the index and the grid are dropped.
    ForgetIndex();
  }
  bool resized = nw != width || nh != height;
  SDrawingChange change{SDrawingChange::RESIZED};
  change.dx = dx;
  change.dy = dy;
  change.old_width = width;
  change.old_height = height;
  width = nw;
  height = nh;
  // A moved origin moves the picture too, even at the same size.
  if (resized || moved) Changed(change);
  // Observers hear RESIZED even when nothing changed, but then the content is not marked changed.
  Notify(change);
  return true;
}

void CDrawingModel::RebuildCells() {
  EnsureLoaded();
  cells.Clear();
  for (size_t i = 0; i < strokes.size(); ++i) cells.Add(strokes[i], int(i));
  cells_stale = false;
}

void CDrawingModel::EnsureCells() {
  if (cells_stale) RebuildCells();
}

void CDrawingModel::ForgetIndex() {
  cells.Clear();
  cells_stale = true;
  grid_ready = false;
}

const CSegmentIndex& CDrawingModel::Cells() {
  EnsureCells();
  return cells;
}

bool CDrawingModel::AddStroke(CStroke& stroke, bool force, float dx, float dy) {
  EnsureLoaded();
  size_t n = stroke.xcoords.size();
  for (size_t j = 0; j < n; ++j) {
    float& x = stroke.xcoords[j];
    float& y = stroke.ycoords[j];
    // With force, points that would land left of or above the origin are pulled onto it: dx = 10
    // turns x = -15 into -10, stored as 0. The caller's stroke is changed in place. Without force
    // such a point refuses the stroke before anything changes.
    if (force) {
      if (-dx > x) x = -dx;
      if (-dy > y) y = -dy;
    } else if (-dx > x || -dy > y) {
      return false;
    }
  }
  int64_t c = width, d = height;
  strokes.push_back(stroke);
  int k = static_cast<int>(strokes.size() - 1);
  CStroke& s = strokes.back();
  for (size_t j = 0; j < n; ++j) {
    s.xcoords[j] = s.xcoords[j] + dx;
    s.ycoords[j] = s.ycoords[j] + dy;
    int kx = TruncToInt(s.xcoords[j]), ky = TruncToInt(s.ycoords[j]);
    // Makes room for the width plus one pixel: a point at x = 100 with width 2.5 needs the drawing
    // at least 103 wide.
    int e = TruncToInt(s.widths[j] + 1.0);
    c = std::max(c, int64_t(kx) + e);
    d = std::max(d, int64_t(ky) + e);
  }
  // A stale index is rebuilt from all strokes anyway, so only a current one gets the new stroke.
  if (!cells_stale) cells.Add(s, k);
  if (grid_ready)
    ForEachSegment(s, k, [this](const SSegment& segment) { grid_ready = grid_ready && grid.Mark(segment); });
  // Grows the drawing to fit but never shrinks it, since c and d start at the current size.
  // Observers hear RESIZED before STROKE_ADDED.
  Resize(static_cast<int>(std::min<int64_t>(c, INT32_MAX)), static_cast<int>(std::min<int64_t>(d, INT32_MAX)), 0, 0);
  SDrawingChange change{SDrawingChange::STROKE_ADDED};
  change.stroke = k;
  Changed(change);
  Notify(change);
  return true;
}

void CDrawingModel::RemoveStroke(int s) {
  strokes.erase(strokes.begin() + s);
  cells.RemoveStroke(s);
}

void CDrawingModel::EraseAt(float x, float y, float r, std::vector<std::pair<int, CStroke>>* removed) {
  EnsureLoaded();
  EnsureCells();
  if (!grid_ready) {
    grid.Build(strokes, width, height, cells);
    grid_ready = true;
  }
  // Most places hold no ink near: the grid says so from one word, and
  // otherwise says where the ink near lies.
  SInkArea near{x - r, y - r, x + r, y + r};
  if (!grid.MayHold(x, y, r, &near)) return;
  bool changed = false;
  // Takes one touching stroke at a time until none is left, recording each with its index at the
  // moment of removal.
  for (int s; (s = cells.FindTouching(x, y, r, near.x0, near.x1, near.y0, near.y1)) >= 0;) {
    if (removed) removed->emplace_back(s, strokes[size_t(s)]);
    RemoveStroke(s);
    changed = true;
  }
  if (!changed) return;
  SDrawingChange change{SDrawingChange::STROKES};
  Changed(change);
  Notify(change);
}

std::vector<std::pair<int, CStroke>> CDrawingModel::RemoveSelected() {
  EnsureLoaded();
  std::vector<std::pair<int, CStroke>> removed;
  for (size_t i = 0; i < strokes.size();) {
    const std::vector<bool>& flags = strokes[i].selected;
    if (std::find(flags.begin(), flags.end(), true) == flags.end()) {
      ++i;
      continue;
    }
    // i stays put after an erase, so each recorded index is the one at removal. With A and C
    // selected in A, B, C, this records (0, A) and (1, C), which Apply reinserts in reverse to
    // rebuild A, B, C.
    removed.emplace_back(int(i), strokes[i]);
    // The kept copies are unselected, so an undo brings them back plain.
    removed.back().second.ClearSelection();
    strokes.erase(strokes.begin() + long(i));
  }
  if (removed.empty()) return removed;
  for (CStroke& s : strokes) s.ClearSelection();
  has_selection = false;
  lifted = false;
  ForgetIndex();
  SDrawingChange change{SDrawingChange::STROKES};
  Changed(change);
  Notify(change);
  return removed;
}

void CDrawingModel::Apply(const SDrawingEdit& edit, bool undo) {
  EnsureLoaded();
  auto shift = [this](float dx, float dy) {
    if (dx == 0 && dy == 0) return;
    for (CStroke& s : strokes)
      for (size_t j = 0; j < s.xcoords.size(); ++j) {
        s.xcoords[j] += dx;
        s.ycoords[j] += dy;
      }
  };
  if (undo) {
    // Undo runs the redo steps backwards. It drops the added tail, restores replaced strokes,
    // takes the saved strokes wholesale when there was a shift, and then reinserts the removed
    // ones from last to first.
    size_t keep = strokes.size() >= edit.added.size() ? strokes.size() - edit.added.size() : 0;
    strokes.resize(keep);
    for (const auto& r : edit.replaced)
      if (r.index < int(strokes.size())) strokes[size_t(r.index)] = r.before;
    if (edit.shift_x != 0 || edit.shift_y != 0) strokes = edit.before;
    for (auto r = edit.removed.rbegin(); r != edit.removed.rend(); ++r)
      strokes.insert(strokes.begin() + std::min<long>(r->first, long(strokes.size())), r->second);
    width = edit.old_width;
    height = edit.old_height;
  } else {
    for (const auto& r : edit.removed)
      if (r.first < int(strokes.size())) strokes.erase(strokes.begin() + r.first);
    shift(edit.shift_x, edit.shift_y);
    for (const auto& r : edit.replaced)
      if (r.index < int(strokes.size())) strokes[size_t(r.index)] = r.after;
    strokes.insert(strokes.end(), edit.added.begin(), edit.added.end());
    width = edit.new_width;
    height = edit.new_height;
  }
  for (CStroke& s : strokes) s.ClearSelection();
  has_selection = false;
  lifted = false;
  ForgetIndex();
  SDrawingChange change{SDrawingChange::REPLACED};
  Changed(change);
  Notify(change);
}

void CDrawingModel::Select(float x0, float x1, float y0, float y1) {
  EnsureLoaded();
  // A rectangle wholly outside the drawing clears the selection instead.
  if (0 > x1 || 0 > y1 || x0 > width || y0 > height) {
    Unselect();
    return;
  }
  bool any = false;
  // The stroke call comes first so that no short circuit skips it; the flags of every stroke are
  // updated.
  for (CStroke& s : strokes) any = s.SelectInRect(x0, x1, y0, y1) || any;
  // Observers hear only when a selection existed before or exists now.
  if (has_selection || any) {
    has_selection = any;
    Notify(SDrawingChange{SDrawingChange::SELECTION});
  }
}

void CDrawingModel::Unselect() {
  EnsureLoaded();
  for (CStroke& s : strokes) s.ClearSelection();
  // The flags are cleared every time, but observers hear only when has_selection was set.
  if (!has_selection) return;
  has_selection = false;
  lifted = false;
  Notify(SDrawingChange{SDrawingChange::SELECTION});
}

void CDrawingModel::Render(cairo_t* cr, double scale, bool darkBackground) {
  EnsureLoaded();
  cairo_save(cr);
  if (scale != 1.0) cairo_scale(cr, scale, scale);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  // SOURCE with a transparent colour clears the drawing's rectangle, so nothing under it shows
  // through.
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  cairo_restore(cr);
  auto all = [&](cairo_t* c) { PaintStrokes(c, [](const CStroke&) { return true; }, darkBackground); };
  // On an X surface the whole picture goes through one image, not each
  // stroke through its own.
  image_pass::PaintWhereWorthwhile(cr, 0, 0, width, height, all);
  cairo_restore(cr);
}

void CDrawingModel::RenderArea(cairo_t* cr, const float area[4], bool darkBackground) {
  EnsureLoaded();
  // Whole pixels: a clip through a pixel would blend old and new there.
  const float x0 = std::floor(area[0]), y0 = std::floor(area[1]), x1 = std::ceil(area[2]), y1 = std::ceil(area[3]);
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  // Halos reach 3 pixels past a stroke's width.
  auto near = [&](cairo_t* c) {
    PaintStrokes(c, [=](const CStroke& s) {
      if (s.xcoords.empty()) return false;
      float a0, a1, b0, b1;
      s.GetBounds(a0, a1, b0, b1);
      // Bounds grown by 4 cover the 3-pixel halo.
      return a0 - 4 < x1 && a1 + 4 > x0 && b0 - 4 < y1 && b1 + 4 > y0;
    }, darkBackground);
  };
  image_pass::PaintWhereWorthwhile(cr, x0, y0, x1, y1, near);
  cairo_restore(cr);
}

void CDrawingModel::PaintStrokes(cairo_t* cr, const std::function<bool(const CStroke&)>& wanted,
                                 bool darkBackground) {
  std::vector<const CStroke*> shown;
  shown.reserve(strokes.size());
  for (const CStroke& s : strokes)
    if ((!lifted || s.selected.empty() || !selection_rules::IsSelected(s)) && wanted(s)) shown.push_back(&s);
  if (has_selection && !lifted) {
    cairo_push_group(cr);
    for (const CStroke* s : shown) s->RenderSelection(cr, 0, 0, darkBackground);
    // The halos at 30 % under the strokes.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.3);
  }
  // Strokes are painted after the halo group, so they lie on top of it.
  for (const CStroke* s : shown) s->Render(cr, 1, 0, 0, darkBackground);
}
