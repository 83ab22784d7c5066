#include "mechanics/run_loop.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "mechanics/body_loops.h"
#include "mechanics/broad_phase.h"
#include "mechanics/contact_search.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/sim_collection.h"
#include "mechanics/simulator.h"
#include "mechanics/state.h"
#include "mechanics/step_stability.h"
#include "mechanics/worker_pool.h"
#include "scene/scene.h"
#include "script/root_context.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/graph_data.h"
#include "script/messages.h"
#include "script/run_services.h"
#include "script/simulation_time.h"
#include "script/source_position.h"
#include "script/vector3_ops.h"

namespace {

// Parts of one step that a run may divide it into: beyond this a coupling is so stiff for its
// masses that the clock would stall first.
constexpr int kMaxParts = 1 << 20;

// Step bounds of one run. parts is how many equal parts the last step needed to be stable.
struct StepControl {
  double h = 0.0;
  double hMin = 0.0;
  double hMax = 0.0;
  int parts = 1;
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

// A body or State whose state stopped being finite during a step.
struct NonFiniteState {
  CScriptObject* object;
  const wchar_t* quantity;
};

// The source position of the statement that called the run: the run's own errors point there,
// not at whatever equation or binding the run evaluated last.
struct RunPosition {
  std::int32_t fileIndex = g_currentSourcePosition.fileIndex.load(std::memory_order_relaxed);
  std::uint64_t lineAndColumn = g_currentSourcePosition.lineAndColumn.load(std::memory_order_relaxed);
  void Restore() const {
    g_currentSourcePosition.fileIndex.store(fileIndex, std::memory_order_relaxed);
    g_currentSourcePosition.lineAndColumn.store(lineAndColumn, std::memory_order_relaxed);
  }
};

[[noreturn]] void ReportNonFinite(const NonFiniteState& bad, const RunPosition& position) {
  position.Restore();
  throw CError(kMsgStateNotFinite, bad.object->AsTypeName(), bad.object->id, bad.quantity, g_simTime.load());
}

// Counted references to everything a run works on, from its start to its end: script code that
// the run calls (a binding, a State's equation, an onCollision handler) may drop the last
// variable that holds one, and the collection that such code can trigger must not free it while
// the run still steps it.
class CRunHold {
public:
  CRunHold() = default;
  CRunHold(const CRunHold&) = delete;
  CRunHold& operator=(const CRunHold&) = delete;
  ~CRunHold() {
    for (CScriptObject* object : held_) object->Release();
  }
  void Hold(CScriptObject* object) {
    if (object && held_.insert(object).second) object->AddRef();
  }
  template <typename Map>
  void HoldAll(const Map& objects) {
    for (const auto& [id, object] : objects) Hold(object);
  }

private:
  std::set<CScriptObject*> held_;
};

using ContactMap = decltype(CRootContext::contacts);

// What decides whether a body's contacts with another are tested, read once per evaluation.
struct DetectKey {
  std::int32_t mask = 0;
  const CMechanicsBody* root = nullptr;
  bool isStatic = false;
};

// What one bound on a body's couplings asks: the parts h needs (0: h is stable), and whether the
// longer step would be stable too (asked only while the attempt may still grow).
struct Verdict {
  int parts = 0;
  bool longerStable = true;
};

// What a body's couplings ask of a step, each bound judged with the longer step where that was to
// be asked.
struct BodyVerdicts {
  Verdict element;     // the couplings' single sums (when force elements add to the contacts)
  Verdict contact;     // the contacts' single sums
  Verdict rowElement;  // the bounds motion by motion, judged where the single sums ask for more
  Verdict rowContact;
};

// What the force evaluations of a run work through, gathered once at its start: the collection's
// sets as flat lists in their order, and the buffers every evaluation refills, so that once the run
// has warmed up an evaluation allocates nothing here.
struct RunWork {
  explicit RunWork(const CSimCollection& collection);

