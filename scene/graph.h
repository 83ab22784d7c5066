// The script class `Graph`: plots quantities over simulation time. Each series has a source (a
// function or an object's member that yields a number) and a sampling mode; the program samples
// it after simulation runs, at every WaitFrame, or when the script calls `update`. The samples go
// to a data object that the graph's pane draws; the graph asks the main frame for that pane once,
// at construction, and without one (no windows, or the pane closed) it samples nothing.
//
// Threads: construction, sampling and `addSeries` run on the script thread; the data object
// guards the samples with g_graphMutex. The destructor may run on the thread that collects the
// object; it only tells the frame, which never waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "script/graph_data.h"
#include "script/script_object.h"

class CGraph : public CScriptObject {
public:
  // The title is the text of the first argument ("untitled" without one or when it is empty);
  // further arguments are ignored.
  explicit CGraph(const ValueList& args);
  // Asks the frame to close the pane, when there is one.
  ~CGraph() override;

  std::wstring AsTypeName() override { return L"Graph '" + title_ + L"'"; }
  CGraph* AsGraph() override { return this; }
  // Empties the pane's series and samples; the sources and modes stay.
  void Reset() override;
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // --- Script members ---
  // addSeries(source [, min, max, color, flags, name]).
  value& addSeries(value& result, CContext* callingScope, const ValueList& args) override;
  // Samples the series of mode GRAPH_ON_UPDATE; arguments are ignored.
  value& update(value& result, CContext* callingScope, const ValueList& args) override;

  // Adds a point at the current simulation time to every series whose mode shares a bit with
  // the mask, calling its source without arguments in the context. A source's error ends the
  // sampling and reaches the caller.
  void SampleSeries(CContext* context, int modeMask);

  // --- For tests ---
  const std::wstring& Title() const { return title_; }
  const std::vector<int>& Modes() const { return modes_; }
  const std::shared_ptr<CGraphData>& Data() const { return data_; }
  bool HasPane() const { return hasPane_; }

private:
  // Whether samples still have somewhere to go.
  bool IsShown() const { return hasPane_ && !data_->IsClosed(); }

  std::shared_ptr<CGraphData> data_ = std::make_shared<CGraphData>();
  bool hasPane_ = false;        // the frame promised a pane at construction
  std::vector<value> sources_;  // per series, resolved copies
  std::vector<int> modes_;      // per series; 0 when the graph had no pane
  std::wstring title_;
};
