/*
 * Tests how a numeric property can be tied to a script function, a method or a State, so that its
 * value is computed anew at each evaluation. A setter called with the binding flag clear offers
 * the value to BindProperty, which stores a source in the object's bindings; any other value
 * removes the binding and is converted as usual. An evaluation collects the bound objects found
 * from the root's variables, evaluates their sources, and then applies the results through the
 * same setters with the flag set. Bodies and sources write to one shared log, which shows the
 * order of these steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/array.h"
#include "script/class_value.h"
#include "script/context.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "script/script_object.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

// A body with two bindable numeric properties that follow the setter protocol, and a plain one
// (mass). Its script methods run as plain calls. What the bindable setters assign is logged.
class CBindable : public CScriptObject {
public:
  CBindable(std::wstring name, std::vector<std::wstring>& log) : name_(std::move(name)), log_(log) {}
  std::wstring AsTypeName() override { return L"Bindable"; }

  // Passes the base class's member pointer because that pointer is the key under which a binding
  // is stored and compared. A call through it still reaches this override, since the method is
  // virtual.
  value& SetSpringConstant(value& result, const value& newValue, bool binding) override {
    return Put(&CScriptObject::SetSpringConstant, springConstant, result, newValue, binding);
  }
  value& SetDamperConstant(value& result, const value& newValue, bool binding) override {
    return Put(&CScriptObject::SetDamperConstant, damperConstant, result, newValue, binding);
  }
  value& SetMass(value& result, const value& newValue, bool /*binding*/) override {
    mass = newValue.ToDouble();
    result.SetDouble(mass);
    return result;
  }
  // Counts the calls made through this object, so a test can tell a method run on its owner from a
  // function called directly.
  value& CallFunction(value& result, CContext* scope, CCallable* function, const ValueList& args) override {
    ++methodCalls;
    return function->Call(result, scope, args);
  }

  double springConstant = 0.0;
  double damperConstant = 0.0;
  double mass = 0.0;
  int methodCalls = 0;
  std::vector<value> received;  // what the bindable setters converted, in order

private:
  value& Put(PropertySetter setter, double& field, value& result, const value& newValue, bool binding) {
    // The flag is tested first. When a stored result is applied, BindProperty must not see it,
    // because a plain number there would remove the very binding that produced it.
    if (!binding && BindProperty(newValue, setter)) {
      // A bound assignment gives back the function or State itself; the field, received and the
      // log stay as they were until the binding is applied.
      newValue.Deref().CopyTo(result);
      return result;
    }
    // Recorded before the range check, so a negative value that is then refused still appears in
    // received and in the log.
    received.push_back(newValue.Deref());
    log_.push_back(L"apply " + name_ + L" " + newValue.ToString());
    const double x = newValue.ToDouble();
    // Throws before the field is written, so a negative result leaves the old number in place.
    if (x < 0) throw CError(3032, L"springConstant");
    field = x;
    result.SetDouble(x);
    return result;
  }

  std::wstring name_;
  // Shared with the other bodies and the sources, so that entries from all of them stand in one
  // order.
  std::vector<std::wstring>& log_;
};

// A State as bindings see it: a `value` to read.
class CFakeState : public CScriptObject {
public:
  std::wstring AsTypeName() override { return L"State"; }
  // Being non-null is all that marks this object as a State for BindProperty. There is no CState
  // behind the pointer, so nothing may be read through it.
  CState* AsState() override { return reinterpret_cast<CState*>(this); }
  value& GetValue(value& result) override {
    result.SetDouble(current);
    return result;
  }
  double current = 0.0;
};