  std::vector<CMechanicsBody*> bodies;
  // Their identifiers: the contacts found are recorded by them, and reading them here leaves the
  // bodies' memory in the caches of the threads that work on them.
  std::vector<std::int32_t> ids;
  std::vector<CMechanicsBody*> integratedBodies;
  std::vector<CMechanicsBody*> feBodies;
  std::vector<CScriptObject*> forceElements;
  std::vector<BoundingBox> boxes;  // the bodies' world boxes at the evaluation
  std::vector<DetectKey> keys;     // and what decides whether their contacts are tested
  BoxPairs pairs;                  // the indices into bodies of those that overlap
  BoxPairs tested;                 // those of them whose contact test is asked
  CBroadPhase broadPhase;
  CPoolLease lease;                                // the process's threads, when no other run has them
  CBodyLoops loops{lease.Pool(), bodies};         // the per-body loops, spread over them
  CContactSearch search{bodies, lease.Pool(), loops};  // the pairs' contact tests, likewise
  std::vector<ContactMap::node_type> spareContacts;  // nodes of ended contacts, for new ones
  std::vector<double> stepErrors;  // two per integrated body: its errAbs and errRel of the step
  std::vector<const wchar_t*> nonFinite;  // and what its step left not finite (null: nothing)
  std::vector<BodyVerdicts> verdicts;  // what each integrated body's couplings ask of a step
};

template <typename Map, typename Element>
void Flatten(const Map& map, std::vector<Element*>& list) {
  list.reserve(map.size());
  for (const auto& [id, object] : map) list.push_back(object);
}

// The bodies come first: the contact search is made for them.
std::vector<CMechanicsBody*> Flattened(const std::map<std::int32_t, CMechanicsBody*>& map) {
  std::vector<CMechanicsBody*> list;
  Flatten(map, list);
  return list;
}

RunWork::RunWork(const CSimCollection& collection) : bodies(Flattened(collection.bodies)) {
  for (const CMechanicsBody* body : bodies) ids.push_back(body->id);
  Flatten(collection.integratedBodies, integratedBodies);
  Flatten(collection.feBodies, feBodies);
  Flatten(collection.forceElements, forceElements);
}

// Brings the contact map to the contacts an evaluation finds, which come in key order: a contact
// that persists keeps its entry, one that ended gives its node to one that began.
class CContactMerge {
public:
  CContactMerge(ContactMap& contacts, std::vector<ContactMap::node_type>& spare)
      : contacts_(contacts), spare_(spare), next_(contacts.begin()) {}
  CContactMerge(const CContactMerge&) = delete;
  CContactMerge& operator=(const CContactMerge&) = delete;
  // Whatever the evaluation did not find has ended, also when it stopped early.
  ~CContactMerge() {
    while (next_ != contacts_.end()) Drop();
  }
  void Found(const ContactMap::key_type& key) {
    // Everything before next_ was found in this evaluation, before this key.
    assert(next_ == contacts_.begin() || std::prev(next_)->first < key);
    while (next_ != contacts_.end() && next_->first < key) Drop();
    if (next_ != contacts_.end() && next_->first == key) {
      ++next_;
      return;
    }
    const CRootContext::ContactEntry begun{g_simTime.load(), false};
    if (spare_.empty()) {
      contacts_.emplace_hint(next_, key, begun);
      return;
    }
    ContactMap::node_type node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = key;
    node.mapped() = begun;
    contacts_.insert(next_, std::move(node));
  }

private:
  void Drop() { spare_.push_back(contacts_.extract(next_++)); }

