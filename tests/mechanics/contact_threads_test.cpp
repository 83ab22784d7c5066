// The contact search spread over threads gives the bits of the search on one thread: grids of
// balls, of boxes and of both mixed dropped inside the bench's four walls (two layers, so that
// bodies land on the floor and on each other), the boxes with a finite-element box landing on a box
// and a ball landing on the finite-element box, run with ORX_THREADS = 1, 2 and 8, the threads
// taking every evaluation's pairs (their finds and applies) and every per-body loop (stages, steps,
// world boxes) however few, under classical RK4, under the adaptive Kutta-Merson whose steps are
// rejected and whose error norms the bodies gather on the threads, and under Euler, whose contact
// probes at the step's end only record couplings. The balls and the mixed grid apply every pair on
// the threads; the finite-element pairs apply on the run thread, and with them every pair of their
// bodies (the floor's too). Every body's position, orientation, velocity and turning, every
// finite-element node, and the contact map (keys, start times, flags) must be equal bit for bit.
// Run under ThreadSanitizer too: the finds and applies of many pairs that share a body run at once.
//
// And the worker pool itself: every thread runs its share once, each on the same thread every
// time, every item of a task split into chunks runs once, and a share that throws is thrown again
// to the caller.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/fe_body_state.h"
#include "mechanics/material.h"
#include "mechanics/run_loop.h"
#include "mechanics/simulator.h"
#include "mechanics/sphere.h"
#include "mechanics/worker_pool.h"
#include "platform/sync/stack_thread.h"
#include "script/script_random.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class CScopedEnvironment {
public:
  CScopedEnvironment(const char* name, const char* text) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    setenv(name, text, 1);
  }
  ~CScopedEnvironment() {
    if (hadOld_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object, const value& v) {
  value ignored;
  (object.*setter)(ignored, v, false);
}

enum class Kind { kBalls, kBoxes, kMixed };
enum class Method { kRK4, kKuttaMerson, kEuler };

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kBalls: return "Balls";
    case Kind::kBoxes: return "Boxes";
    case Kind::kMixed: return "BallsAndBoxes";
  }
  return "";
}

void PrintTo(Kind kind, std::ostream* out) { *out << NameOf(kind); }

// One scene, built afresh for every run, with the same identifiers every time.
class CScene {
public:
  explicit CScene(Kind kind) {
    material_.id = 101;
    material_.SetArguments(NumberArguments({1000, 2e8, 0.5, 0.5}));
    // The grid test's floor and walls.
    MakeStatic(Box({200, 1, 200}, {0, -0.5, 0}));
    MakeStatic(Box({0.2, 20, 3.4}, {-0.35, 10, 1.35}));
    MakeStatic(Box({0.2, 20, 3.4}, {3.05, 10, 1.35}));
    MakeStatic(Box({3.4, 20, 0.2}, {1.35, 10, -0.35}));
    MakeStatic(Box({3.4, 20, 0.2}, {1.35, 10, 3.05}));
    // Two layers of 50, the lower 1 cm above the floor (resting by 0.1 s), the upper 10 cm above
    // it; every other body of the upper layer a little off its column so that it lands on an edge.
    for (int i = 0; i < 100; ++i) {
      const double shift = i >= 50 && i % 2 ? 0.07 : 0.0;
      const double x = (i % 10) * 0.3 + shift, y = 0.11 + (i / 50) * 0.3, z = (i / 10 % 5) * 0.3;
      if (kind == Kind::kBalls || (kind == Kind::kMixed && i % 3 == 0))
        Hold(std::make_unique<CSphere>(ValueList{value(0.1), NumberArray({x, y, z})}));
      else
        Hold(Box({0.2, 0.2, 0.2}, {x, y, z}));
    }
    if (kind == Kind::kBoxes) AddFiniteElementScene();
  }

  // Runs the scene for the time (s) under RK4 or Euler, h = 1 ms, or under Kutta-Merson with steps
  // from 0.1 to 2 ms.
  void Run(double duration, Method method = Method::kRK4) {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    SimulationSettings settings;
    settings.duration = duration;
    settings.method = method == Method::kEuler ? 0 : 3;
    if (method == Method::kKuttaMerson) {
      settings.method = 4;
      settings.adaptive = true;
      settings.stepSize = 0.002;
      settings.minStepsize = 1e-4;
    }
    RunSimulation(started_.root, settings);
    steps_ = g_simStep;
  }
  // The step the run ended with (s).
  double LastStep() const { return steps_; }

