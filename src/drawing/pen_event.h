#pragma once

#include <cstdint>

typedef union _GdkEvent GdkEvent;

// What kind of device a pointer event came from.
enum class EPenSource { MOUSE, PEN, ERASER, TOUCHSCREEN, OTHER };

// The tablet tool behind an event, where the back end reports one (on
// Wayland always for tablets, on X11 only for Wacom's driver). NONE: no
// tool at all.
enum class EPenTool { NONE, PEN, PENCIL, BRUSH, AIRBRUSH, ERASER, MOUSE, LENS, UNKNOWN };

// A pointer event as pen input sees it: plain values, so that the pen
// decisions can be driven without a display.
struct SPenEvent {
  // What pen modes are kept under; a key, never dereferenced. The tablet
  // tool when there is one, since on Wayland one device of a tablet
  // serves all of its pens, pucks and lenses; else the source device.
  const void* device = nullptr;
  EPenSource source = EPenSource::MOUSE;
  int axes = 0;  // axis count of the source device; on Wayland none until the tool comes near
  EPenTool tool = EPenTool::NONE;
  // In the view's widget window.
  double x = 0, y = 0;
  bool has_pressure = false;
  double pressure = 1.0;  // 0 to 1; 1 without a pressure axis
  bool control = false;
  unsigned button = 0;  // 0 for motion
  // Buttons held when the event happened (before a press, and before a
  // release lets go): bit 0 for button 1 up to bit 4 for button 5.
  unsigned buttons = 0;
  bool repeated = false;  // the second or third press of a double or triple click
  uint32_t time = 0;
};

// The one place where toolkit events become pen events. (x, y) are the
// event's own window coordinates; the view moves them to its widget window.
SPenEvent PenEventFrom(const GdkEvent* event);