  ContactMap& contacts_;
  std::vector<ContactMap::node_type>& spare_;
  ContactMap::iterator next_;  // the first entry not yet matched against the evaluation's
};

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

void FindCandidatePairs(RunWork& work);

DetectKey DetectKeyOf(CMechanicsBody& body) {
  return DetectKey{body.GetDetectMask(), body.GetRootBody(), body.IsStatic()};
}

// Whether the contact test of the pair is asked at all: masks, compounds and static pairs.
bool MayTouch(const DetectKey& first, const DetectKey& second) {
  const std::int32_t mask = first.mask & second.mask;
  if ((first.mask & 0xffff) == 0 || (mask & ~0xffff) != 0 || (mask & 0xffff) == 0) return false;
  if (first.root == second.root) return false;
  return !(first.isStatic && second.isStatic);
}

// Tests every pair whose boxes overlap and whose contact test is asked, and visits it (the two
// bodies' indices) with the test's result (Collide's), first body first, in the collection's order.
template <typename Visit>
void ForEachPairThatMayTouch(RunWork& work, Visit visit) {
  FindCandidatePairs(work);
  const std::vector<DetectKey>& keys = work.keys;
  work.tested.clear();
  for (const auto& [i, j] : work.pairs)
    if (MayTouch(keys[i], keys[j])) work.tested.emplace_back(i, j);
  work.search.Run(work.tested, visit);
}

void DetectContacts(CRootContext& root, RunWork& work);
void EvaluateForces(CRootContext& root, RunWork& work);

// The contacts where the bodies stand now, recorded as couplings without a force. A method whose
// stages stop short of the step's end does not see a contact begin or deepen late in the step:
// found only at the next step, it was entered deeper and faster than its stiffness allows.
void ProbeContacts(RunWork& work) {
  const CMechanicsBody::ContactProbe probe;
  ForEachPairThatMayTouch(work, [](std::size_t, std::size_t, int) {});
}

// What a run steps, with its settings.
struct RunParts {
  CRootContext& root;
  CSimCollection& collection;
  RunWork& work;
  CBindingList& bindings;
  CStateSet& states;
  const RungeKuttaMethod& method;
  const SimulationSettings& settings;
  RunPosition position;
  // Whether the method keeps an oscillation without damping (ConservesOscillations): a step may
  // then start with parts longer than the last step's, and contacts are judged motion by motion.
  bool conservesOscillations;
};

// What one attempt at a step of size h found.
struct Attempt {
  bool unstable = false;  // a coupling is too stiff for h: the attempt was undone
  int parts = 1;          // the equal parts of h each of which would be stable
  bool longerStable = true;  // a step well over twice as long would have been stable too
  bool rejected = false;  // the adaptive error test rejected it: the attempt was undone
  double errAbs = 0.0;
  double errRel = 0.0;
};

// Judges the couplings of the force evaluation just made against the step h. Unless watchLonger,
// only what decides stability is worked out.
//
// Each body is judged on its own, on the run's threads once there are many: a resting grid of a
// thousand boxes spent a seventh of its time here while the threads waited. The verdicts are then
// taken in the bodies' order, as judging them one after the other takes them: once a body finds
// that the longer step would not be stable, the bodies after it no longer ask, so what they found
// about the longer step is dropped, and the attempt comes out as it always did.
void Observe(const RunParts& run, double h, bool watchLonger, Attempt& attempt) {
  // A longer step must be stable with a margin, or steps would alternate between two lengths.
  constexpr double kLongerStep = 2.5;
  constexpr double kLongerLimitedShare = 1.0 - 1.0 / kLongerStep;
  const bool askLonger = watchLonger && attempt.longerStable;
  const auto judge = [&](double w2, double rate, double longerRate, Coupling coupling) {
    Verdict verdict;
    if (w2 == 0.0 && rate == 0.0) return verdict;
    if (!IsStableStep(run.method, h, w2, rate, coupling))
      verdict.parts = StableParts(run.method, h, w2, rate, coupling, kMaxParts);
    else if (askLonger)
      verdict.longerStable = IsStableStep(run.method, kLongerStep * h, w2, longerRate, coupling);
    return verdict;
  };
  const auto asksMore = [](const Verdict& verdict) { return verdict.parts > 0 || !verdict.longerStable; };
  const std::vector<CMechanicsBody*>& bodies = run.work.integratedBodies;
  std::vector<BodyVerdicts>& verdicts = run.work.verdicts;
  verdicts.resize(bodies.size());
  run.work.loops.ForEach(bodies, [&](CMechanicsBody& body, std::size_t i) {
    BodyVerdicts& v = verdicts[i];
    v = BodyVerdicts{};
    if (body.IsStatic()) return;
    const double w2 = body.CouplingFrequencySquared(), rate = body.CouplingDampingRate();
    const double contactW2 = body.ContactFrequencySquared(), contactRate = body.ContactDampingRate();
    const double stepLimited = body.StepLimitedDampingRate();
    const bool elements = w2 != contactW2 || rate != contactRate;
    // stepLimited: the part of the rate that a longer step would limit in proportion (friction
    // held to what one step may stop); judged whole against the longer step, it kept the parts
    // short for good wherever bodies rest on each other with friction.
    const double longerRate = rate - stepLimited * kLongerLimitedShare;
    const double contactLongerRate = contactRate - stepLimited * kLongerLimitedShare;
    // The contacts' judgement is the stricter: when they are all the couplings, it is the only one.
    if (elements) v.element = judge(w2, rate, longerRate, Coupling::kElement);
    v.contact = judge(contactW2, contactRate, contactLongerRate, Coupling::kContact);
    if (!run.conservesOscillations || !(asksMore(v.element) || asksMore(v.contact))) return;
    // Where the single sums ask for more, the contacts' rates bounded motion by motion may ask
    // less. Only for methods that keep an oscillation without damping: for the others a smaller
    // damping rate would not be the safer judgement. The other couplings push every motion alike.
    const CMechanicsBody::RowBounds rows = body.ContactRowBounds(kLongerLimitedShare);
    const double rowW2 = std::min(contactW2, rows.frequencySquared);
    const double rowRate = std::min(contactRate, rows.dampingRate);
    const double rowLongerRate = std::min(contactLongerRate, rows.longerDampingRate);
    if (elements)
      v.rowElement = judge(w2 - contactW2 + rowW2, rate - contactRate + rowRate,
                           longerRate - contactLongerRate + rowLongerRate, Coupling::kElement);
    v.rowContact = judge(rowW2, rowRate, rowLongerRate, Coupling::kContact);
  });
  // A verdict as judging it after the bodies before it would have found it: without the longer
  // step once one of them found that step unstable.
  const auto asJudged = [&attempt](const Verdict& verdict) {
    return attempt.longerStable ? verdict : Verdict{verdict.parts, true};
  };
  const auto take = [&](const Verdict& verdict) {
    if (verdict.parts > 0) {
      attempt.unstable = true;
      attempt.parts = std::max(attempt.parts, verdict.parts);
    } else if (!verdict.longerStable) {
      attempt.longerStable = false;
    }
  };
  for (const BodyVerdicts& v : verdicts) {
    const Verdict element = asJudged(v.element);
    const Verdict contact = asJudged(v.contact);
    if (!run.conservesOscillations || !(asksMore(element) || asksMore(contact))) {
      take(element);
      take(contact);
      continue;
    }
    take(asJudged(v.rowElement));
    take(asJudged(v.rowContact));
  }
  if (attempt.unstable) attempt.longerStable = false;
}

// The first integrated body or State that a finished step would leave not finite.
std::optional<NonFiniteState> FindNonFinite(const RunParts& run) {
  const std::vector<CMechanicsBody*>& bodies = run.work.integratedBodies;
  // Spread, each body's thread looked when it finished the body's step.
  const bool looked = run.work.loops.Spreads(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (const wchar_t* quantity = looked ? run.work.nonFinite[i] : bodies[i]->NonFiniteQuantity())
      return NonFiniteState{bodies[i], quantity};
  for (CState* state : run.states.states)
    if (!state->IsFinite()) return NonFiniteState{state, L"value"};
  return std::nullopt;
}

// Takes every body and State back to where the attempt started; States go back only once their
// first evaluation moved them on.
void Undo(const RunParts& run, double t0, bool statesUpdated) {
  for (CMechanicsBody* body : run.work.integratedBodies) body->CommitStep(true);
  for (CState* state : run.states.states) state->CommitStep(true);
  g_simTime = t0;
  if (statesUpdated)
    for (CState* state : run.states.states) state->RejectStep();
}

// Brings the world box of a body just moved up to date on the thread that moved it, when the
// loops are spread: the boxes of the next force evaluation are then read from the bodies' caches,
// and the run thread does not make them alone.
void WarmWorldBounds(const RunWork& work, CMechanicsBody& body) {
  if (work.loops.Spreads(work.integratedBodies.size())) body.GetWorldBounds();
}

// Finishes the step of every integrated body, gathering their error norms into the attempt, until
// tooLarge() rejects the step: the first body in order that makes it too large stops the bodies
// after it. Spread over the threads, every body finishes with norms of its own, and the norms are
// gathered in the bodies' order: their maximum does not depend on the order, and the body that
// rejects the step is the same.
template <typename TooLarge>
void FinishBodies(RunWork& work, const RungeKuttaMethod& method, Attempt& attempt, TooLarge tooLarge) {
  const std::vector<CMechanicsBody*>& bodies = work.integratedBodies;
  if (!work.loops.Spreads(bodies.size())) {
    for (CMechanicsBody* body : bodies) {
      body->FinishStep(method, attempt.errAbs, attempt.errRel);
      if ((attempt.rejected = tooLarge())) return;
    }
    return;
  }
  std::vector<double>& errors = work.stepErrors;
  errors.assign(2 * bodies.size(), 0.0);
  work.nonFinite.resize(bodies.size());
  work.loops.ForEach(bodies, [&](CMechanicsBody& body, std::size_t i) {
    body.FinishStep(method, errors[2 * i], errors[2 * i + 1]);
    work.nonFinite[i] = body.NonFiniteQuantity();
  });
  // The bodies after a rejecting one finished too: a rejected step takes every body back to its
  // start, and the next attempt stores its stages anew.
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    attempt.errAbs = std::max(attempt.errAbs, errors[2 * i]);
    attempt.errRel = std::max(attempt.errRel, errors[2 * i + 1]);
    if ((attempt.rejected = tooLarge())) return;
  }
}

// One attempt at a step of h = g_simStep from g_simTime. An unstable attempt stops at the first
// evaluation that shows it and is undone, as is one the adaptive error test rejects (only asked
// while the step is undivided, errorTest); an accepted one is committed, with g_simTime back at
// its start. A state that stops being finite undoes the attempt and ends the run with E162.
Attempt TryStep(const RunParts& run, const StepControl& step, bool errorTest, bool watchLonger, bool judge) {
  const double t0 = g_simTime;
  const double h = g_simStep;
  const RungeKuttaMethod& method = run.method;
  Attempt attempt;
  bool statesUpdated = false;
  // Methods whose last stage does not stand at the step's end look at the contacts there.
  const bool probe = judge && (method.stages == 0 || method.rows[method.stages - 1].c < 1.0);
  try {
    RunWork& work = run.work;
    work.loops.ForEach(work.integratedBodies, [](CMechanicsBody& body, std::size_t) { body.BeginStep(); });
    for (CState* state : run.states.states) state->BeginStep();
    run.root.ReevaluateBindings(run.bindings, run.states);
    EvaluateForces(run.root, run.work);
    for (CState* state : run.states.states) state->Update();
    statesUpdated = true;
    if (judge) Observe(run, h, watchLonger, attempt);
    for (int k = 0; k < method.stages && !attempt.unstable; ++k) {
      work.loops.ForEach(work.integratedBodies, [&](CMechanicsBody& body, std::size_t) {
        body.EvaluateStage(method, k);
        WarmWorldBounds(work, body);
      });
      for (CState* state : run.states.states) state->EvaluateStage(method, k);
      g_simTime = t0 + method.rows[k].c * h;
      run.root.ReevaluateBindings(run.bindings, run.states);
      EvaluateForces(run.root, run.work);
      if (judge) Observe(run, h, watchLonger, attempt);
    }
    if (attempt.unstable) {
      Undo(run, t0, statesUpdated);
      return attempt;
    }
    const auto tooLarge = [&] {
      return errorTest && h > step.hMin &&
             (h * attempt.errAbs > run.settings.absError || attempt.errRel > run.settings.relError);
    };
    FinishBodies(work, method, attempt, tooLarge);
    // The States are finished only when no body rejected the step.
    for (std::size_t i = 0; !attempt.rejected && i < run.states.states.size(); ++i) {
      run.states.states[i]->FinishStep(method, attempt.errAbs, attempt.errRel);
      attempt.rejected = tooLarge();
    }
    if (!attempt.rejected)
      if (const std::optional<NonFiniteState> bad = FindNonFinite(run)) throw *bad;
    work.loops.ForEach(work.integratedBodies, [&](CMechanicsBody& body, std::size_t) {
      body.CommitStep(attempt.rejected);
      WarmWorldBounds(work, body);
    });
    if (probe && !attempt.rejected) {
      ProbeContacts(run.work);
      Observe(run, h, false, attempt);
      if (attempt.unstable) {
        // Committing again as rejected takes the bodies back to the step's start.
        Undo(run, t0, statesUpdated);
        return attempt;
      }
    }
  } catch (const NonFiniteState& bad) {
    // The objects keep the last state that was finite.
    Undo(run, t0, statesUpdated);
    ReportNonFinite(bad, run.position);
  }
  for (CState* state : run.states.states) state->CommitStep(attempt.rejected);
  g_simTime = t0;
  if (attempt.rejected)
    for (CState* state : run.states.states) state->RejectStep();
  return attempt;
}

// Ends the run when a step of h from t would not move the clock.
void CheckAdvance(const RunParts& run, double t, double h) {
  if (t + h > t) return;
  run.position.Restore();
  throw CError(kMsgStepDoesNotAdvance, h, t);
}

// One step of the run from g_simTime with h = step.h, or its rejection by the adaptive error
// test, which halves step.h. While a coupling is too stiff for h, the step is taken in equal parts that are
// each stable, as few as the couplings allow, ending exactly where the whole step ends; the
// parts are not error-tested, and their largest error sets the next step's length instead.
void Step(const RunParts& run, StepControl& step) {
  const double t0 = g_simTime;
  const double h = step.h;
  const double tEnd = t0 + h;
  const SimulationSettings& settings = run.settings;
  int left = std::max(1, step.parts);  // parts of the step not taken yet
  bool divided = left > 1;
  double errAbs = 0.0, errRel = 0.0;  // the parts' largest, errAbs times the part's length
  bool lastLongerStable = false;       // the last part taken would have been stable much longer
  while (left > 0) {
    const double t = g_simTime;
    const double part = divided ? (tEnd - t) / left : h;
    CheckAdvance(run, t, part);
    g_simStep = part;
    // At the finest division there is nothing left to judge: the part is taken as it comes.
    const Attempt attempt = TryStep(run, step, !divided, divided, left < kMaxParts);
    if (attempt.unstable) {
      const long long finer = static_cast<long long>(left) * std::max(2, attempt.parts);
      left = static_cast<int>(std::min<long long>(finer, kMaxParts));
      divided = true;
      if (run.root.GetServices().IsStopRequested()) return;
      continue;
    }
    if (attempt.rejected) {
      step.h = std::min(std::max(h / 2, step.hMin), step.hMax);
      g_simStep = step.h;
      return;
    }
    FireNewContacts(run.root, run.collection);
    g_simPrevTime = t;
    g_simTime = left == 1 ? tEnd : t + part;
    errAbs = std::max(errAbs, part * attempt.errAbs);
    errRel = std::max(errRel, attempt.errRel);
    --left;
    lastLongerStable = attempt.longerStable;
    // Once the couplings allow it the parts grow again, each at most twice the last.
    if (divided && attempt.longerStable && left > 1) left = (left + 1) / 2;
    if (left > 0 && run.root.GetServices().IsStopRequested()) return;
  }
  // The next step starts with parts as long as the last one taken, or twice as long where the
  // last would have been stable much longer: within a step the parts grow only while two are
  // left, so a step taken in two halves would otherwise never be whole again.
  step.parts = divided ? static_cast<int>(std::min(std::ceil(h / g_simStep - 1e-9), double{kMaxParts})) : 1;
  if (divided && lastLongerStable && run.conservesOscillations) step.parts = (step.parts + 1) / 2;
  g_simStep = h;
  if (divided && (errAbs > settings.absError || errRel > settings.relError)) {
    step.h = std::min(std::max(h / 2, step.hMin), step.hMax);
    g_simStep = step.h;
  } else if (settings.relError / 4 > errRel && errAbs < settings.absError / 4) {
    step.h = std::min(std::max(2 * h, step.hMin), step.hMax);
    g_simStep = step.h;
  }
}

// The pairs (i < j) of the ordered bodies whose world boxes overlap, in (i, j) order. The boxes
// come from the current placement, since bodies move between force evaluations.
void FindCandidatePairs(RunWork& work) {
  const std::vector<CMechanicsBody*>& bodies = work.bodies;
  std::vector<BoundingBox>& boxes = work.boxes;
  boxes.resize(bodies.size());
  work.keys.resize(bodies.size());
  // Boxes are placed in cells and compared: a body that left the finite numbers ends the step.
  const auto finite = [](const BoundingBox& box) { return Vec3IsFinite(box.min) && Vec3IsFinite(box.max); };
  if (!work.loops.Spreads(bodies.size())) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      boxes[i] = bodies[i]->GetWorldBounds();
      if (!finite(boxes[i])) throw NonFiniteState{bodies[i], L"position"};
      work.keys[i] = DetectKeyOf(*bodies[i]);
    }
  } else {
    // Each body's box is its own to make, and its place in the broad phase to find; the first
    // that is not finite is the first in order, before any box goes into the grid.
    const bool sortAhead = work.broadPhase.ReadyToSortAhead(bodies.size());
    work.loops.ForEach(bodies, [&](CMechanicsBody& body, std::size_t i) {
      boxes[i] = body.GetWorldBounds();
      work.keys[i] = DetectKeyOf(body);
      if (sortAhead && finite(boxes[i])) work.broadPhase.SortAhead(i, boxes[i]);
    });
    for (std::size_t i = 0; i < bodies.size(); ++i)
      if (!finite(boxes[i])) throw NonFiniteState{bodies[i], L"position"};
    return work.broadPhase.FindPairs(boxes, work.pairs, work.lease.Pool(), sortAhead);
  }
  work.broadPhase.FindPairs(boxes, work.pairs);
}

