#include "mechanics/run_loop.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "mechanics/mechanics_body.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/sim_collection.h"
#include "mechanics/simulator.h"
#include "mechanics/state.h"
#include "scene/scene.h"
#include "script/root_context.h"
#include "script/graph_data.h"
#include "script/run_services.h"
#include "script/simulation_time.h"

namespace {

// Step bounds of one run.
struct StepControl {
  double h = 0.0;
  double hMin = 0.0;
  double hMax = 0.0;
};

StepControl InitialStep(const SimulationSettings& settings) {
  StepControl step;
  if (g_simTime == 0.0)
    step.h = settings.stepSize;
  else
    step.h = settings.adaptive ? std::min<double>(g_simStep, settings.stepSize) : settings.stepSize;
  if (step.h >= settings.duration) step.h = settings.duration;
  if (!settings.adaptive) {
    step.hMin = step.hMax = step.h;
  } else {
    step.hMax = std::min(settings.stepSize, settings.duration);
    step.hMin = std::min(settings.minStepsize, step.hMax);
    step.h = std::clamp(step.h, step.hMin, step.hMax);
  }
  return step;
}

// Fires the handlers of every contact not yet announced, first body first, in map order. A
// contact first found at a stage at the step's end has the next step's start time, so the flag,
// not the time, tells whether it was announced.
void FireNewContacts(CRootContext& root, CSimCollection& collection) {
  for (auto& [pair, entry] : root.contacts) {
    if (entry.fired) continue;
    auto a = collection.bodies.find(pair.first);
    auto b = collection.bodies.find(pair.second);
    if (a == collection.bodies.end() || b == collection.bodies.end()) continue;
    entry.fired = true;
    a->second->FireOnCollision(&root, *b->second);
    b->second->FireOnCollision(&root, *a->second);
  }
}

// One step from g_simTime with h = g_simStep; false when it was rejected.
bool Step(CRootContext& root, CSimCollection& collection, CBindingList& bindings, CStateSet& states,
          const RungeKuttaMethod& method, const SimulationSettings& settings, StepControl& step) {
  const double t0 = g_simTime;
  const double h = step.h;
  for (auto& [id, body] : collection.integratedBodies) body->BeginStep();
  for (CState* state : states.states) state->BeginStep();
  root.ReevaluateBindings(bindings, states);
  EvaluateForces(root, collection);
  for (CState* state : states.states) state->Update();
  for (int k = 0; k < method.stages; ++k) {
    for (auto& [id, body] : collection.integratedBodies) body->EvaluateStage(method, k);
    for (CState* state : states.states) state->EvaluateStage(method, k);
    g_simTime = t0 + method.rows[k].c * h;
    root.ReevaluateBindings(bindings, states);
    EvaluateForces(root, collection);
  }
  double errAbs = 0.0, errRel = 0.0;
  const auto tooLarge = [&] {
    return h > step.hMin && (h * errAbs > settings.absError || errRel > settings.relError);
  };
  bool rejected = false;
  for (auto& [id, body] : collection.integratedBodies) {
    body->FinishStep(method, errAbs, errRel);
    if ((rejected = tooLarge())) break;
  }
  // The States are finished only when no body rejected the step.
  for (std::size_t i = 0; !rejected && i < states.states.size(); ++i) {
    states.states[i]->FinishStep(method, errAbs, errRel);
    rejected = tooLarge();
  }
  for (auto& [id, body] : collection.integratedBodies) body->CommitStep(rejected);
  for (CState* state : states.states) state->CommitStep(rejected);
  g_simTime = t0;
  if (rejected) {
    for (CState* state : states.states) state->RejectStep();
    step.h = std::min(std::max(h / 2, step.hMin), step.hMax);
    g_simStep = step.h;
    return false;
  }
  FireNewContacts(root, collection);
  g_simPrevTime = t0;
  g_simTime = t0 + h;
  if (settings.relError / 4 > errRel && h * errAbs < settings.absError / 4) {
    step.h = std::min(std::max(2 * h, step.hMin), step.hMax);
    g_simStep = step.h;
  }
  return true;
}

// The pairs (i < j) of the ordered bodies whose world boxes overlap, in (i, j) order: a sweep
// over the boxes sorted by their low x edge. The boxes come from the current placement, since
// bodies move between force evaluations. A body without a box of its own stays a candidate for
// every pair, so the broad phase never drops a pair its body's own test might find.
std::vector<std::pair<std::size_t, std::size_t>> CandidatePairs(const std::vector<CMechanicsBody*>& bodies) {
  const std::size_t n = bodies.size();
  std::vector<BoundingBox> boxes(n);
  std::vector<std::size_t> bounded;
  std::vector<bool> unbounded(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    boxes[i] = bodies[i]->GetWorldBounds();
    if (BoundingBoxIsEmpty(boxes[i]))
      unbounded[i] = true;
    else
      bounded.push_back(i);
  }
  std::sort(bounded.begin(), bounded.end(),
            [&](std::size_t a, std::size_t b) { return boxes[a].min.x < boxes[b].min.x; });
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t a = 0; a < bounded.size(); ++a) {
    const std::size_t i = bounded[a];
    for (std::size_t b = a + 1; b < bounded.size() && boxes[bounded[b]].min.x <= boxes[i].max.x; ++b)
      if (BoundingBoxOverlap(boxes[i], boxes[bounded[b]])) pairs.emplace_back(std::minmax(i, bounded[b]));
  }
  for (std::size_t i = 0; i < n; ++i)
    if (unbounded[i])
      for (std::size_t j = 0; j < n; ++j)
        if (j != i && (!unbounded[j] || j > i)) pairs.emplace_back(std::minmax(i, j));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

Vector3 SceneGravity(CRootContext& root) {
  // A root without the program's scene (a test's) falls with the standard gravity.
  auto* scene = dynamic_cast<CScene*>(root.GetScene());
  return scene ? scene->GetGravityVector() : Vector3{0, -9.81, 0};
}

void DetectContacts(CRootContext& root, CSimCollection& collection) {
  std::map<std::pair<std::int32_t, std::int32_t>, CRootContext::ContactEntry> old;
  old.swap(root.contacts);
  std::vector<CMechanicsBody*> bodies;
  bodies.reserve(collection.bodies.size());
  for (auto& [id, body] : collection.bodies) bodies.push_back(body);
  for (const auto& [i, j] : CandidatePairs(bodies)) {
    CMechanicsBody& first = *bodies[i];
    CMechanicsBody& second = *bodies[j];
    const std::int32_t mask = first.GetDetectMask() & second.GetDetectMask();
    if ((first.GetDetectMask() & 0xffff) == 0 || (mask & ~0xffff) != 0 || (mask & 0xffff) == 0) continue;
    if (first.GetRootBody() == second.GetRootBody()) continue;
    if (first.IsStatic() && second.IsStatic()) continue;
    if (first.Collide(&second) != 2) continue;
    const auto key = std::make_pair(first.id, second.id);
    auto previous = old.find(key);
    root.contacts[key] =
        previous != old.end() ? previous->second : CRootContext::ContactEntry{g_simTime.load(), false};
  }
}

void EvaluateForces(CRootContext& root, CSimCollection& collection) {
  DetectContacts(root, collection);
  for (auto& [id, element] : collection.forceElements) element->ApplyForces();
  for (auto& [id, body] : collection.feBodies) body->EvaluateFEForces();
  const Vector3 g = SceneGravity(root);
  if (g.x != 0 || g.y != 0 || g.z != 0)
    for (auto& [id, body] : collection.integratedBodies) body->AddGravity(g);
}

void RunSimulation(CRootContext& root, const SimulationSettings& settings) {
  if (settings.duration == 0) return;
  CSimCollection collection;
  root.CollectSimulationObjects(collection, true);
  CStateSet states;
  ObjectSet visitedStates;
  root.CollectStates(visitedStates, states);
  CBindingList bindings;
  ObjectSet visitedBindings;
  root.CollectBindings(visitedBindings, bindings, true);
  // A first run starts from the full step, with a point of every graph at time 0 and the States
  // reset (their integrators keep their values); later adaptive runs go on from the last step.
  if (g_simTime == 0.0) {
    g_simStep = settings.stepSize;
    root.SampleGraphs(kGraphOnSim);
    for (CState* state : states.states) state->Reset();
  }
  StepControl step = InitialStep(settings);
  g_simStep = step.h;
  const RungeKuttaMethod& method = g_rungeKutta[settings.method];
  const double tEnd = g_simTime + settings.duration;
  IRunServices& services = root.GetServices();
  while (g_simTime < tEnd - step.h / 2) {
    if (services.IsStopRequested()) break;
    Step(root, collection, bindings, states, method, settings, step);
  }
  root.ReevaluateBindings(bindings, states);
  EvaluateForces(root, collection);
  root.SampleGraphs(kGraphOnSim);
}
