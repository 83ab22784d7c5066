// Turns wheel angle deltas into line steps. A notch of a mouse wheel is 120 units; a touchpad or
// a fine-grained wheel sends many small deltas that add up to it, and a fast spin may arrive as one
// event of several notches. One line per 120 units gathered in one direction, whatever the events.
#pragma once

#include <cstdlib>

class CWheelSteps {
public:
  // Angle units of one notch.
  static constexpr int kNotch = 120;

  // The lines to scroll for this delta: positive up (a positive delta), negative down, or 0.
  int Add(int angleDelta) {
    if (angleDelta == 0) return 0;
    // A turn the other way starts afresh.
    if ((pending_ < 0) != (angleDelta < 0)) pending_ = 0;
    pending_ += angleDelta;
    const int lines = pending_ / kNotch;
    // What is short of a whole notch waits for the next events.
    pending_ %= kNotch;
    return lines;
  }

private:
  int pending_ = 0;  // angle units gathered, in the direction of the last delta
};