void DetectContacts(CRootContext& root, RunWork& work) {
  work.loops.ForEach(work.integratedBodies, [](CMechanicsBody& body, std::size_t) { body.StartForceEvaluation(); });
  // The pairs come in the bodies' order, which is the identifiers' and so the map's.
  CContactMerge merge(root.contacts, work.spareContacts);
  ForEachPairThatMayTouch(work, [&](std::size_t i, std::size_t j, int result) {
    if (result == 2) merge.Found({work.ids[i], work.ids[j]});
  });
}

void EvaluateForces(CRootContext& root, RunWork& work) {
  DetectContacts(root, work);
  for (CScriptObject* element : work.forceElements) element->ApplyForces();
  for (CMechanicsBody* body : work.feBodies) body->EvaluateFEForces();
  const Vector3 g = SceneGravity(root);
  if (g.x != 0 || g.y != 0 || g.z != 0)
    work.loops.ForEach(work.integratedBodies, [&g](CMechanicsBody& body, std::size_t) { body.AddGravity(g); });
}

}  // namespace

Vector3 SceneGravity(CRootContext& root) {
  // A root without the program's scene (a test's) falls with the standard gravity.
  auto* scene = dynamic_cast<CScene*>(root.GetScene());
  return scene ? scene->GetGravityVector() : Vector3{0, -9.81, 0};
}