  // Everything the run computes, as the numbers' bits.
  std::vector<double> State() {
    std::vector<double> state;
    const auto add = [&](const Vector3& v) { state.insert(state.end(), {v.x, v.y, v.z}); };
    for (CMechanicsBody* body : bodies_) {
      auto* placed = dynamic_cast<CGraphicObject*>(body);
      add(placed->Position());
      const Quaternion& q = placed->Orientation();
      state.insert(state.end(), {q.x, q.y, q.z, q.w});
      add(body->GetVelocity().linear);
      add(body->GetVelocity().angular);
      if (const CFEBodyState* fe = body->GetFEState()) {
        for (const Vector3& v : fe->NodeVelocities()) add(v);
        for (const MeshVertex& vertex : body->GetMeshModel()->Vertices()) add(vertex.model);
      }
    }
    for (const auto& [key, entry] : started_.root.contacts)
      state.insert(state.end(), {double(key.first), double(key.second), entry.startTime, double(entry.fired)});
    return state;
  }

  std::size_t Contacts() const { return started_.root.contacts.size(); }
  double Height(std::size_t k) {
    Vector3 p;
    return dynamic_cast<CGraphicObject*>(bodies_[k])->GetPositionVector(p).y;
  }
  std::size_t FirstFiniteElementBody() const { return firstFE_; }

private:
  static std::unique_ptr<CBox> Box(std::initializer_list<double> size, std::initializer_list<double> position) {
    return std::make_unique<CBox>(ValueList{NumberArray(size), NumberArray(position)});
  }

  // A finite-element box of corners drops onto a box standing on the floor beside the grid, and a
  // ball onto the finite-element box.
  void AddFiniteElementScene() {
    soft_.id = 102;
    soft_.SetArguments(NumberArguments({1000, 2e8, 0.5, 0.5}));
    Set(&CScriptObject::SetType, soft_, value(7));
    Set(&CScriptObject::SetFeSpringConstant, soft_, value(1e5));
    Set(&CScriptObject::SetFeDamperConstant, soft_, value(0.2));
    Hold(Box({0.4, 0.4, 0.4}, {1.35, 0.2, 2.0}));
    firstFE_ = bodies_.size();
    Hold(Box({0.4, 0.4, 0.4}, {1.4, 0.65, 2.0}), soft_);
    Hold(std::make_unique<CSphere>(ValueList{value(0.1), NumberArray({1.3, 1.05, 2.0})}));
  }

  // A body the run sees: the root holds it in a variable. Identifiers from 201 on.
  template <typename Body>
  CMechanicsBody& Hold(std::unique_ptr<Body> body) {
    return Hold(std::move(body), material_);
  }
  template <typename Body>
  CMechanicsBody& Hold(std::unique_ptr<Body> body, CMaterial& material) {
    Body& held = *body;
    held.id = 201 + static_cast<std::int32_t>(held_.size());
    CScriptObject& materialObject = material;
    Set(&CScriptObject::SetMaterial, held, value(&materialObject));
    started_.root.DeclareVariable(L"body" + std::to_wstring(held_.size()), value(&held), true);
    bodies_.push_back(&held);
    held_.push_back(std::move(body));
    return held;
  }
  void MakeStatic(std::unique_ptr<CBox> box) { Set(&CScriptObject::SetStatic, Hold(std::move(box)), value(true)); }

  CMaterial material_;
  CMaterial soft_;
  std::vector<std::unique_ptr<CScriptObject>> held_;
  std::vector<CMechanicsBody*> bodies_;
  std::size_t firstFE_ = 0;
  double steps_ = 0.0;
  CStartedRoot started_;  // declared last, so it lets go of the bodies before they go
};

