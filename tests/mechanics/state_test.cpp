// State variables under the run loop, with equations written as C++ formulas that a stand-in
// walker evaluates: integration tested as laws (a constant, the decay x' = -x under every method),
// differentiation, the delay history, recursion, and the scope an equation runs in.
#include <gtest/gtest.h>

#include <antlr/CommonAST.hpp>

#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "mechanics/delay_history.h"
#include "mechanics/simulator.h"
#include "mechanics/state.h"
#include "script/factory.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"

namespace {

// Services that hand `int`, `ddt` and the evaluation points to the State, as the program's do.
class CStateRunServices : public CFakeRunServices {
public:
  double Integrate(CState* state, const SyntaxTree& expression) override { return state->Integrate(expression); }
  double Differentiate(CState* state, const SyntaxTree& expression) override {
    return state->Differentiate(expression);
  }
  void ClearStateStage(CState* state) override { state->ClearStage(); }
  void EvaluateState(CState* state) override { state->Evaluate(); }
};

using Formula = std::function<double(CContext* scope)>;

class StateTest : public ::testing::Test {
protected:
  StateTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    g_useDegrees = false;
    root_.Start();
    Walker().expression = [this](const SyntaxTree& node, CContext* scope) {
      ++evaluations_[node.get()];
      return value(formulas_.at(node.get())(scope));
    };
  }
  ~StateTest() override {
    root_.Stop();
    g_useDegrees = false;
  }

  CFakeWalker& Walker() { return *static_cast<CFakeWalker*>(root_.GetWalker()); }
  // A node whose evaluation is the formula, at a source position of its own; the fixture keeps it.
  const SyntaxTree& Node(Formula formula) {
    const SyntaxTree& node = nodes_.emplace_back(new antlr::CommonAST);
    formulas_[node.get()] = std::move(formula);
    Walker().positions[node.get()] = NodePosition{0, ++lastLine_, 1};
    return node;
  }
  // int(argument) and ddt(argument) as an equation or part of one.
  Formula Int(Formula argument) {
    const SyntaxTree* node = &Node(std::move(argument));
    return [node](CContext* scope) { return scope->Integrate(*node); };
  }
  Formula Ddt(Formula argument) {
    const SyntaxTree* node = &Node(std::move(argument));
    return [node](CContext* scope) { return scope->Differentiate(*node); };
  }
  // A State of the equation, defined in the root and held by a root variable.
  CState& MakeState(const wchar_t* name, Formula equation) {
    auto* state = new CState(&root_, Node(std::move(equation)));
    root_.DeclareVariable(name, value(state), true);
    root_.AdoptObject(state);
    return *state;
  }
  static double Read(CState& state) {
    value result;
    return state.GetValue(result).ToDouble();
  }
  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &root_, ValueList{value(duration)});
  }
  void SetMethod(int method) {
    value ignored;
    simulator_.SetMethod(ignored, value(static_cast<std::int32_t>(method)), false);
  }
  static value Delay(CState& state, ValueList args) {
    value result;
    return state.delay(result, nullptr, args);
  }
  int EvaluationsOf(const SyntaxTree& node) { return evaluations_[node.get()]; }

  CSimulator simulator_;
  CStateRunServices services_;
  CRootContext root_{services_};
  std::list<SyntaxTree> nodes_;
  std::map<const antlr::AST*, Formula> formulas_;
  std::map<const antlr::AST*, int> evaluations_;
  int lastLine_ = 0;
};

TEST_F(StateTest, IntegratingOneOverOneSecondGivesOne) {
  CState& x = MakeState(L"x", Int([](CContext*) { return 1.0; }));
  Run(1.0);
  EXPECT_NEAR(Read(x), 1.0, 1e-9);
  EXPECT_NEAR(x.PrevValue(), 0.999, 1e-9);  // the value at the last step's start
}

