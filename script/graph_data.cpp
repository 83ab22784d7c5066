#include "script/graph_data.h"

#include <algorithm>
#include <cmath>

#include "script/global_mutexes.h"

// --- Scales ---------------------------------------------------------------------------------------

double GraphScale::TimeToX(double t) const {
  // Before any sample the time axis has no length: times are placed one unit per second.
  if (timeExtent == 0.0) return std::floor(t + 0.5) + kGraphLeftMargin;
  return std::floor(t / timeExtent * plotWidth + 0.5) + kGraphLeftMargin;
}

double GraphScale::ValueToY(double v) const {
  if (!hasSeries || curMax == curMin) return Bottom();
  return std::floor((v - curMin) / (curMax - curMin) * plotHeight + 0.5) - plotHeight - kGraphTopMargin;
}

std::optional<double> GraphScale::XToTime(double x) const {
  const double dx = x - kGraphLeftMargin;
  if (timeExtent == 0.0 || plotWidth == 0 || dx < 0.0 || dx > plotWidth) return std::nullopt;
  return timeExtent * dx / plotWidth;
}

std::optional<double> GraphScale::YToValue(double y) const {
  const double dy = y + plotHeight + kGraphTopMargin;
  if (timeExtent == 0.0 || plotHeight == 0 || dy < 0.0 || dy > plotHeight) return std::nullopt;
  return curMin + (curMax - curMin) * dy / plotHeight;
}

namespace {

// Round interval counts: 20, 10 or 5 when there is room for them, else what fits, at least 1.
int RoundIntervals(int n) {
  if (n >= 20) return 20;
  if (n >= 10) return 10;
  if (n >= 5) return 5;
  return std::max(n, 1);
}

}  // namespace

int ValueTickIntervals(int plotHeight) { return RoundIntervals(plotHeight / 75); }

int TimeTickIntervals(int plotWidth, std::size_t pointCount) {
  const int m = RoundIntervals(plotWidth / 200);
  return pointCount < static_cast<std::size_t>(m) ? std::max(static_cast<int>(pointCount), 1) : m;
}

// --- Series and samples ---------------------------------------------------------------------------

int CGraphData::AddSeries(double fixedMin, double fixedMax, std::uint32_t color, int flags,
                          const std::wstring& name) {
  if ((flags & kGraphSamplingBits) == 0) flags |= kGraphOnSim;
  GraphSeriesInfo info;
  info.fixedMin = fixedMin;
  info.fixedMax = fixedMax;
  info.color = color & 0x00FFFFFF;
  info.flags = flags;
  info.name = name;
  CMutexLock lock(g_graphMutex);
  series_.push_back(std::move(info));
  points_.emplace_back();
  if (selected_ < 0) selected_ = 0;
  return flags;
}

void CGraphData::AddPoint(std::size_t series, GraphPoint point) {
  CMutexLock lock(g_graphMutex);
  if (series >= series_.size() || series >= points_.size()) return;
  GraphSeriesInfo& info = series_[series];
  std::vector<GraphPoint>& points = points_[series];
  const bool fixedMin = (info.flags & kGraphMinY) != 0;
  const bool fixedMax = (info.flags & kGraphMaxY) != 0;
  // A value that is not finite is kept but never widens the range: one NaN or infinity would
  // otherwise leave the whole series without a scale for the rest of the run.
  const bool finite = std::isfinite(point.v);
  if (finite && !info.ranged) {
    info.curMin = fixedMin ? info.fixedMin : point.v;
    info.curMax = fixedMax ? info.fixedMax : point.v;
    info.ranged = true;
  }
  if (finite && !fixedMin) info.curMin = std::min(info.curMin, point.v);
  if (finite && !fixedMax) info.curMax = std::max(info.curMax, point.v);
  points.push_back(point);
  timeExtent_ = point.t;
}

void CGraphData::ClearData() {
  CMutexLock lock(g_graphMutex);
  series_.clear();
  points_.clear();
  timeExtent_ = 0.0;
  selected_ = -1;
  ++generation_;
}

// --- The window's side ----------------------------------------------------------------------------

void CGraphData::SetPlotSize(int width, int height) {
  CMutexLock lock(g_graphMutex);
  plotWidth_ = width;
  plotHeight_ = height;
}

int CGraphData::PlotWidth() const {
  CMutexLock lock(g_graphMutex);
  return plotWidth_;
}

int CGraphData::PlotHeight() const {
  CMutexLock lock(g_graphMutex);
  return plotHeight_;
}

int CGraphData::Selected() const {
  CMutexLock lock(g_graphMutex);
  return selected_;
}

void CGraphData::SelectNext(bool backwards) {
  CMutexLock lock(g_graphMutex);
  const int count = static_cast<int>(series_.size());
  if (count == 0) {
    selected_ = -1;
    return;
  }
  selected_ = ((selected_ + (backwards ? -1 : 1)) % count + count) % count;
}

std::uint32_t CGraphData::Generation() const {
  CMutexLock lock(g_graphMutex);
  return generation_;
}

GraphScale CGraphData::ScaleOf(int series) const {
  CMutexLock lock(g_graphMutex);
  GraphScale scale;
  scale.timeExtent = timeExtent_;
  scale.plotWidth = plotWidth_;
  scale.plotHeight = plotHeight_;
  if (series >= 0 && static_cast<std::size_t>(series) < series_.size()) {
    scale.curMin = series_[series].curMin;
    scale.curMax = series_[series].curMax;
    scale.hasSeries = true;
  }
  return scale;
}

std::optional<GraphSample> CGraphData::FindNearestSample(double x, double y) const {
  CMutexLock lock(g_graphMutex);
  if (selected_ < 0 || series_.size() != points_.size() || static_cast<std::size_t>(selected_) >= points_.size())
    return std::nullopt;
  const std::vector<GraphPoint>& points = points_[selected_];
  if (points.empty()) return std::nullopt;
  const GraphScale scale = ScaleOf(selected_);
  const std::optional<double> t = scale.XToTime(x);
  if (!t || !scale.YToValue(y)) return std::nullopt;
  // The last sample at or before the mouse time, or its successor when that lies closer.
  // (Times need not rise: a script may set the clock back between runs.)
  std::size_t c = std::find_if(points.begin(), points.end(), [&t](const GraphPoint& p) { return p.t > *t; }) -
                  points.begin();
  if (c > 0) --c;
  if (c + 1 < points.size() &&
      std::fabs(scale.TimeToX(points[c + 1].t) - x) < std::fabs(scale.TimeToX(points[c].t) - x))
    ++c;
  GraphSample sample{points[c].t, points[c].v, scale.TimeToX(points[c].t), scale.ValueToY(points[c].v)};
  // Too far out to place on the screen (a NaN fails here as well).
  if (!(std::fabs(sample.x) < kGraphCoordinateLimit) || !(std::fabs(sample.y) < kGraphCoordinateLimit))
    return std::nullopt;
  return sample;
}
