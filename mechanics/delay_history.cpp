#include "mechanics/delay_history.h"

#include <algorithm>

void CDelayHistory::Trim(double prevTime, double longestDelay) {
  while (entries_.size() > kMaxEntries) entries_.pop_front();
  const double cutoff = prevTime - longestDelay;
  if (cutoff <= 0 || entries_.size() < 2) return;
  // The entry just before the cut-off stays: a delay that reaches back to the cut-off
  // interpolates from it.
  auto firstKept = std::lower_bound(entries_.begin(), entries_.end(), cutoff,
                                    [](const std::pair<double, double>& entry, double t) { return entry.first < t; });
  if (firstKept == entries_.end() || firstKept == entries_.begin()) return;
  entries_.erase(entries_.begin(), firstKept - 1);
}

void CDelayHistory::DropNewest() {
  if (entries_.size() > 1) entries_.pop_back();
}

double CDelayHistory::ValueAt(double target, double now, double current) const {
  if (entries_.empty() || target < 0) return 0.0;
  // The newest entry at or before the target; the times rise from the oldest entry on.
  auto after = std::upper_bound(entries_.begin(), entries_.end(), target,
                                [](double t, const std::pair<double, double>& entry) { return t < entry.first; });
  if (after == entries_.begin()) return 0.0;
  const auto& [t1, y1] = *(after - 1);
  const auto [t2, y2] = after == entries_.end() ? std::make_pair(now, current) : *after;
  if (t2 - t1 <= 1e-32) return y1;
  return y1 + (target - t1) * (y2 - y1) / (t2 - t1);
}