// A script function whose body is C++: it logs its calls and gives what the body gives.
class CSourceFunction : public CCallable {
public:
  CSourceFunction(std::wstring name, std::vector<std::wstring>& log, std::function<value()> body)
      : name_(std::move(name)), log_(log), body_(std::move(body)) {}
  value& Call(value& result, CContext* scope, const ValueList& args) override {
    // Logged before the body runs, so a source that throws still leaves its entry.
    log_.push_back(L"evaluate " + name_);
    scopes.push_back(scope);
    argumentCounts.push_back(static_cast<int>(args.size()));
    body_().CopyTo(result);
    return result;
  }
  // Declares one parameter although a binding passes no arguments. Tests see the 1 as paramCount
  // in the stored source and the 0 in argumentCounts.
  int GetParameterCount() const override { return 1; }
  std::vector<CContext*> scopes;
  std::vector<int> argumentCounts;

private:
  std::wstring name_;
  std::vector<std::wstring>& log_;
  std::function<value()> body_;
};

class PropertyBindingTest : public ::testing::Test {
protected:
  // A registered object, deleted by the root's collection once no value holds it.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    // The bare pointer returned here holds no count. A test that collects garbage must first put
    // the object in a variable or value, or expect the pointer to dangle.
    T* object = new T(std::forward<Args>(args)...);
    root_.RegisterObject(object);
    return object;
  }
  CBindable* MakeBody(const std::wstring& name) { return Make<CBindable>(name, log_); }
  // A function source giving a fixed number.
  CSourceFunction& Function(const std::wstring& name, double result) {
    return Function(name, [result] { return value(result); });
  }
  CSourceFunction& Function(const std::wstring& name, std::function<value()> body) {
    // Kept behind a unique_ptr so that references returned earlier stay valid when the vector
    // grows.
    functions_.push_back(std::make_unique<CSourceFunction>(name, log_, std::move(body)));
    return *functions_.back();
  }
  // Without an object this makes a free function; with one it makes a method value, which holds a
  // count on the object while the value lives.
  static value FunctionValue(CCallable& function, CScriptObject* object = nullptr) {
    return value(CMemberRef(&function, object));
  }
  // Assigns as a script does: the binding flag clear.
  static value Assign(CScriptObject& object, PropertySetter setter, const value& newValue) {
    value result;
    (object.*setter)(result, newValue, false);
    return result;
  }
  // One evaluation of a simulation run over the objects of the root scope.
  void Reevaluate() {
    // Collected anew for each evaluation, because the list names objects by bare pointer and a
    // garbage collection in between may have deleted some.
    ObjectSet visited;
    CBindingList list;
    root_.CollectBindings(visited, list, false);
    CStateSet states;
    root_.ReevaluateBindings(list, states);
  }

  // Declared first and so destroyed last, because bodies and sources keep references to it.
  std::vector<std::wstring> log_;
  std::vector<std::unique_ptr<CSourceFunction>> functions_;  // outlive the root's objects
  CStartedRoot started_;
  CRootContext& root_ = started_.root;
};

// --- Binding and unbinding ------------------------------------------------------------------------

TEST_F(PropertyBindingTest, AssigningAFunctionBindsWithoutConvertingTheValue) {
  CBindable* body = MakeBody(L"a");
  CSourceFunction& source = Function(L"f", 2.0);
  const value assigned = Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(source));

  EXPECT_EQ(assigned.GetType(), value::kMemberRef);  // the function value itself
  EXPECT_TRUE(body->received.empty());
  EXPECT_EQ(body->springConstant, 0.0);
  ASSERT_EQ(body->bindings.size(), 1u);
  const CPropertyBinding& binding = body->bindings[0];
  EXPECT_TRUE(binding.setter == &CScriptObject::SetSpringConstant);
  // The result slot starts empty; EvaluateBindings fills it, not the assignment.
  EXPECT_EQ(binding.result.GetType(), value::kEmpty);
  EXPECT_EQ(binding.source.kind, CMemberRef::kUserFunction);
  EXPECT_EQ(binding.source.callable, &source);
  EXPECT_EQ(binding.source.paramCount, 1);
  EXPECT_EQ(binding.source.object, nullptr);
  EXPECT_EQ(binding.source.objectId, 0);
}

