// The script class `Graph` through the executing walker, against a main frame that records the
// panes it is asked for: titles, series with their modes, sampling by update, WaitFrame and the
// simulation's mask, a graph without a pane, a pane that closed first, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/graph.h"
#include "script/graph_data.h"
#include "script/global_mutexes.h"
#include "script/simulation_time.h"
#include "tests/interp/script_run_fixture.h"

namespace {

// Each test runs a script to its end and then looks at what is left: the CGraph held by a root
// variable, the panes recorded by the frame, and the CGraphData behind the graph, whose series and
// points are read under g_graphMutex.
class GraphTest : public ScriptRunTest {
protected:
  // Panes are on before any script runs, because the frame is asked for one when `Graph` is
  // constructed.
  GraphTest() { frame_.showsGraphPanes = true; }
  // The clock is a global that outlives the fixture, so a time set by one test would otherwise
  // show up in the samples of the next, which expect 0.0.
  ~GraphTest() override { g_simTime = 0.0; }

  // Gives null when the variable holds no object, so callers assert the result before they use it.
  CGraph* GraphVariable(const wchar_t* name) {
    CScriptObject* object = RootVariable(name).ToObject();
    return object ? object->AsGraph() : nullptr;
  }
  // The samples of a series, copied under the graphs' mutex.
  static std::vector<GraphPoint> Points(const CGraph& graph, std::size_t series) {
    // The lock lasts until the returned copy is made, so callers can compare points without
    // holding it. An index past the last series gives an empty list, the same as a series with no
    // samples.
    CMutexLock lock(g_graphMutex);
    const auto& points = graph.Data()->Points();
    return series < points.size() ? points[series] : std::vector<GraphPoint>();
  }
  static std::size_t SeriesCount(const CGraph& graph) {
    CMutexLock lock(g_graphMutex);
    return graph.Data()->Series().size();
  }
};

TEST_F(GraphTest, AsksTheFrameForAPaneTitledByTheFirstArgument) {
  struct Case {
    const wchar_t* construction;
    const wchar_t* title;
  };
  // A missing or empty title becomes "untitled" and a number becomes its text. Further arguments
  // leave the title alone.
  for (const Case& c : std::vector<Case>{{L"Graph()", L"untitled"},
                                         {L"Graph(42)", L"42"},
                                         {L"Graph(\"\")", L"untitled"},
                                         {L"Graph(\"speed\", 3, 4)", L"speed"},
                                         {L"Graph(2.5)", L"2.5"}}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.construction)));
    // The frame's record grows from case to case, so each one checks for a single new entry and
    // reads the newest.
    const std::size_t before = frame_.GraphPanes().size();
    Output(std::wstring(L"var g = ") + c.construction + L"; print(g);");
    ASSERT_EQ(frame_.GraphPanes().size(), before + 1);
    EXPECT_EQ(frame_.GraphPanes().back().title, c.title);
    EXPECT_EQ(GraphVariable(L"g")->AsTypeName(), std::wstring(L"Graph '") + c.title + L"'");
  }
}

TEST_F(GraphTest, AddSeriesTakesOneToSixArguments) {
  for (const wchar_t* call : {L"g.addSeries();", L"g.addSeries(f, 0, 1, 0, 0, \"a\", 7);"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(call)));
    const std::wstring error = Error(std::wstring(L"function f() { return 1; };\nvar g = Graph();\n") + call);
    EXPECT_NE(error.find(L"(3, "), std::wstring::npos) << error;
    EXPECT_NE(error.find(L"): E109: addSeries: 1 to 6 arguments expected"), std::wstring::npos) << error;
  }
  // Six arguments are accepted, and the call yields no value, which prints as "?".
  EXPECT_EQ(Output(L"function f() { return 1; }; var g = Graph(); print(g.addSeries(f, 0, 1, 0, 0, \"a\"));"),
            L"?");
}

