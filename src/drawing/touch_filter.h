#pragma once

#include <cstdint>

#include "ink/touch_gate.h"

struct SPenState;
typedef union _GdkEvent GdkEvent;

// Palm rejection for the whole process: every event passes through here
// before the toolkit hands it to a widget, so a palm's touch never reaches
// the view or its scrolling. Pen and eraser events tell when a pen is
// near; touches then go or not as CTouchGate decides. While it lives it
// is the display's event handler; the toolkit's own comes back after.
class CTouchFilter {
public:
  explicit CTouchFilter(SPenState& state);
  ~CTouchFilter();
  CTouchFilter(const CTouchFilter&) = delete;
  CTouchFilter& operator=(const CTouchFilter&) = delete;

  // Whether the event goes on to the toolkit.
  bool Pass(GdkEvent* event);

private:
  static void Handle(GdkEvent* event, void* self);

  SPenState& state;
  CTouchGate gate;
};
