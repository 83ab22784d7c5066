#include "scene/graph.h"

#include "script/error.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/simulation_time.h"

namespace {

constexpr int kInspectImageGraph = 7;

}  // namespace

CGraph::CGraph(const ValueList& args) {
  if (!args.empty()) title_ = args[0].Deref().ToString();
  if (title_.empty()) title_ = L"untitled";
  // The frame answers at once; without a pane the graph simply draws nothing.
  hasPane_ = g_mainFrame && g_mainFrame->AddGraphPane(title_, data_);
}

CGraph::~CGraph() {
  if (hasPane_ && g_mainFrame) g_mainFrame->RemoveGraphPane(data_);
}

void CGraph::Reset() {
  CScriptObject::Reset();
  data_->ClearData();
}

InspectItem CGraph::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& /*expanding*/, int category, bool /*display*/) {
  if (name.empty() || (category != 0 && category != 3)) return parent;
  return tree.InsertItem(name + L" = " + AsTypeName(), kInspectImageGraph, kInspectImageGraph, 0, parent);
}

value& CGraph::addSeries(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.empty() || args.size() > 6) throw CError(kMsgArgumentCountRange, L"addSeries", 1, 6);
  const double fixedMin = args.size() > 1 ? args[1].ToDouble() : 0.0;
  const double fixedMax = args.size() > 2 ? args[2].ToDouble() : 0.0;
  // The script's colour is 0xAARRGGBB; black by default.
  const auto color = args.size() > 3 ? static_cast<std::uint32_t>(args[3].ToInt()) : 0u;
  const int flags = args.size() > 4 ? args[4].ToInt() : kGraphOnSim;
  const std::wstring name = args.size() > 5 ? args[5].ToString() : L"untitled";
  sources_.push_back(args[0].Deref());
  modes_.push_back(0);
  // A series of a graph without a pane keeps mode 0 and is never sampled.
  if (IsShown()) modes_.back() = data_->AddSeries(fixedMin, fixedMax, color, flags, name);
  return result;
}

value& CGraph::update(value& result, CContext* /*callingScope*/, const ValueList& /*args*/) {
  SampleSeries(g_rootContext, kGraphOnUpdate);
  return result;
}

void CGraph::SampleSeries(CContext* context, int modeMask) {
  if (!IsShown() || sources_.empty()) return;
  // One time for every series of this call.
  const double t = g_simTime.load();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if ((modes_[i] & modeMask) == 0) continue;
    // A copy: the source may add series to this graph, which moves the list.
    const value source = sources_[i];
    value sample;
    value::Call(context, sample, source, ValueList());
    data_->AddPoint(i, GraphPoint{t, sample.ToDouble()});
  }
}