TEST_F(GraphTest, SeriesKeepTheirRangeColourFlagsAndName) {
  // The second series names only a range flag and the third names its own sampling bit, so only
  // the third goes without kGraphOnSim. Adding flags works like or-ing them because these share no
  // bits.
  Output(
      L"function f() { return 1; };\n"
      L"var g = Graph();\n"
      L"g.addSeries(f);\n"
      L"g.addSeries(f, -1, 2, RGB(0, 255, 0), GRAPH_MIN_Y, \"speed\");\n"
      L"g.addSeries(f, 0, 0, RGB(1, 2, 3, 4), GRAPH_ON_UPDATE + GRAPH_MAX_Y);\n");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  // Without a sampling bit a series is sampled after simulation runs.
  EXPECT_EQ(graph->Modes(), (std::vector<int>{kGraphOnSim, kGraphOnSim | kGraphMinY, kGraphOnUpdate | kGraphMaxY}));
  // Held to the end of the test, since `series` refers into the shared data and is not a copy.
  CMutexLock lock(g_graphMutex);
  const auto& series = graph->Data()->Series();
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[0].name, L"untitled");
  EXPECT_EQ(series[0].color, 0u);
  EXPECT_EQ(series[1].name, L"speed");
  EXPECT_EQ(series[1].fixedMin, -1.0);
  EXPECT_EQ(series[1].fixedMax, 2.0);
  EXPECT_EQ(series[1].color, 0x00FF00u);  // the alpha part is dropped
  // Red is the high byte: RGB(1, 2, 3, 4) gives 0x010203, and the 4 leaves no trace.
  EXPECT_EQ(series[2].color, 0x010203u);
  // The first series is the selected one once series exist; emptied data has -1 instead.
  EXPECT_EQ(graph->Data()->Selected(), 0);
}

TEST_F(GraphTest, EachSeriesIsSampledOnlyByItsOwnOccasion) {
  // `next` counts its own calls, so its samples show how often it ran as well as what it returned.
  Output(
      L"var n = 0;\n"
      L"function next() { n = n + 1; return n; };\n"
      L"function half() { return 0.5; };\n"
      L"var g = Graph();\n"
      L"g.addSeries(next, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.addSeries(half, 0, 0, 0, GRAPH_ON_WAITFRAME);\n"
      L"g.addSeries(half);\n"
      L"g.update(); g.update(7); WaitFrame(); g.update();\n");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  // One point per update, with the source's value at the simulation time.
  const std::vector<GraphPoint> updates = Points(*graph, 0);
  // Three updates give 1, 2, 3. Had WaitFrame called `next` too, the last value would be 4. The
  // argument in update(7) changes neither the time nor the value.
  ASSERT_EQ(updates.size(), 3u);
  for (std::size_t i = 0; i < updates.size(); ++i) {
    EXPECT_EQ(updates[i].t, 0.0);
    EXPECT_EQ(updates[i].v, static_cast<double>(i + 1));
  }
  EXPECT_EQ(Points(*graph, 1).size(), 1u);
  EXPECT_EQ(Points(*graph, 2).size(), 0u);
  // Three updates and one WaitFrame add up to a single repaint, so an update does not repaint each
  // time.
  EXPECT_EQ(frame_.GraphRepaints(), 1);

  // The simulation's sampling takes the time of the clock.
  g_simTime = 1.5;
  // Called on the root directly, with the mask a simulation run would use; only the series added
  // without flags matches it.
  root_.SampleGraphs(kGraphOnSim);
  const std::vector<GraphPoint> sim = Points(*graph, 2);
  ASSERT_EQ(sim.size(), 1u);
  EXPECT_EQ(sim[0].t, 1.5);
  EXPECT_EQ(sim[0].v, 0.5);
  EXPECT_EQ(Points(*graph, 0).size(), 3u);
}

TEST_F(GraphTest, WithoutAPaneSeriesAreTakenAndNeverSampled) {
  // Has to come before the script, which constructs the graph.
  frame_.showsGraphPanes = false;
  Output(
      L"var n = 0;\n"
      L"function next() { n = n + 1; return n; };\n"
      L"var g = Graph(\"quiet\");\n"
      L"g.addSeries(next, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.addSeries(next, 0, 0, 0, GRAPH_ON_WAITFRAME);\n"
      L"g.update(); WaitFrame();\n"
      L"print(n);");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(frame_.GraphPanes().back().title, L"quiet");
  // Each series still has an entry, but with mode 0 in place of the flags it was given, so no
  // sampling mask can match it.
  EXPECT_EQ(graph->Modes(), (std::vector<int>{0, 0}));
  EXPECT_EQ(SeriesCount(*graph), 0u);
  // The sources were never called.
  EXPECT_EQ(RootVariable(L"n").ToInt(), 0);
}

