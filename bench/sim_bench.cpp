// orx-sim-bench: Orrikan's simulator beside ODE (0.16) on the same scenes: grids of 10 to 3000
// spheres or boxes dropped onto a floor between walls, and a chain of 20 links on point joints
// released from horizontal (sim_scene.h). Each run is timed alone, in a process of its own, on
// the wall clock and on the process's CPU clock, and only while the simulators run: building a
// scene and reading its end state are not timed. How to read the table: bench/README.md.
//
// Usage: orx-sim-bench [--duration S] [--scenes spheres,boxes,chain] [--counts 10,100,1000,3000]
//                      [--methods RK4,RK1] [--budget S] [--chain-stiffness N/m]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench/ode_scene.h"
#include "bench/orx_scene.h"
#include "platform/sync/stack_thread.h"

using namespace sim_bench;

namespace {

struct Options {
  double duration = 1.0;  // simulated s per run
  double budget = 300.0;  // wall s: a run that would take longer is cut short there
  std::vector<Shape> shapes{Shape::kSpheres, Shape::kBoxes, Shape::kChain};
  std::vector<int> counts{10, 100, 1000, 3000};
  std::vector<std::string> methods{"RK4", "RK1"};
  double chainStiffness = 0.0;  // N/m; 0: the scene's own
};

// What a child process reports of one run.
struct Outcome {
  bool ok = false;
  RunTimes times;
  EndState end;
  double maxLinkError = -1.0;  // m; < 0: not measured
  long peakKilobytes = 0;      // the child's peak resident memory
  char error[240] = "";
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the work in a child process, so that every run starts from a fresh heap and its peak
// memory is its own; a child that crashes or throws reports no figures. The parent never starts
// a thread, so the child inherits none half-way through its work.
Outcome InChild(const std::function<Outcome()>& work) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Outcome outcome;
    try {
      outcome = work();
      outcome.ok = true;
    } catch (const std::exception& e) {
      std::snprintf(outcome.error, sizeof outcome.error, "%s", e.what());
    }
    outcome.peakKilobytes = PeakKilobytes();
    const ssize_t written = write(fds[1], &outcome, sizeof outcome);
    _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
  }
  close(fds[1]);
  Outcome outcome;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&outcome);
  for (ssize_t n; got < sizeof outcome && (n = read(fds[0], bytes + got, sizeof outcome - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != sizeof outcome) {
    outcome = Outcome{};
    std::snprintf(outcome.error, sizeof outcome.error, "the run's process ended without figures (status %d)", status);
  }
  return outcome;
}

const wchar_t* ScriptMethod(const std::string& method) { return method == "RK1" ? L"SIM_RK1" : L"SIM_RK4"; }

Outcome RunOurs(const SceneLayout& layout, const std::string& method, const Options& options) {
  return InChild([&] {
    COrxScene scene;
    scene.Build(layout, ScriptMethod(method));
    Outcome outcome;
    outcome.times = scene.Run(options.duration, options.budget);
    outcome.end = scene.Measure();
    return outcome;
  });
}

Outcome RunOde(const SceneLayout& layout, double duration, const Options& options) {
  return InChild([&] {
    dInitODE();
    Outcome outcome;
    {
      COdeScene scene(layout);
      outcome.times = scene.Run(duration, options.budget);
      outcome.end = scene.Measure();
    }
    dCloseODE();
    return outcome;
  });
}

// The chain's largest link error over the run, sampled after every step in a run of its own.
double OursMaxLinkError(const SceneLayout& layout, const std::string& method, double duration) {
  const Outcome outcome = InChild([&] {
    COrxScene scene;
    scene.Build(layout, ScriptMethod(method));
    Outcome o;
    o.maxLinkError = scene.MaxLinkError(duration);
    return o;
  });
  return outcome.ok ? outcome.maxLinkError : -1.0;
}

double OdeMaxLinkError(const SceneLayout& layout, double duration) {
  const Outcome outcome = InChild([&] {
    dInitODE();
    Outcome o;
    {
      COdeScene scene(layout);
      o.maxLinkError = scene.MaxLinkError(duration);
    }
    dCloseODE();
    return o;
  });
  return outcome.ok ? outcome.maxLinkError : -1.0;
}

// --- Checks and printing ---

double Rate(double simulated, double seconds) { return seconds > 0 ? simulated / seconds : 0.0; }

// No centre below the floor's top (a grid's), every figure a number, and the mean height within
// 2 % of ODE's at the same simulated time.
std::string Check(const SceneLayout& layout, const Outcome& ours, const Outcome& ode) {
  if (!ours.ok || !ode.ok) return "FAIL";
  if (std::fabs(ours.times.simulated - ode.times.simulated) > kStep / 2) return "n/a";
  if (!std::isfinite(ours.end.meanHeight) || !std::isfinite(ours.end.lowestCentre)) return "FAIL";
  if (layout.shape != Shape::kChain && !(ours.end.lowestCentre > 0.0)) return "FAIL";
  return std::fabs(ours.end.meanHeight - ode.end.meanHeight) <= 0.02 * std::fabs(ode.end.meanHeight) ? "PASS" : "FAIL";
}

double Percent(double ours, double ode) { return ode != 0 ? 100.0 * (ours - ode) / std::fabs(ode) : 0.0; }

void PrintHeader(const Options& options) {
  const char* threads = std::getenv("ORX_THREADS");
  std::printf("orx-sim-bench: Orrikan beside ODE %s (quick step, 20 iterations, hash space)\n", ORX_ODE_VERSION);
  // The processors this process may run on (taskset, a container's CPU set), which is what the
  // run's threads default to, not the machine's.
  std::printf("step %g s, %g simulated s per run, budget %g wall s per run; ORX_THREADS=%s; %d processors\n", kStep,
              options.duration, options.budget, threads ? threads : "(unset)", platform::UsableProcessorCount());
  std::printf("rates: simulated s per wall s and per CPU s (every thread of the process); "
              "ratio: ours / ODE, 1 or more: ours is faster\n\n");
  std::printf("%-7s %6s %-4s %6s | %9s %9s | %9s %9s | %6s %6s | %8s %8s %6s | %8s %6s | %7s\n", "scene", "bodies",
              "meth", "sim s", "ours/wall", "ours/cpu", "ODE/wall", "ODE/cpu", "ratio", "(cpu)", "mean y", "ODE y",
              "diff", "lowest y", "end", "peak MB");
}

void PrintRow(const SceneLayout& layout, const std::string& method, const Outcome& ours, const Outcome& ode) {
  if (!ours.ok) {
    std::printf("%-7s %6d %-4s  ours failed: %s\n", ShapeName(layout.shape), layout.count, method.c_str(), ours.error);
    return;
  }
  const double oursWall = Rate(ours.times.simulated, ours.times.wall);
  const double oursCpu = Rate(ours.times.simulated, ours.times.cpu);
  const double odeWall = Rate(ode.times.simulated, ode.times.wall);
  const double odeCpu = Rate(ode.times.simulated, ode.times.cpu);
  std::printf("%-7s %6d %-4s %6.3f | %9.4g %9.4g | %9.4g %9.4g | %6.3f %6.3f | %8.4f %8.4f %5.1f%% | %8.4f %6s | %7.1f\n",
              ShapeName(layout.shape), layout.count, method.c_str(), ours.times.simulated, oursWall, oursCpu, odeWall,
              odeCpu, odeWall > 0 ? oursWall / odeWall : 0.0, odeCpu > 0 ? oursCpu / odeCpu : 0.0, ours.end.meanHeight,
              ode.end.meanHeight, Percent(ours.end.meanHeight, ode.end.meanHeight), ours.end.lowestCentre,
              Check(layout, ours, ode).c_str(), static_cast<double>(ours.peakKilobytes) / 1024.0);
  if (!ode.ok) std::printf("        ODE failed: %s\n", ode.error);
}

// --- Options ---

template <class T>
std::vector<T> SplitList(const std::string& text, const std::function<T(const std::string&)>& parse) {
  std::vector<T> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');)
    if (!item.empty()) items.push_back(parse(item));
  return items;
}

Shape ParseShape(const std::string& name) {
  for (Shape shape : {Shape::kSpheres, Shape::kBoxes, Shape::kChain})
    if (name == ShapeName(shape)) return shape;
  throw std::runtime_error("unknown scene " + name);
}

std::string ParseMethod(const std::string& name) {
  if (name == "RK4" || name == "rk4") return "RK4";
  if (name == "RK1" || name == "rk1") return "RK1";
  throw std::runtime_error("unknown method " + name + " (RK4 or RK1)");
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") throw std::runtime_error("");
    if (i + 1 >= argc) throw std::runtime_error(name + " needs a value");
    const std::string text = argv[++i];
    if (name == "--duration")
      options.duration = std::stod(text);
    else if (name == "--budget")
      options.budget = std::stod(text);
    else if (name == "--scenes")
      options.shapes = SplitList<Shape>(text, ParseShape);
    else if (name == "--counts")
      options.counts = SplitList<int>(text, [](const std::string& s) { return std::stoi(s); });
    else if (name == "--chain-stiffness")
      options.chainStiffness = std::stod(text);
    else if (name == "--methods")
      options.methods = SplitList<std::string>(text, ParseMethod);
    else
      throw std::runtime_error("unknown option " + name);
  }
  if (!(options.duration > 0) || !(options.budget > 0)) throw std::runtime_error("duration and budget must be > 0");
  return options;
}