TEST_F(PropertyBindingTest, AVariableHoldingAFunctionBindsThroughTheReference) {
  CBindable* body = MakeBody(L"a");
  value variable = FunctionValue(Function(L"f", 2.0));
  // The argument is a reference to the variable, not the function value itself, so BindProperty
  // has to follow it to recognise a source.
  EXPECT_TRUE(body->BindProperty(value::MakeReference(&variable), &CScriptObject::SetSpringConstant));
  EXPECT_EQ(body->bindings.size(), 1u);
}

// The setter is the key: three assignments over two setters leave two bindings, with the spring
// now pointing at second. Assigning 5 then removes the spring's binding and leaves the damper's
// alone.
TEST_F(PropertyBindingTest, BindingAgainReplacesTheSourceAndPlainValuesUnbind) {
  CBindable* body = MakeBody(L"a");
  CSourceFunction& first = Function(L"first", 1.0);
  CSourceFunction& second = Function(L"second", 2.0);
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(first));
  Assign(*body, &CScriptObject::SetDamperConstant, FunctionValue(first));
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(second));
  ASSERT_EQ(body->bindings.size(), 2u);
  // Searches by setter, so the test does not depend on whether a replaced binding keeps its
  // position.
  for (const CPropertyBinding& binding : body->bindings) {
    if (binding.setter == &CScriptObject::SetSpringConstant) {
      EXPECT_EQ(binding.source.callable, &second);
    }
  }

  Assign(*body, &CScriptObject::SetSpringConstant, value(5));
  EXPECT_EQ(body->springConstant, 5.0);  // assigned as usual
  ASSERT_EQ(body->bindings.size(), 1u);
  EXPECT_TRUE(body->bindings[0].setter == &CScriptObject::SetDamperConstant);
}

TEST_F(PropertyBindingTest, OnlyFunctionsMethodsAndStatesAreSources) {
  CBindable* body = MakeBody(L"a");
  CSourceFunction& source = Function(L"f", 1.0);
  CProbeObject plain;
  CClassValue classValue(std::make_shared<CClassDef>(L"C", std::vector<std::wstring>{}, SyntaxTree()));
  // The last three cases are built from a CMemberRef just as function values are, so the kind of
  // reference has to decide, not the type of the value alone.
  const struct {
    const wchar_t* what;
    value assigned;
  } cases[] = {
      {L"empty", value()},
      {L"number", value(3)},
      {L"text", value(L"f")},
      {L"object that is no State", value(&plain)},
      {L"class value", value(CMemberRef(&classValue, &classValue))},
      {L"built-in property",
       value(CMemberRef::Property(&plain, &CScriptObject::GetMass, &CScriptObject::SetMass))},
      {L"COM method", value(CMemberRef(CMemberRef::kComMethod, &plain, 1, InterfaceId{}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Bound again in each round, because a refused value also removes the existing binding.
    // Without this, empty bindings would prove nothing from the second case on.
    ASSERT_TRUE(body->BindProperty(FunctionValue(source), &CScriptObject::SetSpringConstant));
    EXPECT_FALSE(body->BindProperty(c.assigned, &CScriptObject::SetSpringConstant));
    EXPECT_TRUE(body->bindings.empty());
  }
}

// A stored source keeps the object's identifier in place of a counted pointer, so a binding does
// not keep its owner or State alive. That is why object is nullptr while objectId is set.
TEST_F(PropertyBindingTest, SourcesNameTheirObjectsByIdentifierWithoutCounting) {
  CBindable* body = MakeBody(L"a");
  CBindable* owner = MakeBody(L"owner");
  auto* state = Make<CFakeState>();
  {
    // Both values end with the inner scope, so a count left over after it could come only from the
    // bindings.
    const value method = FunctionValue(Function(L"m", 1.0), owner);
    const value stateValue(state);
    Assign(*body, &CScriptObject::SetSpringConstant, method);
    Assign(*body, &CScriptObject::SetDamperConstant, stateValue);
    EXPECT_EQ(owner->GetRefCount(), 1);  // the value's hold only
    EXPECT_EQ(state->GetRefCount(), 1);
  }
  EXPECT_EQ(owner->GetRefCount(), 0);
  EXPECT_EQ(state->GetRefCount(), 0);

  ASSERT_EQ(body->bindings.size(), 2u);
  const CMemberRef& methodSource = body->bindings[0].source;
  EXPECT_EQ(methodSource.kind, CMemberRef::kUserFunction);
  EXPECT_EQ(methodSource.object, nullptr);
  EXPECT_EQ(methodSource.objectId, owner->id);
  const CMemberRef& stateSource = body->bindings[1].source;
  EXPECT_EQ(stateSource.kind, CMemberRef::kStateValue);
  EXPECT_EQ(stateSource.object, nullptr);
  EXPECT_EQ(stateSource.objectId, state->id);
  EXPECT_TRUE(stateSource.getter == &CScriptObject::GetValue);
  EXPECT_TRUE(stateSource.setter == nullptr);
}

TEST_F(PropertyBindingTest, AnObjectBoundToItsOwnMethodCanStillBeCollected) {
  CBindable* body = MakeBody(L"a");
  // Copied out now because the collection deletes body, which must not be read afterwards.
  const std::int32_t id = body->id;
  // A counted hold from the binding back to its own body would be a cycle that reference counts
  // cannot free; storing the identifier avoids it.
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"m", 1.0), body));
  root_.SetCollectFlag();
  root_.CollectGarbage();
  EXPECT_EQ(root_.FindObject(id), nullptr);
}

