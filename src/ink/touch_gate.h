#pragma once

#include <cstdint>
#include <map>

#include "ink/pen_rules.h"

// Which touches reach the editor. A palm rests on the screen while the
// pen writes: every touch that begins while a pen or eraser is near, or
// within pen_rules::kPalmWindowUs after it was last near, is dropped whole;
// a finger already moving when the pen comes stops there. Times are
// microseconds on one clock.
class CTouchGate {
public:
  enum class EKind { BEGIN, UPDATE, END };

  // A pen or eraser event: it is near now.
  void PenSeen(int64_t now);
  // Where the back end reports proximity: in until it says out.
  void PenProximity(bool in, int64_t now);
  // Whether a touch event goes on; `sequence` tells one finger from
  // another. An end goes on whenever its begin did, so that nothing is
  // left waiting for it.
  bool Touch(const void* sequence, EKind kind, int64_t now, bool fingerDraws);
  // What a touch beginning now would do.
  pen_rules::ETouchAction Decide(int64_t now, bool fingerDraws) const;

private:
  pen_rules::SPenPresence pen;
  std::map<const void*, bool> open;  // sequence -> its begin went on
};