// x = 1 + int(-x): reading its own value inside `int` ends the recursion there, so the equation
// is the decay x' = -x with x(0) = 1, whose error after 1 s ranks the methods by their order.
TEST_F(StateTest, DecayErrorRanksTheMethods) {
  const double exact = std::exp(-1.0);
  std::map<int, double> errors;
  for (int method : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(method);
    g_simTime = 0.0;
    SetMethod(method);
    CState* self = nullptr;
    CState& x = MakeState(L"x", [&, minus = Int([&](CContext*) { return -Read(*self); })](CContext* scope) {
      return 1.0 + minus(scope);
    });
    self = &x;
    Run(1.0);
    errors[method] = std::abs(Read(x) - exact);
  }
  EXPECT_GT(errors[1], 10 * errors[2]);
  EXPECT_GT(errors[2], 10 * errors[4]);
  EXPECT_LT(errors[4], 1e-6);
  EXPECT_LT(errors[3], 1e-3);  // adaptive, within its default error bounds
  EXPECT_LT(errors[5], 1e-3);
}

TEST_F(StateTest, IntegratorsSurviveTheResetOfAFirstRun) {
  CState& x = MakeState(L"x", Int([](CContext*) { return 1.0; }));
  Run(1.0);
  g_simTime = 0.0;  // resetTime
  Run(1.0);
  EXPECT_NEAR(Read(x), 2.0, 1e-9);
  EXPECT_NEAR(x.PrevValue(), 1.999, 1e-9);
}

// Two `int` calls keep two records: int(1) + int(2) grows by 3 per second.
TEST_F(StateTest, EachIntCallKeepsItsOwnIntegrator) {
  const Formula one = Int([](CContext*) { return 1.0; });
  const Formula two = Int([](CContext*) { return 2.0; });
  CState& x = MakeState(L"x", [&](CContext* scope) { return one(scope) + two(scope); });
  Run(0.5);
  EXPECT_NEAR(Read(x), 1.5, 1e-9);
}

// x = int(1) + int(0 * y), y = x: evaluating y inside x's second `int` re-enters x, whose first
// `int` must keep the derivative that the outermost evaluation stored before.
TEST_F(StateTest, ANestedReEntryLeavesTheOutermostDerivatives) {
  CState* y = nullptr;
  const Formula one = Int([](CContext*) { return 1.0; });
  const Formula zeroY = Int([&](CContext*) { return 0.0 * Read(*y); });
  CState& x = MakeState(L"x", [&](CContext* scope) { return one(scope) + zeroY(scope); });
  y = &MakeState(L"y", [&](CContext*) { return Read(x); });
  Run(1.0);
  EXPECT_NEAR(Read(x), 1.0, 1e-9);
  EXPECT_NEAR(Read(*y), 1.0, 1e-9);
}

TEST_F(StateTest, ADerivativeStartsFromTheFirstEvaluatedArgument) {
  CState& constant = MakeState(L"c", Ddt([](CContext*) { return 5.0; }));
  CState& ramp = MakeState(L"r", Ddt([](CContext*) { return 5.0 + 2.0 * g_simTime; }));
  Run(0.001);
  EXPECT_EQ(Read(constant), 0.0);
  Run(0.01);
  EXPECT_EQ(Read(constant), 0.0);
  EXPECT_NEAR(Read(ramp), 2.0, 1e-9);
}

// Every stage sees the derivative at its own time: int(ddt(t)) is t and ddt(t^2) is 2t under
// every method (up to the first step, which has no earlier argument to differentiate from).
TEST_F(StateTest, DerivativesHoldAtEveryStage) {
  for (int method : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(method);
    g_simTime = 0.0;
    SetMethod(method);
    CState& ramp = MakeState(L"r", Int(Ddt([](CContext*) { return g_simTime.load(); })));
    CState& square = MakeState(L"s", Ddt([](CContext*) { return g_simTime * g_simTime; }));
    Run(1.0);
    EXPECT_NEAR(Read(ramp), 1.0, 2e-3);
    EXPECT_NEAR(Read(square), 2.0, 2e-3);
  }
}

