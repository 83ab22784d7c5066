// A benchmark scene in Orrikan: built by running its script through the interpreter, as a user's
// script would build it (the shipped Sphere, Box, PointJoint and Material classes), then advanced by
// the script's own `simulator` object with only that run on the clocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/sim_scene.h"

class CScriptObject;

namespace sim_bench {

// The clocks of one run (s).
struct RunTimes {
  double simulated = 0.0;
  double wall = 0.0;
  double cpu = 0.0;  // of the whole process, every thread
};

// Where a scene ended.
struct EndState {
  double meanHeight = 0.0;     // m, of the bodies' centres
  double lowestCentre = 0.0;   // m
  double linkError = 0.0;      // m, the largest distance between the points a joint holds together
};

// The CPU time the process has used so far (s).
double ProcessCpuSeconds();

class COrxScene {
public:
  // A started root context with the interpreter's walker, the program's scene and simulator.
  COrxScene();
  ~COrxScene();
  COrxScene(const COrxScene&) = delete;
  COrxScene& operator=(const COrxScene&) = delete;

  // Runs the scene's script; a script error throws std::runtime_error with its text.
  void Build(const SceneLayout& layout, const wchar_t* method);
  // simulator.run(duration), stopped after the step that passes the budget (wall s).
  RunTimes Run(double duration, double budget);
  // The scene's EndState() at the present time.
  EndState Measure();
  // The largest link error over a run of the duration, one step per simulator.run, untimed.
  double MaxLinkError(double duration);
  // The objects of a root array of the script (`bodies`, `joints`).
  std::vector<CScriptObject*> Objects(const wchar_t* arrayName);

private:
  struct Host;
  // Runs a script text in the root scope and hands back its last statement's value's numbers.
  std::vector<double> Evaluate(const std::wstring& text);

  std::unique_ptr<Host> host_;
};

}  // namespace sim_bench