// The scene's end state after a run on that many threads, which take every evaluation's pairs
// and every loop over the bodies however few, with the step the run ended with.
std::vector<double> EndState(Kind kind, Method method, const char* threads, double duration) {
  const CScopedEnvironment environment("ORX_THREADS", threads);
  const CScopedEnvironment fewPairs("ORX_THREADS_MIN_PAIRS", "1");
  const CScopedEnvironment fewBodies("ORX_THREADS_MIN_BODIES", "1");
  CScene scene(kind);
  // A solid whose containment test casts rays draws their directions from the run thread's
  // script generator: the script's later random numbers must not depend on the threads either.
  SeedScriptRandom(1);
  scene.Run(duration, method);
  std::vector<double> state = scene.State();
  state.push_back(NextScriptRandom());
  state.push_back(scene.LastStep());
  return state;
}

// Sanitizer builds run the scenes for a shorter time, in which the lower layer and the
// finite-element box land.
#ifdef ORX_SHORT_THREAD_SCENES
constexpr double kDuration = 0.12;
#else
constexpr double kDuration = 0.3;
#endif
// The adaptive steps shrink many times over once the lower layer lands (at 45 ms): the run ends
// soon after.
constexpr double kAdaptiveDuration = 0.06;

double Duration(Method method) { return method == Method::kKuttaMerson ? kAdaptiveDuration : kDuration; }

class ContactThreadsTest : public ::testing::TestWithParam<std::tuple<Kind, Method>> {};

TEST_P(ContactThreadsTest, OneTwoAndEightThreadsGiveTheSameBits) {
  const auto [kind, method] = GetParam();
  const std::vector<double> one = EndState(kind, method, "1", Duration(method));
  for (const char* threads : {"2", "8"}) {
    SCOPED_TRACE(threads);
    const std::vector<double> many = EndState(kind, method, threads, Duration(method));
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(double)), 0);
  }
  g_simTime = 0.0;
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Kind, Method>>& row) {
  const Method method = std::get<1>(row.param);
  return std::string(NameOf(std::get<0>(row.param))) +
         (method == Method::kRK4 ? "RK4" : method == Method::kEuler ? "Euler" : "KuttaMerson");
}

INSTANTIATE_TEST_SUITE_P(Grids, ContactThreadsTest,
                         ::testing::Combine(::testing::Values(Kind::kBalls, Kind::kBoxes, Kind::kMixed),
                                            ::testing::Values(Method::kRK4, Method::kKuttaMerson, Method::kEuler)),
                         RowName);

// The scene does what the comparison above relies on: the lower layer and the finite-element box
// are on the floor or their box, and contacts are in the map.
TEST(ContactThreadsSceneTest, BodiesLandOnTheFloorAndOnEachOther) {
  const CScopedEnvironment environment("ORX_THREADS", "8");
  const CScopedEnvironment fewPairs("ORX_THREADS_MIN_PAIRS", "1");
  CScene scene(Kind::kBoxes);
  scene.Run(kDuration);
  EXPECT_GE(scene.Contacts(), 50u);
  const std::size_t fe = scene.FirstFiniteElementBody();
  EXPECT_LT(scene.Height(5), 0.105) << "a box of the lower layer fell";
  EXPECT_LT(scene.Height(fe), 0.62) << "the finite-element box fell onto its box";
  g_simTime = 0.0;
}

// The adaptive run lands the lower layer and shortens its step for it: the error norms the bodies
// gather decide the run's course.
TEST(ContactThreadsSceneTest, TheAdaptiveRunShortensItsStepOnLanding) {
  const CScopedEnvironment environment("ORX_THREADS", "8");
  CScene scene(Kind::kBalls);
  scene.Run(kAdaptiveDuration, Method::kKuttaMerson);
  EXPECT_GE(scene.Contacts(), 50u);
  EXPECT_LT(scene.LastStep(), 0.002);
  g_simTime = 0.0;
}

// --- The pool ---

TEST(WorkerPoolTest, EveryThreadRunsItsShareOnceOnItsOwnThreadEveryTime) {
  CWorkerPool pool(4);
  ASSERT_EQ(pool.Threads(), 4);
  std::vector<std::thread::id> first(4);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::atomic<int>> calls(4);
    std::vector<std::thread::id> ids(4);
    pool.RunOnAll([&](int k) {
      ++calls[static_cast<std::size_t>(k)];
      ids[static_cast<std::size_t>(k)] = std::this_thread::get_id();
    });
    for (int k = 0; k < 4; ++k) EXPECT_EQ(calls[static_cast<std::size_t>(k)].load(), 1);
    EXPECT_EQ(ids[0], std::this_thread::get_id()) << "the caller works as thread 0";
    if (round == 0) first = ids;
    EXPECT_EQ(ids, first);
  }
  EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).size(), 4u);
}

