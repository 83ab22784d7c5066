// The past values of a State that its `delay` method reads: (time, value) pairs, oldest first,
// kept back to the longest delay asked for and never more than kMaxEntries.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

class CDelayHistory {
public:
  static constexpr std::size_t kMaxEntries = 32000;

  // Appends the value at a step's start (s).
  void Append(double time, double value) { entries_.emplace_back(time, value); }
  // Drops what no delay up to longestDelay (s) can reach any more at a step that began at
  // prevTime (s); the cap applies also while that time lies before 0.
  void Trim(double prevTime, double longestDelay);
  // A rejected step: its entry goes, unless it is the only one.
  void DropNewest();
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  // The value at target (s), interpolated between the entries around it, or between the newest
  // and (now, current) after it; 0 before the oldest entry.
  double ValueAt(double target, double now, double current) const;

private:
  std::deque<std::pair<double, double>> entries_;
};
