// The series of one graph and the scales that place them in its plot. The script's `Graph` adds
// samples on the script thread and its window draws them on the user-interface thread; neither
// holds the other, both hold this object.
//
// Threads: every member that reads or changes the series, the points, the selection or the plot
// size takes g_graphMutex (recursive), so a window that draws holds it over the whole picture and
// a sample lands before or after it, never inside. The closed flag is atomic: the window sets it
// when it goes, and the graph then stops sampling without asking the window anything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Series flags: fixed value limits and when a series is sampled.
inline constexpr int kGraphMinY = 1;
inline constexpr int kGraphMaxY = 2;
inline constexpr int kGraphOnSim = 0x1000;
inline constexpr int kGraphOnWaitFrame = 0x2000;
inline constexpr int kGraphOnUpdate = 0x4000;
inline constexpr int kGraphSamplingBits = kGraphOnSim | kGraphOnWaitFrame | kGraphOnUpdate;

// Plot geometry in logical units of 0.1 mm, x to the right and y upwards, with the window's top
// left corner at (0, 0): room for the value labels on the left, for the name above, and a free
// border on the right and below.
inline constexpr int kGraphLeftMargin = 150;
inline constexpr int kGraphTopMargin = 100;
inline constexpr int kGraphRightMargin = 100;
inline constexpr int kGraphBottomMargin = 100;
inline constexpr int kGraphInitialPlotWidth = 1000;
inline constexpr int kGraphInitialPlotHeight = 500;
// Plot coordinates from this magnitude on are not drawn or read out.
inline constexpr double kGraphCoordinateLimit = 67108864.0;  // 2^26

// One sample: simulation time (s) and value.
struct GraphPoint {
  double t = 0.0;
  double v = 0.0;
};

// One series as addSeries gave it, with its current value range.
struct GraphSeriesInfo {
  double fixedMin = 0.0;
  double fixedMax = 0.0;
  std::uint32_t color = 0;  // 0x00RRGGBB
  double curMin = 0.0;
  double curMax = 0.0;
  int flags = 0;
  std::wstring name;
  bool ranged = false;  // a finite sample has set curMin and curMax
};

// The scales of one series in a plot: time to x and value to y, and back. Coordinates are whole
// logical units, kept as doubles so that a value far outside the range cannot overflow.
struct GraphScale {
  double timeExtent = 0.0;  // s: the time axis runs from 0 to it
  int plotWidth = kGraphInitialPlotWidth;
  int plotHeight = kGraphInitialPlotHeight;
  double curMin = 0.0;
  double curMax = 0.0;
  bool hasSeries = false;

  // y of the time axis (the bottom of the plot).
  double Bottom() const { return -kGraphTopMargin - plotHeight; }
  double TimeToX(double t) const;
  double ValueToY(double v) const;
  // Defined only over the plot rectangle of a graph that has samples.
  std::optional<double> XToTime(double x) const;
  std::optional<double> YToValue(double y) const;
};

// How many intervals the value axis of a plot of that height gets: 1, 2, 3, 4, 5, 10 or 20.
int ValueTickIntervals(int plotHeight);
// How many intervals the time axis gets for that width and number of samples (at most the
// samples, at least 1).
int TimeTickIntervals(int plotWidth, std::size_t pointCount);

// The sample of a series nearest to a plot point, with its position.
struct GraphSample {
  double t = 0.0;
  double v = 0.0;
  double x = 0.0;
  double y = 0.0;
};

class CGraphData {
public:
  // --- Script thread ---
  // Adds a series (the colour in the script's 0xAARRGGBB form, of which the alpha is dropped);
  // flags without a sampling bit are sampled after simulation steps. Selects it when it is the
  // only series. Returns the series' flags.
  int AddSeries(double fixedMin, double fixedMax, std::uint32_t color, int flags, const std::wstring& name);
  // Appends a sample to a series and widens its range (unless fixed); an index without a series
  // is ignored. Nothing is repainted here.
  void AddPoint(std::size_t series, GraphPoint point);

  // --- Either thread ---
  // Removes every series and sample; the generation moves on so the window starts afresh.
  void ClearData();
  // The window is gone: the graph samples no more.
  void MarkClosed() { closed_.store(true); }
  bool IsClosed() const { return closed_.load(); }

  // --- The window's side, each under g_graphMutex ---
  void SetPlotSize(int width, int height);
  int PlotWidth() const;
  int PlotHeight() const;
  int Selected() const;
  // The next series (the previous with backwards), wrapping around; -1 without series.
  void SelectNext(bool backwards);
  std::uint32_t Generation() const;
  // The scales of a series (without a series: only the time axis is meaningful).
  GraphScale ScaleOf(int series) const;
  // The sample of the selected series nearest to the point (logical units): its successor when
  // that is strictly closer in x. None without a selection or samples, outside the plot, or too
  // far away to draw.
  std::optional<GraphSample> FindNearestSample(double x, double y) const;

  // Direct access for drawing: only while the caller holds g_graphMutex.
  const std::vector<GraphSeriesInfo>& Series() const { return series_; }
  const std::vector<std::vector<GraphPoint>>& Points() const { return points_; }
  double TimeExtent() const { return timeExtent_; }

private:
  std::vector<std::vector<GraphPoint>> points_;
  std::vector<GraphSeriesInfo> series_;
  double timeExtent_ = 0.0;  // s: time of the last sample of any series
  int plotWidth_ = kGraphInitialPlotWidth;
  int plotHeight_ = kGraphInitialPlotHeight;
  int selected_ = -1;
  std::uint32_t generation_ = 0;
  std::atomic<bool> closed_{false};
};