// d = t.delay(0.5) with t = time: the history starts at the first run, where d asks for it.
TEST_F(StateTest, DelayReadsThePastValue) {
  CState& t = MakeState(L"t", [](CContext*) { return g_simTime.load(); });
  CState& d = MakeState(L"d", [&](CContext*) { return Delay(t, {value(0.5)}).ToDouble(); });
  Run(1.0);
  EXPECT_NEAR(Read(d), 0.5, 1e-9);
  EXPECT_NEAR(Delay(t, {value(0.25)}).ToDouble(), 0.75, 1e-9);
  EXPECT_EQ(Delay(t, {value(0.0)}).ToDouble(), Read(t));
  EXPECT_EQ(Delay(t, {value(2.0)}).ToDouble(), 0.0);  // before the simulation began
  EXPECT_EQ(ErrorText([&] { Delay(t, {value(-1.0)}); }), L"E116: delay: argument 1: time should be positive");
  EXPECT_EQ(ErrorText([&] { Delay(t, {}); }), L"E107: delay: 1 arguments expected");
  EXPECT_EQ(ErrorText([&] { Delay(t, {value(1.0), value(2.0)}); }), L"E107: delay: 1 arguments expected");
}

TEST_F(StateTest, TheHistoryKeepsOnlyWhatTheLongestDelayReaches) {
  CState& t = MakeState(L"t", [](CContext*) { return g_simTime.load(); });
  MakeState(L"d", [&](CContext*) { return Delay(t, {value(0.1)}).ToDouble(); });
  Run(1.0);
  // Steps of 1 ms: 0.1 s back from the last step, and the entry just before that.
  EXPECT_LE(t.HistorySize(), 102u);
  EXPECT_GE(t.HistorySize(), 100u);
  EXPECT_NEAR(Delay(t, {value(0.1)}).ToDouble(), 0.9, 1e-9);
}

TEST_F(StateTest, ReadingItsOwnValueDirectlyRaisesE158) {
  CState* self = nullptr;
  bool recursive = true;
  CState& x = MakeState(L"x", [&](CContext*) { return recursive ? Read(*self) + 1.0 : 7.0; });
  self = &x;
  CContext* caller = Walker().GetCurrentScope();
  EXPECT_EQ(ErrorText([&] { Read(x); }), L"E158: State equations too complex (unresolved recursion)");
  EXPECT_EQ(Walker().GetCurrentScope(), caller);
  // Every evaluation gave back its count on the way out: the next one is outermost again.
  recursive = false;
  EXPECT_EQ(Read(x), 7.0);
}

TEST_F(StateTest, TheValueIsEvaluatedOncePerEvaluationPoint) {
  const SyntaxTree equation = Node([](CContext*) { return 3.0; });
  auto* state = new CState(&root_, equation);
  root_.DeclareVariable(L"s", value(state), true);
  root_.AdoptObject(state);
  EXPECT_EQ(Read(*state), 3.0);
  EXPECT_EQ(Read(*state), 3.0);
  EXPECT_EQ(EvaluationsOf(equation), 1);
  state->ClearStage();
  Read(*state);
  EXPECT_EQ(EvaluationsOf(equation), 2);
}

// The equation runs in a new scope below the defining one, owned by the State, with the angle
// unit of the defining scope; the caller's scope and unit come back however it ends.
TEST_F(StateTest, TheEquationRunsInAScopeOfItsOwn) {
  CContext* defining = CContext::NewChild(&root_, nullptr);
  defining->GetFactory()->useDegrees = true;
  // What the equation's scope was while it ran (it is gone afterwards).
  CContext* seenParent = nullptr;
  CState* seenOwner = nullptr;
  bool degreesSeen = false;
  bool fail = false;
  CState state(defining, Node([&](CContext* scope) {
    seenParent = scope->parent;
    seenOwner = scope->owningState;
    degreesSeen = g_useDegrees;
    if (fail) throw CError(kMsgStateRecursion);
    return 1.0;
  }));
  g_useDegrees = false;
  EXPECT_EQ(Read(state), 1.0);
  EXPECT_EQ(seenParent, defining);
  EXPECT_EQ(seenOwner, &state);
  EXPECT_TRUE(degreesSeen);
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_FALSE(g_useDegrees);
  fail = true;
  state.ClearStage();
  EXPECT_NE(ErrorText([&] { Read(state); }), L"<no error>");
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_FALSE(g_useDegrees);
  defining->Pop();
}