TEST_F(GraphTest, APaneThatClosedFirstStopsTheSampling) {
  Output(
      L"var n = 0;\n"
      L"function next() { n = n + 1; return n; };\n"
      L"var g = Graph();\n"
      L"g.addSeries(next, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.update();\n");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  // Closes the data from the pane's side while the script's graph is still alive.
  graph->Data()->MarkClosed();
  value result;
  // Goes straight to the method, so the graph and `n` from the finished script are still there to
  // check.
  graph->update(result, &root_, {});
  EXPECT_EQ(Points(*graph, 0).size(), 1u);
  // Still 1 from the script's own update: the source is not even called, rather than called and
  // its value dropped.
  EXPECT_EQ(RootVariable(L"n").ToInt(), 1);
}

TEST_F(GraphTest, ASourceMayAddSeriesWhileItIsSampled) {
  // Each sample adds many series, so the list of sources moves while its source runs; the new
  // series are sampled in the same round when their mode matches.
  Output(
      L"var g = Graph();\n"
      L"function one() { return 1; };\n"
      L"function grow() { for (var i = 0; i < 40; i = i + 1) g.addSeries(one, 0, 0, 0, GRAPH_ON_WAITFRAME); return 2; };\n"
      L"g.addSeries(grow, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.update();\n");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  // The `grow` series plus the 40 it added in its one call. A reference to its entry held across
  // that call could dangle when the list reallocates.
  EXPECT_EQ(graph->Modes().size(), 41u);
  const std::vector<GraphPoint> points = Points(*graph, 0);
  // The value returned by `grow` still lands in series 0 after the list has grown.
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].v, 2.0);
}

TEST_F(GraphTest, ASourceThatCannotBeCalledEndsTheRunAtTheSample) {
  const std::wstring error = Error(
      L"var g = Graph();\n"
      L"g.addSeries(5, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.update();");
  EXPECT_NE(error.find(L"(3, "), std::wstring::npos) << error;
  EXPECT_NE(error.find(L"E130: Value does not evaluate to a function"), std::wstring::npos) << error;
}

TEST_F(GraphTest, ANewRunEmptiesThePaneAndTheGoneGraphClosesIt) {
  Output(
      L"function one() { return 1; };\n"
      L"var g = Graph();\n"
      L"g.addSeries(one, 0, 0, 0, GRAPH_ON_UPDATE);\n"
      L"g.update();\n");
  // This shared pointer keeps the data alive after the graph is gone. The CGraph itself must not
  // be used after StartRun.
  const std::shared_ptr<CGraphData> data = GraphVariable(L"g")->Data();
  StartRun();
  {
    // Locked in a block of its own, so the mutex is free again before the frame is asked about its
    // panes.
    CMutexLock lock(g_graphMutex);
    EXPECT_TRUE(data->Series().empty());
    EXPECT_TRUE(data->Points().empty());
    EXPECT_EQ(data->Selected(), -1);
  }
  const auto removed = frame_.RemovedGraphPanes();
  ASSERT_EQ(removed.size(), 1u);
  // Compares pointers, so the pane removed must be the one showing this very data, not merely one
  // with equal contents.
  EXPECT_EQ(removed[0], data);
}

TEST_F(GraphTest, TheInspectLineNamesTheGraph) {
  Output(L"var g = Graph(\"forces\");");
  CGraph* graph = GraphVariable(L"g");
  ASSERT_NE(graph, nullptr);
  // Records inserted lines and hands out their running count as the item, so the first insertion
  // returns 1.
  struct Tree : IInspectTree {
    InspectItem InsertItem(const std::wstring& text, int image, int, std::intptr_t, InspectItem) override {
      lines.push_back(text + L" #" + std::to_wstring(image));
      return static_cast<InspectItem>(lines.size());
    }
    InspectItem InsertItemWithTip(const std::wstring&, const std::wstring&, int, InspectItem) override { return 0; }
    std::vector<std::wstring> lines;
  } tree;
  std::vector<CScriptObject*> expanding;
  // With item 0 the graph inserts its line and returns the new item. The two calls below pass item
  // 5, get 5 back and add nothing, which leaves one line after three calls.
  EXPECT_EQ(graph->AddInspectItems(tree, 0, L"g", expanding, 0, true), InspectItem{1});
  EXPECT_EQ(graph->AddInspectItems(tree, 5, L"g", expanding, 1, true), InspectItem{5});
  EXPECT_EQ(graph->AddInspectItems(tree, 5, L"", expanding, 3, true), InspectItem{5});
  EXPECT_EQ(tree.lines, std::vector<std::wstring>{L"g = Graph 'forces' #7"});
}

}  // namespace
