#pragma once

#include <cstddef>
#include <map>

#include "drawing/pen_event.h"

// Pen mode of every input device seen: 0 text, 1 draw, 2 erase, 3 select.
// A device keeps its mode for the life of the window; one seen for the
// first time starts in the mode of its kind.
class CDeviceModes {
public:
  bool Knows(const void* device) const { return modes.count(device) != 0; }
  // A device nobody has seen yet reads as text.
  int ModeOf(const void* device) const;
  void Set(const void* device, int mode) { modes[device] = mode; }
  size_t Size() const { return modes.size(); }
  // The mode of the event's device (or tool): the one it has, or, seen
  // for the first time, the mode of its kind.
  int Enter(const SPenEvent& event);
  // The mode a device starts in, from what the back ends tell of it. A
  // tablet tool's type decides where there is one (Wayland: pens draw,
  // erasers erase, pucks and lenses point); else the source (pens draw,
  // erasers erase; touch screens scroll and edit text); else the axes, for
  // X11 tablets whose drivers' names GDK does not know (five axes or more
  // draw). The rest edit text: mice and touchpads.
  static int KindMode(EPenSource source, int axes, EPenTool tool);

private:
  std::map<const void*, int> modes;
};