// --- The runs ---

// What the summary lines need of the runs.
struct GridRun {
  Outcome ours, ode;
};
using GridRuns = std::map<std::tuple<Shape, int, std::string>, GridRun>;

// ODE once per simulated duration the methods reached (the same unless a budget cut one short).
Outcome OdeFor(const SceneLayout& layout, double duration, std::map<long, Outcome>& done, const Options& options) {
  const long steps = std::lround(duration / kStep);
  auto found = done.find(steps);
  if (found == done.end()) found = done.emplace(steps, RunOde(layout, static_cast<double>(steps) * kStep, options)).first;
  return found->second;
}

void RunGrid(const SceneLayout& layout, const Options& options, GridRuns& runs) {
  std::map<long, Outcome> ode;
  for (const std::string& method : options.methods) {
    const Outcome ours = RunOurs(layout, method, options);
    const Outcome reference = OdeFor(layout, ours.ok ? ours.times.simulated : options.duration, ode, options);
    PrintRow(layout, method, ours, reference);
    runs[{layout.shape, layout.count, method}] = GridRun{ours, reference};
  }
}

void RunChain(const Options& options, GridRuns& runs) {
  const SceneLayout layout{Shape::kChain, kLinks, options.chainStiffness};
  std::map<long, Outcome> ode;
  const double odeMax = OdeMaxLinkError(layout, options.duration);
  std::vector<std::string> lines;
  for (const std::string& method : options.methods) {
    const Outcome ours = RunOurs(layout, method, options);
    const Outcome reference = OdeFor(layout, ours.ok ? ours.times.simulated : options.duration, ode, options);
    PrintRow(layout, method, ours, reference);
    runs[{layout.shape, layout.count, method}] = GridRun{ours, reference};
    char line[200];
    std::snprintf(line, sizeof line, "  %s: ours %.3f mm at the end, %.3f mm at most; ODE %.3f mm, %.3f mm",
                  method.c_str(), ours.end.linkError * 1e3, OursMaxLinkError(layout, method, options.duration) * 1e3,
                  reference.end.linkError * 1e3, odeMax * 1e3);
    lines.push_back(line);
  }
  std::printf("chain link error (the largest gap between the two points a joint holds together; ours with joints "
              "of %g N/m):\n",
              JointStiffness(layout));
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

// CPU s per simulated s at 1000 bodies over that at 100: 10 is linear in the bodies.
void PrintGrowth(const Options& options, const GridRuns& runs) {
  const auto cost = [](const Outcome& o) { return o.ok && o.times.simulated > 0 ? o.times.cpu / o.times.simulated : 0.0; };
  for (Shape shape : options.shapes) {
    if (shape == Shape::kChain) continue;
    for (const std::string& method : options.methods) {
      const auto small = runs.find({shape, 100, method});
      const auto large = runs.find({shape, 1000, method});
      if (small == runs.end() || large == runs.end() || cost(small->second.ours) <= 0 || cost(small->second.ode) <= 0)
        continue;
      std::printf("cost growth from 100 to 1000 %s, %s: ours x%.1f, ODE x%.1f (CPU s per simulated s)", ShapeName(shape),
                  method.c_str(), cost(large->second.ours) / cost(small->second.ours),
                  cost(large->second.ode) / cost(small->second.ode));
      // Runs of different lengths cover different parts of the motion: said so.
      const double t100 = small->second.ours.times.simulated, t1000 = large->second.ours.times.simulated;
      if (std::fabs(t100 - t1000) > kStep / 2) std::printf(", over %.3f and %.3f simulated s", t100, t1000);
      std::printf("\n");
    }
  }
}

void PrintPeakMemory(const Options& options, const GridRuns& runs) {
  for (const std::string& method : options.methods) {
    const auto found = runs.find({Shape::kBoxes, 3000, method});
    if (found == runs.end()) continue;
    std::printf("peak memory of the 3000-box run, %s: ours %.0f MB, ODE %.0f MB (resident, whole process)\n",
                method.c_str(), static_cast<double>(found->second.ours.peakKilobytes) / 1024.0,
                static_cast<double>(found->second.ode.peakKilobytes) / 1024.0);
  }
}

void PrintShortened(const Options& options, const GridRuns& runs) {
  for (const auto& [key, run] : runs)
    if (run.ours.ok && run.ours.times.simulated < options.duration - kStep / 2)
      std::printf("%s %d %s: the budget of %g wall s ran out after %.3f simulated s: its figures are for that "
                  "time\n",
                  ShapeName(std::get<0>(key)), std::get<1>(key), std::get<2>(key).c_str(), options.budget,
                  run.ours.times.simulated);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    if (*e.what()) std::fprintf(stderr, "orx-sim-bench: %s\n", e.what());
    std::fprintf(stderr,
                 "usage: orx-sim-bench [--duration S] [--scenes spheres,boxes,chain] [--counts 10,100,1000,3000]\n"
                 "                     [--methods RK4,RK1] [--budget S] [--chain-stiffness N/m]\n");
    return *e.what() ? 2 : 0;
  }
  PrintHeader(options);
  GridRuns runs;
  for (Shape shape : options.shapes) {
    if (shape == Shape::kChain) continue;
    for (int count : options.counts) RunGrid(SceneLayout{shape, count}, options, runs);
  }
  for (Shape shape : options.shapes)
    if (shape == Shape::kChain) RunChain(options, runs);
  std::printf("\n");
  PrintGrowth(options, runs);
  PrintPeakMemory(options, runs);
  PrintShortened(options, runs);
  return 0;
}
