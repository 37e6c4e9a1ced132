#pragma once

#include "drawing/device_modes.h"
#include "ink/pen_rules.h"
#include "ink/stroke.h"

typedef struct _GdkDevice GdkDevice;

// The editor's pen state, shared by the pen handlers, the toolbar's mode
// and width actions and the window's device handling.
struct SPenState {
  CStroke active_stroke;  // in buffer coordinates while drawn
  int pen_operation = 0;  // 0 nothing, 1 drawing, 2 erasing, 3 selecting, 4 dragging the selection
  float stroke_width = 0;
  // Applied as points are taken, so stored widths are what was shown.
  pen_rules::EPressureCurve pressure_curve = pen_rules::EPressureCurve::PROPORTIONAL;
  double box_start[2] = {0, 0}, box_end[2] = {0, 0};
  const void* last_device = nullptr;  // the device (or tablet tool) last moved, as SPenEvent keys it
  bool cursor_refresh = false;
  CDeviceModes device_modes;
  bool link_hover = false;
};
