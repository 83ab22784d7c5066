// Turns wheel angle deltas into line steps. A notch of a mouse wheel is 120 units; a touchpad or
// a fine-grained wheel sends many small deltas that add up to it. One line per 120 units gathered
// in one direction, and at most one line per event: a fast spin that arrives as one event with a
// large delta moves one line, as a notch does.
#pragma once

#include <cstdlib>

class CWheelSteps {
public:
  // Angle units of one notch.
  static constexpr int kNotch = 120;

  // The lines to scroll for this delta: +1 (up, a positive delta), -1 (down) or 0.
  int Add(int angleDelta) {
    if (angleDelta == 0) return 0;
    // A turn the other way starts afresh.
    if ((pending_ < 0) != (angleDelta < 0)) pending_ = 0;
    pending_ += angleDelta;
    if (std::abs(pending_) < kNotch) return 0;
    const int step = pending_ > 0 ? 1 : -1;
    // What is beyond a whole notch waits for the next events; a spin's further notches go.
    pending_ %= kNotch;
    return step;
  }

private:
  int pending_ = 0;  // angle units gathered, in the direction of the last delta
};