void DetectContacts(CRootContext& root, CSimCollection& collection) {
  RunWork work(collection);
  DetectContacts(root, work);
}

void EvaluateForces(CRootContext& root, CSimCollection& collection) {
  RunWork work(collection);
  EvaluateForces(root, work);
}

void RunSimulation(CRootContext& root, const SimulationSettings& settings) {
  if (settings.duration == 0) return;
  const RunPosition position;
  // Objects the view still had to delete go before the run looks at the scene.
  {
    CMutexLock lock(g_renderViewMutex);
    if (g_renderView) g_renderView->DeletePendingObjects();
  }
  CSimCollection collection;
  root.CollectSimulationObjects(collection, true);
  CStateSet states;
  ObjectSet visitedStates;
  root.CollectStates(visitedStates, states);
  CBindingList bindings;
  ObjectSet visitedBindings;
  root.CollectBindings(visitedBindings, bindings, true);
  CRunHold hold;
  hold.HoldAll(collection.forceElements);
  hold.HoldAll(collection.bodies);
  hold.HoldAll(collection.integratedBodies);
  for (CState* state : states.states) hold.Hold(state);
  for (const CBindingGroup& group : bindings.groups)
    for (CScriptObject* object : group.objects) hold.Hold(object);
  // A first run starts from the full step, with a point of every graph at time 0 and the States
  // reset (their integrators keep their values); later adaptive runs go on from the last step.
  if (g_simTime == 0.0) {
    g_simStep = settings.stepSize;
    root.SampleGraphs(kGraphOnSim);
    for (CState* state : states.states) state->Reset();
  }
  RunWork work(collection);
  StepControl step = InitialStep(settings);
  g_simStep = step.h;
  const RungeKuttaMethod& method = g_rungeKutta[settings.method];
  const bool conserves = ConservesOscillations(method);
  std::optional<CMechanicsBody::MotionRowsKept> motionRows;
  if (conserves) motionRows.emplace();
  const RunParts run{root, collection, work, bindings, states, method, settings, position, conserves};
  const double tEnd = g_simTime + settings.duration;
  IRunServices& services = root.GetServices();
  while (g_simTime < tEnd - step.h / 2) {
    if (services.IsStopRequested()) break;
    Step(run, step);
  }
  root.ReevaluateBindings(bindings, states);
  try {
    EvaluateForces(root, work);
  } catch (const NonFiniteState& bad) {
    ReportNonFinite(bad, run.position);
  }
  root.SampleGraphs(kGraphOnSim);
}
