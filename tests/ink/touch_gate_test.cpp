// Palm rejection as a sequence of pen and touch events, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink/touch_gate.h"

namespace {

using EKind = CTouchGate::EKind;

// One scripted event: a pen event, a proximity change or a touch at a time in milliseconds. The
// finger, kind and expected result matter only for TOUCH steps, where passes is what Touch must
// return.
struct SStep {
  enum { PEN, PROXIMITY_IN, PROXIMITY_OUT, TOUCH } what;
  int64_t ms;
  int finger = 0;
  EKind kind = EKind::BEGIN;
  bool passes = false;  // for touches
};

// Stable addresses used as touch sequence identifiers: each step passes &fingers[finger], so an
// index names the same finger for the whole case.
const int fingers[3] = {0, 1, 2};

}  // namespace

TEST(TouchGateTest, PalmsNearAPenAreDroppedWholeAndFingersAwayFromItPass) {
  struct Case {
    const char* name;
    std::vector<SStep> steps;
  } cases[] = {
      {"no pen: a finger's drag passes whole",
       {{SStep::TOUCH, 0, 0, EKind::BEGIN, true},
        {SStep::TOUCH, 10, 0, EKind::UPDATE, true},
        {SStep::TOUCH, 20, 0, EKind::END, true}}},
      {"a palm while the pen writes is dropped whole, even after the pen stops",
       {{SStep::PEN, 1000},
        {SStep::TOUCH, 1100, 0, EKind::BEGIN, false},
        {SStep::PEN, 1200},
        {SStep::TOUCH, 1300, 0, EKind::UPDATE, false},
        {SStep::TOUCH, 5000, 0, EKind::UPDATE, false},
        {SStep::TOUCH, 5100, 0, EKind::END, false}}},
      {"within 500 ms of the pen's last event: dropped; at 500 ms: passes",
       {{SStep::PEN, 1000},
        {SStep::TOUCH, 1499, 0, EKind::BEGIN, false},
        {SStep::TOUCH, 1500, 1, EKind::BEGIN, true},
        {SStep::TOUCH, 1510, 1, EKind::END, true},
        {SStep::TOUCH, 1520, 0, EKind::END, false}}},
      {"in proximity without events (a still pen): dropped until 500 ms after it leaves",
       {{SStep::PROXIMITY_IN, 1000},
        {SStep::TOUCH, 9000, 0, EKind::BEGIN, false},
        {SStep::TOUCH, 9001, 0, EKind::END, false},
        {SStep::PROXIMITY_OUT, 10000},
        {SStep::TOUCH, 10400, 1, EKind::BEGIN, false},
        {SStep::TOUCH, 10401, 1, EKind::END, false},
        {SStep::TOUCH, 10500, 2, EKind::BEGIN, true},
        {SStep::TOUCH, 10501, 2, EKind::END, true}}},
      {"a finger moving when the pen comes stops, and its end still goes on",
       {{SStep::TOUCH, 0, 0, EKind::BEGIN, true},
        {SStep::TOUCH, 10, 0, EKind::UPDATE, true},
        {SStep::PEN, 20},
        {SStep::TOUCH, 30, 0, EKind::UPDATE, false},
        {SStep::TOUCH, 40, 0, EKind::END, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTouchGate gate;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const SStep& s = c.steps[i];
      // The gate is fed microseconds. A touch at 1499 ms becomes 1499000 us, 499 ms after a pen
      // event at 1000 ms and so inside the 500 ms window; 1500 ms is the first time outside it.
      const int64_t us = s.ms * 1000;
      switch (s.what) {
        case SStep::PEN:
          gate.PenSeen(us);
          break;
        case SStep::PROXIMITY_IN:
        case SStep::PROXIMITY_OUT:
          gate.PenProximity(s.what == SStep::PROXIMITY_IN, us);
          break;
        case SStep::TOUCH:
          // Every touch is sent with the last argument false, and a failure prints the step's
          // index so it can be found within the traced case.
          EXPECT_EQ(gate.Touch(&fingers[s.finger], s.kind, us, false), s.passes) << "step " << i;
          break;
      }
    }
  }
  // Away from a pen, the finger scrolls unless it is switched to draw.
  CTouchGate gate;
  // Decide takes a time and a flag. With no pen seen it answers SCROLL or DRAW by the flag. At
  // 100000 us, 100 ms after a pen event, it answers IGNORE even with the flag set.
  EXPECT_EQ(gate.Decide(0, false), pen_rules::ETouchAction::SCROLL);
  EXPECT_EQ(gate.Decide(0, true), pen_rules::ETouchAction::DRAW);
  gate.PenSeen(0);
  EXPECT_EQ(gate.Decide(100000, true), pen_rules::ETouchAction::IGNORE);
}