TEST_F(PropertyBindingTest, TheBindingFlagKeepsTheSetterAwayFromTheMap) {
  CBindable* body = MakeBody(L"a");
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"f", 1.0)));
  value result;
  // With the flag set, 4 is converted and the binding stays. With the flag clear, the same number
  // would have removed it.
  body->SetSpringConstant(result, value(4), true);
  EXPECT_EQ(body->springConstant, 4.0);
  EXPECT_EQ(body->bindings.size(), 1u);
}

// The factory has to keep the function as a function: had it recorded a converted number, Apply
// would leave the new body without a binding. Mass takes the ordinary way and adds none.
TEST_F(PropertyBindingTest, AFactoryRecordOfAFunctionBindsTheNewObject) {
  CFactory& factory = *root_.GetFactory();
  CSourceFunction& source = Function(L"f", 6.0);
  value ignored;
  factory.SetSpringConstant(ignored, FunctionValue(source), false);
  factory.SetMass(ignored, FunctionValue(source), false);  // not bindable: converted as usual
  CBindable* body = MakeBody(L"a");
  factory.Apply(&root_, body);
  ASSERT_EQ(body->bindings.size(), 1u);
  EXPECT_TRUE(body->bindings[0].setter == &CScriptObject::SetSpringConstant);
  EXPECT_TRUE(body->received.empty());
  factory.Reset();
}

// --- Collection -----------------------------------------------------------------------------------

TEST_F(PropertyBindingTest, OnlyObjectsWithBindingsAreCollectedAndArraysContributeTheirElements) {
  CBindable* direct = MakeBody(L"direct");
  CBindable* element = MakeBody(L"element");
  CBindable* unbound = MakeBody(L"unbound");
  CSourceFunction& source = Function(L"f", 1.0);
  Assign(*direct, &CScriptObject::SetSpringConstant, FunctionValue(source));
  Assign(*element, &CScriptObject::SetSpringConstant, FunctionValue(source));
  auto* array = static_cast<CArray*>(NewArrayObject());
  // Mixes a bound body, an unbound one and a number; only the bound body may turn up in the group.
  array->Elements() = {value(element), value(unbound), value(3)};
  root_.variables[L"a"] = value(direct);
  root_.variables[L"b"] = value(array);
  root_.variables[L"c"] = value(unbound);

  ObjectSet visited;
  CBindingList list;
  root_.CollectBindings(visited, list, false);
  ASSERT_EQ(list.groups.size(), 1u);
  EXPECT_EQ(list.groups[0].scope, &root_);
  // The order follows the walk: direct comes from variable a, then element through the array in b,
  // while c adds nothing.
  EXPECT_EQ(list.groups[0].objects, (std::vector<CScriptObject*>{direct, element}));

  CBindingList none;
  CBindingScope entry;
  // Asks the unbound body directly, without the walk over the scope, and it must leave the entry
  // empty.
  unbound->CollectBindings(none, entry);
  EXPECT_TRUE(entry.objects.empty());
}

