// The shared series of a graph and the scales of its plot: time and value to plot coordinates and
// back, the tick intervals, the ranges that samples widen or that stay fixed, the selection, and
// the nearest sample of the read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "script/global_mutexes.h"
#include "script/graph_data.h"

namespace {

GraphScale Scale(double timeExtent, double curMin, double curMax, int plotWidth = 1000, int plotHeight = 500) {
  GraphScale scale;
  scale.timeExtent = timeExtent;
  scale.curMin = curMin;
  scale.curMax = curMax;
  scale.plotWidth = plotWidth;
  scale.plotHeight = plotHeight;
  scale.hasSeries = true;
  return scale;
}

TEST(GraphScaleTest, ValueToY) {
  struct Case {
    double curMin, curMax, v;
    bool hasSeries;
    double y;
  };
  // The plot runs from y = -100 (top) down to -600 (the time axis) for a height of 500.
  for (const Case& c : std::vector<Case>{
           {0, 10, 0, true, -600},       // the minimum lies on the time axis
           {0, 10, 10, true, -100},      // the maximum at the top
           {0, 10, 5, true, -350},
           {-1, 1, 0.001, true, -350},   // 250.25 rounds to 250
           {-1, 1, 0.003, true, -349},   // 250.75 rounds up
           {0, 10, 20, true, 400},       // outside a fixed range: outside the plot
           {3, 3, 3, true, -600},        // no range: the time axis
           {0, 10, 5, false, -600},      // no series: the time axis
       }) {
    SCOPED_TRACE(testing::Message() << c.curMin << ".." << c.curMax << " v=" << c.v);
    GraphScale scale = Scale(1, c.curMin, c.curMax);
    scale.hasSeries = c.hasSeries;
    EXPECT_EQ(scale.ValueToY(c.v), c.y);
  }
}

TEST(GraphScaleTest, TimeToXAndBack) {
  struct Case {
    double timeExtent, t, x;
  };
  for (const Case& c : std::vector<Case>{{2, 0, 150}, {2, 2, 1150}, {2, 1, 650}, {3, 1, 483}, {0, 0, 150}, {0, 4.4, 154}}) {
    SCOPED_TRACE(testing::Message() << "extent " << c.timeExtent << " t=" << c.t);
    EXPECT_EQ(Scale(c.timeExtent, 0, 1).TimeToX(c.t), c.x);
  }
  struct Back {
    double timeExtent, x;
    std::optional<double> t;
  };
  for (const Back& c : std::vector<Back>{{2, 150, 0.0},
                                         {2, 650, 1.0},
                                         {2, 1150, 2.0},
                                         {2, 149, std::nullopt},    // left of the plot
                                         {2, 1151, std::nullopt},   // right of it
                                         {0, 650, std::nullopt}}) {  // nothing sampled yet
    SCOPED_TRACE(testing::Message() << "extent " << c.timeExtent << " x=" << c.x);
    EXPECT_EQ(Scale(c.timeExtent, 0, 1).XToTime(c.x), c.t);
  }
}

TEST(GraphScaleTest, YToValueOnlyInsideThePlot) {
  const GraphScale scale = Scale(1, -2, 2);
  EXPECT_EQ(scale.YToValue(-600), -2.0);
  EXPECT_EQ(scale.YToValue(-100), 2.0);
  EXPECT_EQ(scale.YToValue(-350), 0.0);
  EXPECT_EQ(scale.YToValue(-99), std::nullopt);
  EXPECT_EQ(scale.YToValue(-601), std::nullopt);
  EXPECT_EQ(Scale(0, -2, 2).YToValue(-350), std::nullopt);
}

TEST(GraphScaleTest, TickIntervals) {
  struct Case {
    int size;
    int intervals;
  };
  // Height / 75, rounded down to 20, 10 or 5, else kept, at least 1.
  for (const Case& c : std::vector<Case>{{500, 5}, {300, 4}, {74, 1}, {0, 1}, {749, 5}, {750, 10}, {1499, 10}, {1500, 20}, {9000, 20}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(ValueTickIntervals(c.size), c.intervals);
  }
  // Width / 200 the same way, then at most the number of samples.
  struct TimeCase {
    int width;
    std::size_t points;
    int intervals;
  };
  for (const TimeCase& c : std::vector<TimeCase>{{1000, 100, 5}, {600, 100, 3}, {4000, 100, 20}, {1000, 2, 2}, {1000, 1, 1}, {100, 50, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.points);
    EXPECT_EQ(TimeTickIntervals(c.width, c.points), c.intervals);
  }
}

class GraphDataTest : public ::testing::Test {
protected:
  GraphSeriesInfo SeriesAt(std::size_t i) {
    CMutexLock lock(g_graphMutex);
    return data.Series().at(i);
  }
  CGraphData data;
};

TEST_F(GraphDataTest, SamplesWidenTheRangeUnlessItIsFixed) {
  data.AddSeries(0, 0, 0xFF123456, 0, L"free");
  data.AddSeries(-1, 1, 0, kGraphMinY | kGraphMaxY, L"fixed");
  data.AddSeries(5, 0, 0, kGraphMinY | kGraphOnUpdate, L"floor");
  for (double v : {2.0, -3.0, 4.0})
    for (std::size_t s = 0; s < 3; ++s) data.AddPoint(s, {1.0, v});
  EXPECT_EQ(SeriesAt(0).curMin, -3.0);
  EXPECT_EQ(SeriesAt(0).curMax, 4.0);
  EXPECT_EQ(SeriesAt(0).color, 0x123456u);
  EXPECT_EQ(SeriesAt(1).curMin, -1.0);
  EXPECT_EQ(SeriesAt(1).curMax, 1.0);
  EXPECT_EQ(SeriesAt(2).curMin, 5.0);
  EXPECT_EQ(SeriesAt(2).curMax, 4.0);
  EXPECT_EQ(SeriesAt(2).flags, kGraphMinY | kGraphOnUpdate);
  // An index without a series is ignored.
  data.AddPoint(3, {2.0, 1.0});
  CMutexLock lock(g_graphMutex);
  EXPECT_EQ(data.Points().size(), 3u);
  EXPECT_EQ(data.TimeExtent(), 1.0);
}

TEST_F(GraphDataTest, ASampleThatIsNotANumberLeavesTheRangeAlone) {
  data.AddSeries(0, 0, 0, 0, L"s");
  data.AddPoint(0, {0.0, std::numeric_limits<double>::quiet_NaN()});
  data.AddPoint(0, {1.0, 2.0});
  data.AddPoint(0, {2.0, std::numeric_limits<double>::infinity()});
  data.AddPoint(0, {3.0, -1.0});
  EXPECT_EQ(SeriesAt(0).curMin, -1.0);
  EXPECT_EQ(SeriesAt(0).curMax, 2.0);
  CMutexLock lock(g_graphMutex);
  EXPECT_EQ(data.Points()[0].size(), 4u);
}

TEST_F(GraphDataTest, SelectionWrapsBothWays) {
  data.SelectNext(false);
  EXPECT_EQ(data.Selected(), -1);
  for (int i = 0; i < 3; ++i) data.AddSeries(0, 0, 0, 0, L"s");
  EXPECT_EQ(data.Selected(), 0);
  std::vector<int> forwards;
  for (int i = 0; i < 4; ++i) {
    data.SelectNext(false);
    forwards.push_back(data.Selected());
  }
  EXPECT_EQ(forwards, (std::vector<int>{1, 2, 0, 1}));
  std::vector<int> backwards;
  for (int i = 0; i < 4; ++i) {
    data.SelectNext(true);
    backwards.push_back(data.Selected());
  }
  EXPECT_EQ(backwards, (std::vector<int>{0, 2, 1, 0}));
  const std::uint32_t generation = data.Generation();
  data.ClearData();
  EXPECT_EQ(data.Selected(), -1);
  EXPECT_NE(data.Generation(), generation);
}

TEST_F(GraphDataTest, NearestSample) {
  data.AddSeries(0, 0, 0, 0, L"s");
  // Samples at t = 0, 1, 2, 4 with values 0..3: x = 150, 400, 650, 1150 in a plot 1000 wide.
  const std::vector<GraphPoint> points{{0, 0}, {1, 1}, {2, 2}, {4, 3}};
  for (const GraphPoint& p : points) data.AddPoint(0, p);
  struct Case {
    double x;
    double t;  // of the sample found
  };
  for (const Case& c : std::vector<Case>{{150, 0}, {270, 0}, {280, 1}, {400, 1}, {524, 1}, {526, 2}, {899, 2}, {901, 4}, {1150, 4}}) {
    SCOPED_TRACE(c.x);
    const std::optional<GraphSample> sample = data.FindNearestSample(c.x, -350);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->t, c.t);
    EXPECT_EQ(sample->x, data.ScaleOf(0).TimeToX(c.t));
    EXPECT_EQ(sample->y, data.ScaleOf(0).ValueToY(sample->v));
  }
  // Outside the plot rectangle there is none.
  EXPECT_FALSE(data.FindNearestSample(149, -350));
  EXPECT_FALSE(data.FindNearestSample(400, -50));
  EXPECT_FALSE(data.FindNearestSample(400, -650));
}

TEST_F(GraphDataTest, NoNearestSampleWithoutSelectionSamplesOrAPlaceOnScreen) {
  EXPECT_FALSE(data.FindNearestSample(400, -350));
  data.AddSeries(0, 1, 0, kGraphMinY | kGraphMaxY, L"s");
  EXPECT_FALSE(data.FindNearestSample(400, -350));
  // A value far beyond the fixed range cannot be placed.
  data.AddPoint(0, {1, 1e12});
  EXPECT_FALSE(data.FindNearestSample(1150, -350));
  data.AddPoint(0, {2, 0.5});
  EXPECT_TRUE(data.FindNearestSample(1150, -350));
}

}  // namespace