// Chunks of a task go to the threads that join it before the caller has taken the last one; the
// others, woken late, must neither run a closed task nor miss the next task that needs them all.
TEST(WorkerPoolTest, ChunksRunEachItemOnceAndLateThreadsStillJoinTheNextTaskForAll) {
  CWorkerPool pool(4);
  for (int round = 0; round < 200; ++round) {
    const std::size_t count = static_cast<std::size_t>(round % 7 == 0 ? 3 : 100 + round);
    std::vector<std::atomic<int>> calls(count);
    std::atomic<int> badThread{0};
    pool.ForEachChunk(count, 4, [&](std::size_t begin, std::size_t end, int k) {
      if (k < 0 || k >= 4) ++badThread;
      for (std::size_t i = begin; i < end; ++i) ++calls[i];
    });
    EXPECT_EQ(badThread.load(), 0);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "round " << round << ", item " << i;
    std::vector<std::atomic<int>> shares(4);
    pool.RunOnAll([&](int k) { ++shares[static_cast<std::size_t>(k)]; });
    for (int k = 0; k < 4; ++k) ASSERT_EQ(shares[static_cast<std::size_t>(k)].load(), 1) << "round " << round;
  }
}

// Each thread starts on its own part of the chunks, so that loops over the same bodies keep each
// body on one thread while the threads keep up: the work holds every thread at its first chunk
// until all have one, so none can have taken from another's part before the others began.
TEST(WorkerPoolTest, EachThreadStartsOnItsOwnPartOfTheChunks) {
  constexpr int kThreads = 4;
  CWorkerPool pool(kThreads);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> calls(100);
    std::vector<std::size_t> first(kThreads, SIZE_MAX);
    std::atomic<int> arrived{0};
    pool.ForEachChunk(calls.size(), 5, [&](std::size_t begin, std::size_t end, int k) {
      std::size_t& own = first[static_cast<std::size_t>(k)];
      if (own == SIZE_MAX) {
        own = begin;
        ++arrived;
        while (arrived.load() < kThreads) std::this_thread::yield();
      }
      for (std::size_t i = begin; i < end; ++i) ++calls[i];
    });
    // 20 runs of 5 items: 5 runs, 25 items, to a part.
    EXPECT_EQ(first, (std::vector<std::size_t>{0, 25, 50, 75})) << "round " << round;
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i].load(), 1) << "round " << round << ", item " << i;
  }
}

TEST(WorkerPoolTest, AShareThatThrowsIsThrownAgainAfterAllHaveReturned) {
  CWorkerPool pool(3);
  std::atomic<int> done{0};
  const auto work = [&](int k) {
    if (k >= 1) throw std::runtime_error("share " + std::to_string(k));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++done;
  };
  try {
    pool.RunOnAll(work);
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "share 1") << "the lowest share's";
  }
  EXPECT_EQ(done.load(), 1);
  // The pool goes on working.
  pool.RunOnAll([&](int) { ++done; });
  EXPECT_EQ(done.load(), 4);
}

TEST(WorkerPoolTest, TheThreadCountComesFromOrxThreadsElseTheCores) {
  const int cores = platform::UsableProcessorCount();
  const struct {
    const char* text;
    int threads;
  } rows[] = {{"1", 1}, {"3", 3}, {"16", 16}, {"0", cores}, {"-2", cores}, {"four", cores}, {"4x", cores}, {"", cores}};
  for (const auto& row : rows) {
    const CScopedEnvironment environment("ORX_THREADS", row.text);
    EXPECT_EQ(ConfiguredThreads(), row.threads) << '"' << row.text << '"';
  }
}

// Under taskset or a container's cpuset the process may use fewer processors than the machine
// has; more threads than those would only take turns, each spinning while it waits.
TEST(WorkerPoolTest, WithoutOrxThreadsTheCountIsTheProcessorsTheProcessMayRunOn) {
  const CScopedEnvironment environment("ORX_THREADS", "");
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int alone = ConfiguredThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(alone, 1);
  EXPECT_EQ(ConfiguredThreads(), std::min(CPU_COUNT(&before), 256));
}

}  // namespace