// A block or a function that made a State ends before the State does: the equation then runs
// below the scope that enclosed the gone one.
TEST_F(StateTest, AnEndedDefiningScopeHandsTheStateToItsParent) {
  CContext* outer = CContext::NewChild(&root_, nullptr);
  CContext* inner = CContext::NewChild(outer, nullptr);
  CContext* seen = nullptr;
  CState state(inner, Node([&](CContext* scope) {
    seen = scope->parent;
    return 2.0;
  }));
  inner->Pop();
  EXPECT_EQ(Read(state), 2.0);
  EXPECT_EQ(seen, outer);
  outer->Pop();
  state.ClearStage();
  Read(state);
  EXPECT_EQ(seen, &root_);
}

TEST_F(StateTest, IntOutsideAStateRaisesE157) {
  EXPECT_EQ(ErrorText([&] { root_.Integrate(Node([](CContext*) { return 1.0; })); }),
            L"E157: Integrate/differentiate only possible in state variable scope");
}

TEST_F(StateTest, InspectShowsTheStoredValues) {
  CState& x = MakeState(L"x", Int([](CContext*) { return 1.0; }));
  Run(0.5);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  const InspectItem node = x.AddInspectItems(tree, 0, L"x", expanding, 0, true);
  EXPECT_EQ(tree.At(node).text, L"x = State");
  EXPECT_EQ(tree.ChildTexts(node), (std::vector<std::wstring>{L"value = 0.5", L"prevValue = 0.499"}));
  EXPECT_EQ(x.AddInspectItems(tree, 0, L"", expanding, 0, true), 0u);  // no name, no item
}

// --- The delay history on its own ---

TEST(DelayHistoryTest, TheCapHoldsAlsoBeforeTheCutOffIsPositive) {
  CDelayHistory history;
  for (int i = 0; i < 40000; ++i) {
    history.Append(i * 0.001, i);
    history.Trim(i * 0.001, 100.0);  // the cut-off stays below 0
  }
  EXPECT_EQ(history.Size(), CDelayHistory::kMaxEntries);
  // The oldest entries went: the value 39.999 s back (t = 0) is before the oldest kept.
  EXPECT_EQ(history.ValueAt(0.0, 40.0, 40000.0), 0.0);
  EXPECT_NEAR(history.ValueAt(30.0, 40.0, 40000.0), 30000.0, 1e-6);
}

TEST(DelayHistoryTest, TrimKeepsTheEntryBeforeTheCutOff) {
  CDelayHistory history;
  for (int i = 0; i <= 10; ++i) history.Append(i, 10.0 * i);
  history.Trim(10.0, 3.5);  // cut-off 6.5: 6 stays for the interpolation towards 7
  EXPECT_EQ(history.Size(), 5u);
  EXPECT_NEAR(history.ValueAt(6.5, 11.0, 110.0), 65.0, 1e-12);
  EXPECT_EQ(history.ValueAt(5.0, 11.0, 110.0), 0.0);
}

TEST(DelayHistoryTest, ValuesInterpolateUpToTheCurrentValue) {
  CDelayHistory history;
  EXPECT_EQ(history.ValueAt(1.0, 2.0, 5.0), 0.0);  // empty
  history.Append(1.0, 10.0);
  history.Append(2.0, 20.0);
  EXPECT_EQ(history.ValueAt(2.5, 3.0, 40.0), 30.0);  // between the newest and now
  EXPECT_EQ(history.ValueAt(1.0, 3.0, 40.0), 10.0);
  EXPECT_EQ(history.ValueAt(0.5, 3.0, 40.0), 0.0);   // before the oldest
  EXPECT_EQ(history.ValueAt(-1.0, 3.0, 40.0), 0.0);  // before the simulation
  EXPECT_EQ(history.ValueAt(2.0, 2.0, 40.0), 20.0);  // no time since the newest
  history.DropNewest();
  history.DropNewest();  // the last entry stays
  EXPECT_EQ(history.Size(), 1u);
}

}  // namespace
