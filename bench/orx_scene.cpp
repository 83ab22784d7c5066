/*
 * Runs a benchmark scene inside the script interpreter and measures it. Building interprets the
 * scene's script in a cleared root; a timed run then calls the root's simulator object directly,
 * so no scene text is parsed on the clocks. End figures are read by evaluating small calls such as
 * EndState() in that same root. The steps share the root's variables, the global simulation time
 * and the stop deadline, so Build has to come first.
 */
#include "bench/orx_scene.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "interp/run_error_text.h"
#include "interp/script_walker.h"
#include "lang/script_parsing.h"
#include "mechanics/simulator.h"
#include "scene/scene.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/source_position.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"

namespace sim_bench {

namespace {

using Clock = std::chrono::steady_clock;

// The program's own walker, scene and simulator; the rest of the stand-ins record what they are
// asked. A run asks before every step whether to stop: after the deadline it is told to.
class CBenchServices : public CFakeRunServices {
public:
  IScriptWalker* CreateWalker(CContext* root) override { return new CScriptWalker(root); }
  CScriptObject* CreateScene() override { return new CScene; }
  CScriptObject* CreateSimulator() override { return new CSimulator; }
  bool IsStopRequested() override { return Clock::now() > deadline; }

  // The largest time point means no limit. Only Run sets an earlier one and puts this back
  // afterwards, so Build and MaxLinkError are not cut short by a budget.
  Clock::time_point deadline = Clock::time_point::max();
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// CPU time adds up over threads: two threads busy for 1 s give 2 s here against 1 s on the wall
// clock.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Member order is the order of construction: the frame before the root that writes to it.
struct COrxScene::Host {
  Host() {
    root.Start();
    fileIndex = frame.GetFileIndex(L"bench.orx");
  }
  // The root is stopped while the services and the frame are still alive; members are then
  // destroyed in reverse order, the root before both.
  ~Host() {
    root.Stop();
    SetSourcePosition(-1, -1, -1);
  }
  // The cast relies on CBenchServices::CreateWalker making a CScriptWalker.
  CScriptWalker& Walker() { return *static_cast<CScriptWalker*>(root.GetWalker()); }

  FakeMainFrame frame;
  ScopedMainFrame scopedFrame{frame};
  CBenchServices services;
  CRootContext root{services};
  std::int32_t fileIndex = 0;
};

COrxScene::COrxScene() : host_(std::make_unique<Host>()) {}

// Defaulted here because unique_ptr needs the complete Host to delete it.
COrxScene::~COrxScene() = default;

void COrxScene::Build(const SceneLayout& layout, const wchar_t* method) {
  // As every run begins: a reset root that is the current scope.
  host_->root.Clear();
  host_->Walker().SetCurrentScope(&host_->root);
  Evaluate(SceneScript(layout, method));
}

RunTimes COrxScene::Run(double duration, double budget) {
  CScriptObject* simulator = host_->root.GetSimulator();
  const double t0 = g_simTime;
  value result;
  const Clock::time_point start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  host_->services.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
  simulator->run(result, &host_->root, ValueList{value(duration)});
  RunTimes times;
  times.cpu = ProcessCpuSeconds() - cpuStart;
  times.wall = Seconds(Clock::now() - start);
  host_->services.deadline = Clock::time_point::max();
  // Taken from the simulation clock, not from duration, so a run stopped by the budget reports
  // only the time it reached.
  times.simulated = g_simTime - t0;
  return times;
}

EndState COrxScene::Measure() {
  const std::vector<double> numbers = Evaluate(L"EndState();");
  if (numbers.size() != 3) throw std::runtime_error("EndState() did not return three numbers");
  return EndState{numbers[0], numbers[1], numbers[2]};
}

// The call is parsed once and evaluated after each step. The duration is rounded to whole steps:
// 2.5 steps' worth runs 3, and less than half a step runs none and returns 0.
double COrxScene::MaxLinkError(double duration) {
  const SyntaxTree linkError = ParseText(L"LinkError();", host_->fileIndex);
  CScriptObject* simulator = host_->root.GetSimulator();
  double largest = 0.0;
  value result;
  for (long steps = std::lround(duration / kStep); steps > 0; --steps) {
    simulator->run(result, &host_->root, ValueList{value(kStep)});
    largest = std::max(largest, host_->Walker().Program(linkError).ToDouble());
  }
  return largest;
}

std::vector<CScriptObject*> COrxScene::Objects(const wchar_t* arrayName) {
  std::vector<CScriptObject*> objects;
  const auto found = host_->root.variables.find(arrayName);
  // A name the script never defined, or one that holds no array, gives an empty list.
  if (found == host_->root.variables.end()) return objects;
  CScriptObject* array = found->second.Deref().ToObject();
  if (!array || !array->GetArrayValues()) return objects;
  for (const value& element : *array->GetArrayValues()) objects.push_back(element.Deref().ToObject());
  return objects;
}

// An array gives one number per element, an empty value gives none, and anything else gives a
// single number.
std::vector<double> COrxScene::Evaluate(const std::wstring& text) {
  value last;
  try {
    last = host_->Walker().Program(ParseText(text, host_->fileIndex));
  } catch (...) {
    // Whatever was thrown becomes a std::runtime_error, so callers that catch std::exception can
    // print the script's error text.
    const std::wstring line = CurrentExceptionText();
    throw std::runtime_error(std::string(line.begin(), line.end()));
  }
  std::vector<double> numbers;
  const value resolved = last.Deref();
  CScriptObject* object = resolved.GetResolvedType() == value::kObject ? resolved.ToObject() : nullptr;
  if (object && object->GetArrayValues()) {
    for (const value& element : *object->GetArrayValues()) numbers.push_back(element.ToDouble());
  } else if (resolved.GetResolvedType() != value::kEmpty) {
    numbers.push_back(resolved.ToDouble());
  }
  return numbers;
}

}  // namespace sim_bench
