/*
 * Turns a GDK event into an SPenEvent, reading the source device, tablet tool, coordinates,
 * pressure, modifier and button state, button, click count and time through GDK's event accessors;
 * fields the event lacks keep their defaults. SourceOf and ToolOf map GDK's enums onto the pen
 * enums, reading a missing device as a mouse and a missing tool as NONE.
 */
#include "drawing/pen_event.h"

#include <gdk/gdk.h>

namespace {

EPenSource SourceOf(GdkDevice* device) {
  if (!device) return EPenSource::MOUSE;
  switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_MOUSE:
      return EPenSource::MOUSE;
    case GDK_SOURCE_PEN:
      return EPenSource::PEN;
    case GDK_SOURCE_ERASER:
      return EPenSource::ERASER;
    case GDK_SOURCE_TOUCHSCREEN:
      return EPenSource::TOUCHSCREEN;
    default:
      // Keyboards, touchpads and any other source all become OTHER.
      return EPenSource::OTHER;
  }
}

EPenTool ToolOf(GdkDeviceTool* tool) {
  if (!tool) return EPenTool::NONE;
  switch (gdk_device_tool_get_tool_type(tool)) {
    case GDK_DEVICE_TOOL_TYPE_PEN:
      return EPenTool::PEN;
    case GDK_DEVICE_TOOL_TYPE_PENCIL:
      return EPenTool::PENCIL;
    case GDK_DEVICE_TOOL_TYPE_BRUSH:
      return EPenTool::BRUSH;
    case GDK_DEVICE_TOOL_TYPE_AIRBRUSH:
      return EPenTool::AIRBRUSH;
    case GDK_DEVICE_TOOL_TYPE_ERASER:
      return EPenTool::ERASER;
    case GDK_DEVICE_TOOL_TYPE_MOUSE:
      return EPenTool::MOUSE;
    case GDK_DEVICE_TOOL_TYPE_LENS:
      return EPenTool::LENS;
    default:
      return EPenTool::UNKNOWN;
  }
}

}  // namespace

SPenEvent PenEventFrom(const GdkEvent* event) {
  SPenEvent pen;
  GdkDevice* device = gdk_event_get_source_device(event);
  GdkDeviceTool* tool = gdk_event_get_device_tool(event);
  // With a tool, modes are kept per tool rather than per tablet device, so each pen of one tablet
  // has its own mode.
  pen.device = tool ? static_cast<const void*>(tool) : device;
  pen.source = SourceOf(device);
  pen.axes = device ? gdk_device_get_n_axes(device) : 0;
  pen.tool = ToolOf(tool);
  gdk_event_get_coords(event, &pen.x, &pen.y);
  double pressure;
  if (gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &pressure)) {
    pen.has_pressure = true;
    pen.pressure = pressure;
  }
  GdkModifierType state;
  if (gdk_event_get_state(event, &state)) {
    pen.control = (state & GDK_CONTROL_MASK) != 0;
    // The button masks are consecutive bits starting at GDK_BUTTON1_MASK, and dividing by it
    // shifts them down to bit 0: buttons 1 and 3 held give (256 + 1024) / 256 = 5.
    pen.buttons = (unsigned(state) & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK |
                                      GDK_BUTTON5_MASK)) /
                  GDK_BUTTON1_MASK;
  }
  guint button;
  if (gdk_event_get_button(event, &button)) pen.button = button;
  GdkEventType type = gdk_event_get_event_type(event);
  pen.repeated = type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS;
  pen.time = gdk_event_get_time(event);
  return pen;
}
