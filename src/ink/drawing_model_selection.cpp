// Acting on a drawing's selected strokes: moving, scaling, recolouring,
// new widths and copies.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ink/cell_key.h"
#include "ink/drawing_model.h"
#include "ink/selection_rules.h"

using selection_rules::IsSelected;

bool CDrawingModel::SelectionBounds(float& x0, float& x1, float& y0, float& y1) {
  EnsureLoaded();
  bool any = false;
  for (const CStroke& s : strokes) {
    if (s.xcoords.empty() || !IsSelected(s)) continue;
    float a0, a1, b0, b1;
    s.GetBounds(a0, a1, b0, b1);
    if (!any) {
      x0 = a0, x1 = a1, y0 = b0, y1 = b1;
      any = true;
      continue;
    }
    x0 = std::min(x0, a0), x1 = std::max(x1, a1), y0 = std::min(y0, b0), y1 = std::max(y1, b1);
  }
  return any;
}

std::vector<CStroke> CDrawingModel::SelectedStrokes() {
  EnsureLoaded();
  std::vector<CStroke> copies;
  for (const CStroke& s : strokes)
    if (IsSelected(s)) {
      copies.push_back(s);
      copies.back().ClearSelection();
    }
  return copies;
}

namespace {

// A change confined to the rectangle, grown by the halo's reach.
void SetArea(SDrawingChange& change, float x0, float x1, float y0, float y1) {
  change.has_area = true;
  change.area[0] = x0 - 5;
  change.area[1] = y0 - 5;
  change.area[2] = x1 + 5;
  change.area[3] = y1 + 5;
}

}  // namespace

void CDrawingModel::Lift(bool on) {
  if (lifted == on) return;
  SDrawingChange change{SDrawingChange::SELECTION};
  float x0, x1, y0, y1;
  // Only where the selected strokes lie does the picture change.
  if (SelectionBounds(x0, x1, y0, y1)) SetArea(change, x0, x1, y0, y1);
  lifted = on;
  Notify(change);
}

SDrawingEdit CDrawingModel::EditSelected(const std::function<void(CStroke&)>& change) {
  EnsureLoaded();
  SDrawingEdit edit;
  float bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
  if (!SelectionBounds(bx0, bx1, by0, by1)) return edit;
  edit.old_width = edit.new_width = width;
  edit.old_height = edit.new_height = height;
  // How far the changed ink reaches past each edge.
  float left = 0, top = 0;
  int64_t right = width, bottom = height;
  for (size_t i = 0; i < strokes.size(); ++i) {
    CStroke& s = strokes[i];
    if (!IsSelected(s)) continue;
    SDrawingEdit::SReplaced r;
    r.index = int(i);
    r.before = s;
    r.before.ClearSelection();
    change(s);
    for (size_t j = 0; j < s.xcoords.size(); ++j) {
      const float w = s.widths[j];
      left = std::min(left, s.xcoords[j] - w);
      top = std::min(top, s.ycoords[j] - w);
      const int e = TruncToInt(w + 1.0);
      right = std::max(right, int64_t(TruncToInt(s.xcoords[j])) + e);
      bottom = std::max(bottom, int64_t(TruncToInt(s.ycoords[j])) + e);
    }
    edit.replaced.push_back(std::move(r));
  }
  if (edit.replaced.empty()) return edit;
  // Grows left or up by whole pixels, moving every stroke.
  const int gx = int(std::ceil(-double(left))), gy = int(std::ceil(-double(top)));
  if (gx > 0 || gy > 0) {
    edit.before.reserve(strokes.size());
    for (size_t i = 0, k = 0; i < strokes.size(); ++i) {
      const bool changed = k < edit.replaced.size() && edit.replaced[k].index == int(i);
      edit.before.push_back(changed ? edit.replaced[k++].before : strokes[i]);
      edit.before.back().ClearSelection();
    }
    for (CStroke& s : strokes)
      for (size_t j = 0; j < s.xcoords.size(); ++j) {
        s.xcoords[j] += float(gx);
        s.ycoords[j] += float(gy);
      }
    edit.shift_x = float(gx);
    edit.shift_y = float(gy);
    right += gx;
    bottom += gy;
  }
  for (auto& r : edit.replaced) {
    r.after = strokes[size_t(r.index)];
    r.after.ClearSelection();
  }
  const int nw = int(std::min<int64_t>(right, INT32_MAX)), nh = int(std::min<int64_t>(bottom, INT32_MAX));
  edit.new_width = nw;
  edit.new_height = nh;
  lifted = false;
  ForgetIndex();
  if (gx > 0 || gy > 0) {
    // Everything moved: the picture is made again.
    width = nw;
    height = nh;
    SDrawingChange note{SDrawingChange::REPLACED};
    Changed(note);
    Notify(note);
    return edit;
  }
  // Grown right or down as a resize does (the picture kept), then only
  // where the strokes were and where they are now is painted again.
  if (nw != width || nh != height) Resize(nw, nh, 0, 0);
  float ax0 = 0, ax1 = 0, ay0 = 0, ay1 = 0;
  SelectionBounds(ax0, ax1, ay0, ay1);
  SDrawingChange note{SDrawingChange::STROKES};
  SetArea(note, std::min(bx0, ax0), std::max(bx1, ax1), std::min(by0, ay0), std::max(by1, ay1));
  Changed(note);
  Notify(note);
  return edit;
}