// --- Evaluation and application -------------------------------------------------------------------

TEST_F(PropertyBindingTest, AllBindingsAreEvaluatedBeforeAnyIsApplied) {
  CBindable* a = MakeBody(L"a");
  CBindable* b = MakeBody(L"b");
  CSourceFunction& sourceA = Function(L"A", 1.5);
  Assign(*a, &CScriptObject::SetSpringConstant, FunctionValue(sourceA));
  Assign(*b, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"B", 2.5)));
  root_.variables[L"a"] = value(a);
  root_.variables[L"b"] = value(b);

  Reevaluate();
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"evaluate A", L"evaluate B", L"apply a 1.5", L"apply b 2.5"}));
  EXPECT_EQ(a->springConstant, 1.5);
  EXPECT_EQ(b->springConstant, 2.5);
  EXPECT_EQ(sourceA.scopes, (std::vector<CContext*>{&root_}));  // the scope the object was found in
  EXPECT_EQ(sourceA.argumentCounts, (std::vector<int>{0}));
  EXPECT_EQ(a->bindings.size(), 1u);  // applying did not unbind

  Reevaluate();
  // Each round writes four entries, two evaluations and two applications, so the second round
  // brings the log to 8.
  EXPECT_EQ(log_.size(), 8u);
}

TEST_F(PropertyBindingTest, MethodsAndStatesAreEvaluatedThroughTheirObjects) {
  CBindable* body = MakeBody(L"a");
  CBindable* owner = MakeBody(L"owner");
  auto* state = Make<CFakeState>();
  state->current = 4.5;
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"m", 3.0), owner));
  Assign(*body, &CScriptObject::SetDamperConstant, value(state));

  // No variable holds owner or state here. They are found through the identifiers in the sources,
  // which works because no collection has run since they were made.
  body->EvaluateBindings(&root_);
  body->ApplyBindings(&root_);
  EXPECT_EQ(owner->methodCalls, 1);
  EXPECT_EQ(body->springConstant, 3.0);
  EXPECT_EQ(body->damperConstant, 4.5);
}

TEST_F(PropertyBindingTest, ASourceWhoseObjectIsGoneGivesEmptyAndSoZero) {
  CBindable* body = MakeBody(L"a");
  CBindable* owner = MakeBody(L"owner");
  auto* state = Make<CFakeState>();
  state->current = 4.5;
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"m", 3.0), owner));
  Assign(*body, &CScriptObject::SetDamperConstant, value(state));
  root_.variables[L"body"] = value(body);
  // The first round shows that the sources work, so the zeros further down come from the missing
  // objects and not from bindings that never took effect.
  Reevaluate();
  ASSERT_EQ(body->damperConstant, 4.5);

  const std::int32_t stateId = state->id;
  root_.SetCollectFlag();
  root_.CollectGarbage();  // owner and state had no holder
  ASSERT_EQ(root_.FindObject(stateId), nullptr);
  // Cleared so that the two entries checked below belong to the second round.
  body->received.clear();
  EXPECT_NO_THROW(Reevaluate());
  ASSERT_EQ(body->received.size(), 2u);
  EXPECT_EQ(body->received[0].GetType(), value::kEmpty);
  EXPECT_EQ(body->received[1].GetType(), value::kEmpty);
  EXPECT_EQ(body->springConstant, 0.0);
  EXPECT_EQ(body->damperConstant, 0.0);
}

