// The pen mode of each input device, without a display.
#include <gtest/gtest.h>

#include "drawing/device_modes.h"

namespace {

// The shapes in which the two back ends report devices, and the mode each
// starts in. X11 gives a source (guessed from the driver's device name) and
// the device's axes, a tool only under Wacom's driver; Wayland gives a
// source and, for tablets, the tool, whose axes arrive only once it is near.
TEST(DeviceModesTest, DeviceShapesOfBothBackEnds) {
  struct {
    const char* shape;
    EPenSource source;
    int axes;
    EPenTool tool;
    int mode;
  } cases[] = {
      {"X11 mouse", EPenSource::MOUSE, 4, EPenTool::NONE, 0},
      {"X11 mouse, bare", EPenSource::MOUSE, 2, EPenTool::NONE, 0},
      {"X11 pen named stylus", EPenSource::PEN, 6, EPenTool::NONE, 1},
      {"X11 eraser named eraser", EPenSource::ERASER, 6, EPenTool::NONE, 2},
      {"X11 tablet GDK takes for a mouse", EPenSource::MOUSE, 5, EPenTool::NONE, 1},
      // A finger scrolls the note until the user switches it to draw.
      {"X11 touch screen, many valuators", EPenSource::TOUCHSCREEN, 6, EPenTool::NONE, 0},
      {"X11 touchpad", EPenSource::OTHER, 4, EPenTool::NONE, 0},
      {"X11 Wacom pen with its tool", EPenSource::PEN, 6, EPenTool::PEN, 1},
      {"X11 Wacom eraser with its tool", EPenSource::ERASER, 6, EPenTool::ERASER, 2},
      {"X11 Wacom puck", EPenSource::OTHER, 6, EPenTool::MOUSE, 0},
      {"Wayland mouse", EPenSource::MOUSE, 2, EPenTool::NONE, 0},
      {"Wayland touch", EPenSource::TOUCHSCREEN, 2, EPenTool::NONE, 0},
      {"Wayland pen before its axes", EPenSource::PEN, 0, EPenTool::PEN, 1},
      {"Wayland pen", EPenSource::PEN, 6, EPenTool::PEN, 1},
      {"Wayland pencil", EPenSource::PEN, 5, EPenTool::PENCIL, 1},
      {"Wayland brush", EPenSource::PEN, 5, EPenTool::BRUSH, 1},
      {"Wayland airbrush", EPenSource::PEN, 7, EPenTool::AIRBRUSH, 1},
      {"Wayland eraser end", EPenSource::ERASER, 0, EPenTool::ERASER, 2},
      // The tablet's stylus device serves its puck and lens too: the
      // tool's type wins over the device's source.
      {"Wayland puck on the stylus device", EPenSource::PEN, 6, EPenTool::MOUSE, 0},
      {"Wayland lens on the stylus device", EPenSource::PEN, 6, EPenTool::LENS, 0},
      {"Wayland tool of no known type", EPenSource::PEN, 2, EPenTool::UNKNOWN, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDeviceModes::KindMode(c.source, c.axes, c.tool), c.mode) << c.shape;
    // Entered through an event of that shape, the device starts so.
    CDeviceModes modes;
    SPenEvent e;
    int key = 0;
    e.device = &key;
    e.source = c.source;
    e.axes = c.axes;
    e.tool = c.tool;
    EXPECT_EQ(modes.Enter(e), c.mode) << c.shape;
  }
}

TEST(DeviceModesTest, FirstSightDecidesAndChoicesStay) {
  CDeviceModes modes;
  int pen = 0, unseen = 0;
  SPenEvent e;
  e.device = &pen;
  e.source = EPenSource::PEN;
  e.tool = EPenTool::PEN;
  EXPECT_EQ(modes.Enter(e), 1);
  modes.Set(&pen, 3);
  // Seen again, in whatever shape: the chosen mode stays.
  e.tool = EPenTool::ERASER;
  EXPECT_EQ(modes.Enter(e), 3);
  EXPECT_EQ(modes.ModeOf(&pen), 3);
  EXPECT_FALSE(modes.Knows(&unseen));
  EXPECT_EQ(modes.ModeOf(&unseen), 0);
}

}  // namespace
