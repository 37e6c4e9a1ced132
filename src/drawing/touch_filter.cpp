/*
 * Acts as the process-wide GDK event handler and forwards an event to gtk_main_do_event only when
 * Pass allows it. Pen and eraser events feed the gate with proximity changes and the times the pen
 * was last seen. Touchscreen events, whether real touch sequences or pointer events emulated from
 * a touch, become begin, update or end for CTouchGate to judge. Every other event passes
 * unchanged.
 */
#include "drawing/touch_filter.h"

#include <gtk/gtk.h>

#include "drawing/pen_event.h"
#include "drawing/pen_state.h"

namespace {

// The one touch a touchscreen's pointer emulation stands for.
const char kEmulated = 0;

// The filter that currently holds the handler. An older filter's destructor leaves a newer
// filter's handler in place.
CTouchFilter* installed = nullptr;

}  // namespace

CTouchFilter::CTouchFilter(SPenState& penState) : state(penState) {
  installed = this;
  gdk_event_handler_set(&CTouchFilter::Handle, this, nullptr);
}

CTouchFilter::~CTouchFilter() {
  if (installed != this) return;
  installed = nullptr;
  // Restores a handler that hands every event straight to the toolkit.
  gdk_event_handler_set([](GdkEvent* event, void*) { gtk_main_do_event(event); }, nullptr, nullptr);
}

void CTouchFilter::Handle(GdkEvent* event, void* self) {
  if (static_cast<CTouchFilter*>(self)->Pass(event)) gtk_main_do_event(event);
}

bool CTouchFilter::Pass(GdkEvent* event) {
  GdkDevice* device = gdk_event_get_source_device(event);
  if (!device) return true;
  const GdkInputSource source = gdk_device_get_source(device);
  // The event's millisecond time is multiplied by 1000 before it reaches the gate.
  const int64_t now = int64_t(gdk_event_get_time(event)) * 1000;
  const GdkEventType type = gdk_event_get_event_type(event);
  if (source == GDK_SOURCE_PEN || source == GDK_SOURCE_ERASER) {
    if (type == GDK_PROXIMITY_IN || type == GDK_PROXIMITY_OUT)
      gate.PenProximity(type == GDK_PROXIMITY_IN, now);
    else if (type == GDK_MOTION_NOTIFY || type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE)
      gate.PenSeen(now);
    return true;
  }
  if (source != GDK_SOURCE_TOUCHSCREEN) return true;
  // Button and motion events from a touchscreen carry no touch sequence, so they all share the
  // address of kEmulated as their key.
  const void* sequence = &kEmulated;
  CTouchGate::EKind kind;
  switch (type) {
    case GDK_TOUCH_BEGIN:
      sequence = event->touch.sequence;
      kind = CTouchGate::EKind::BEGIN;
      break;
    case GDK_TOUCH_UPDATE:
      sequence = event->touch.sequence;
      kind = CTouchGate::EKind::UPDATE;
      break;
    case GDK_TOUCH_END:
    // A cancelled touch ends its sequence just as a lifted one does.
    case GDK_TOUCH_CANCEL:
      sequence = event->touch.sequence;
      kind = CTouchGate::EKind::END;
      break;
    case GDK_BUTTON_PRESS:
      kind = CTouchGate::EKind::BEGIN;
      break;
    case GDK_MOTION_NOTIFY:
      kind = CTouchGate::EKind::UPDATE;
      break;
    case GDK_BUTTON_RELEASE:
      kind = CTouchGate::EKind::END;
      break;
    default:
      return true;
  }
  const bool fingerDraws = state.device_modes.ModeOf(PenEventFrom(event).device) == 1;
  return gate.Touch(sequence, kind, now, fingerDraws);
}