TEST_F(PropertyBindingTest, StoredResultsHoldTheirObjectsAndLetGoOfTheOldOnes) {
  CBindable* body = MakeBody(L"a");
  CProbeObject first, second;
  CScriptObject* next = &first;
  // Captures next by reference, so moving the pointer between evaluations changes what the same
  // source gives.
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"f", [&] { return value(next); })));

  body->EvaluateBindings(&root_);
  // The one hold is the result stored in the binding, since the temporary value from the call is
  // gone by now.
  EXPECT_EQ(first.GetRefCount(), 1);
  next = &second;
  body->EvaluateBindings(&root_);
  EXPECT_EQ(first.GetRefCount(), 0);
  EXPECT_EQ(second.GetRefCount(), 1);
  // Destroying the binding destroys its stored result too, and with it the last hold on second.
  body->bindings.clear();
  EXPECT_EQ(second.GetRefCount(), 0);
}

// The exception type decides: a CNeglectableError is passed over, while the CError of the next
// test ends the whole evaluation.
TEST_F(PropertyBindingTest, AnUnsupportedMemberSkipsOnlyThatObject) {
  CBindable* a = MakeBody(L"a");
  CBindable* b = MakeBody(L"b");
  Assign(*a, &CScriptObject::SetSpringConstant,
         FunctionValue(Function(L"A", []() -> value { throw CNeglectableError(3042, L"X", L"m"); })));
  Assign(*a, &CScriptObject::SetDamperConstant, FunctionValue(Function(L"A2", 1.0)));
  Assign(*b, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"B", 2.0)));
  root_.variables[L"a"] = value(a);
  root_.variables[L"b"] = value(b);

  EXPECT_NO_THROW(Reevaluate());
  // These positions hold because the evaluate entries of all objects come before the first apply
  // entry.
  EXPECT_EQ(log_[0], L"evaluate A");
  EXPECT_EQ(log_[1], L"evaluate B");  // a's second source was left unevaluated
  EXPECT_EQ(b->springConstant, 2.0);
}

TEST_F(PropertyBindingTest, OtherErrorsEndTheEvaluation) {
  CBindable* body = MakeBody(L"a");
  root_.variables[L"body"] = value(body);

  // The source itself gives -1 without trouble and the setter throws, so this error comes out of
  // the apply pass. The second error below comes out of the evaluation pass.
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(Function(L"bad", -1.0)));
  EXPECT_EQ(ErrorText([&] { Reevaluate(); }), L"E117: springConstant should be positive");

  // Replaces the first source, so the -1 cannot cause an error again.
  Assign(*body, &CScriptObject::SetSpringConstant,
         FunctionValue(Function(L"throws", []() -> value { throw CError(3053); })));
  EXPECT_EQ(ErrorText([&] { Reevaluate(); }), L"E130: Value does not evaluate to a function");
}

TEST_F(PropertyBindingTest, BindingsAddedByASourceAreEvaluatedFromTheNextEvaluationOn) {
  CBindable* body = MakeBody(L"a");
  CSourceFunction& later = Function(L"later", 2.0);
  // Enough new bindings that the map must grow while the source runs.
  const PropertySetter added[] = {&CScriptObject::SetDamperConstant, &CScriptObject::SetForce,
                                  &CScriptObject::SetTorque, &CScriptObject::SetStrength,
                                  &CScriptObject::SetDefaultLength};
  // Adds entries to the container that is being walked while its own call is still running.
  // EvaluateBindings therefore must not keep a reference or iterator into it across the call, and
  // must not go on to entries added meanwhile.
  CSourceFunction& binder = Function(L"binder", [&] {
    for (PropertySetter setter : added) body->BindProperty(FunctionValue(later), setter);
    return value(7.0);
  });
  Assign(*body, &CScriptObject::SetSpringConstant, FunctionValue(binder));

  body->EvaluateBindings(&root_);
  ASSERT_EQ(body->bindings.size(), 6u);
  // The result still reached the right entry, although the container grew from 1 to 6 during the
  // call.
  EXPECT_EQ(body->bindings[0].result.ToDouble(), 7.0);
  EXPECT_EQ(later.argumentCounts.size(), 0u);

  body->EvaluateBindings(&root_);
  // binder runs again and binds the same five setters, which replaces their entries and adds none;
  // each of the five is then evaluated once, giving 5 calls.
  EXPECT_EQ(later.argumentCounts.size(), 5u);
}

}  // namespace
