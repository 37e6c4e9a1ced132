/*
 * Keeps each device's pen mode in a map keyed by the device pointer. Enter fills the map from
 * KindMode the first time a device presses, and later calls return the stored or Set mode
 * unchanged.
 */
#include "drawing/device_modes.h"

int CDeviceModes::ModeOf(const void* device) const {
  auto found = modes.find(device);
  return found == modes.end() ? 0 : found->second;
}

int CDeviceModes::Enter(const SPenEvent& event) {
  auto found = modes.find(event.device);
  if (found != modes.end()) return found->second;
  return modes[event.device] = KindMode(event.source, event.axes, event.tool);
}

int CDeviceModes::KindMode(EPenSource source, int axes, EPenTool tool) {
  switch (tool) {
    case EPenTool::PEN:
    case EPenTool::PENCIL:
    case EPenTool::BRUSH:
    case EPenTool::AIRBRUSH:
      return 1;
    case EPenTool::ERASER:
      return 2;
    case EPenTool::MOUSE:
    case EPenTool::LENS:
      return 0;
    case EPenTool::NONE:
    case EPenTool::UNKNOWN:
      break;
  }
  if (source == EPenSource::PEN) return 1;
  if (source == EPenSource::ERASER) return 2;
  // A finger scrolls, whatever axes its screen reports, until switched to draw.
  if (source == EPenSource::TOUCHSCREEN) return 0;
  // Example: an unnamed source with six axes and no tool gives 1; a mouse with two axes gives 0.
  return axes >= 5 ? 1 : 0;
}
