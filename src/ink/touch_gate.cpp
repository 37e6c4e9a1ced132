/*
 * Lets a touch through unless pen_rules::DecideTouch says to ignore it, remembering per sequence
 * whether its begin went on. An update needs that stored verdict and a fresh one; an end returns
 * the stored verdict and forgets the sequence.
 */
#include "ink/touch_gate.h"

using pen_rules::ETouchAction;

void CTouchGate::PenSeen(int64_t now) {
  // The time only moves forward, so an event with an older time leaves it.
  if (now > pen.left_at) pen.left_at = now;
}

void CTouchGate::PenProximity(bool in, int64_t now) {
  pen.in_proximity = in;
  PenSeen(now);
}

ETouchAction CTouchGate::Decide(int64_t now, bool fingerDraws) const {
  return pen_rules::DecideTouch(pen, now, fingerDraws);
}

bool CTouchGate::Touch(const void* sequence, EKind kind, int64_t now, bool fingerDraws) {
  const bool near = Decide(now, fingerDraws) == ETouchAction::IGNORE;
  auto found = open.find(sequence);
  switch (kind) {
    case EKind::BEGIN:
      open[sequence] = !near;
      return !near;
    case EKind::UPDATE:
      // A sequence whose begin was not seen is judged as it stands.
      if (found == open.end()) return !near;
      return found->second && !near;
    case EKind::END: {
      const bool went = found == open.end() ? !near : found->second;
      if (found != open.end()) open.erase(found);
      return went;
    }
  }
  return false;
}
