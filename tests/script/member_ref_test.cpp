/*
 * Exercises member references: how a call is dispatched by the kind of member, how deep calls may
 * nest, what text a reference shows, and how indexing a property writes back. Stub callables and
 * probe objects count calls and assignments, so a test can see whether the target was really
 * reached. Expected failures are compared by their full error text. The tests in the fixture run
 * against a started root context.
 */
#include "script/member_ref.h"

#include <gtest/gtest.h>

#include "script/array.h"
#include "script/class_value.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

// A callable that calls itself through a member reference until it has gone `depth` deep.
class CRecursiveCallable : public CCallable {
public:
  // The counter goes up on entry, so it tells how many calls really got in. The next level goes
  // through CMemberRef::Call rather than calling itself directly, because the nesting is counted
  // there.
  value& Call(value& result, CContext* scope, const ValueList& args) override {
    ++reached;
    if (reached < depth) CMemberRef::Call(args, CMemberRef(this, nullptr), result, scope);
    return result;
  }
  int depth = 0;
  int reached = 0;
};

TEST(MemberRefCall, NestingStopsAtTheTwentySecondCall) {
  // The depth is a global counter, so the test compares with its value at the start instead of
  // assuming 0.
  const std::int32_t before = g_callDepth;
  CRecursiveCallable fine;
  fine.depth = 21;
  value result;
  CMemberRef::Call({}, CMemberRef(&fine, nullptr), result, nullptr);
  EXPECT_EQ(fine.reached, 21);

  CRecursiveCallable deep;
  // The 22nd call is refused before its callee is entered, which is why reached stays at 21. The
  // 21 levels that were open must still give their depth back.
  deep.depth = 22;
  EXPECT_EQ(ErrorText([&] { CMemberRef::Call({}, CMemberRef(&deep, nullptr), result, nullptr); }),
            L"E125: Stack overflow");
  EXPECT_EQ(deep.reached, 21);
  EXPECT_EQ(g_callDepth, before);
}

// A probe with an array-valued property (position) whose getter builds a new array each time.
class CPlacedProbe : public CProbeObject {
public:
  value& GetPosition(value& result) override {
    CMutexLock lock(g_sceneMutex);
    // Each read hands out a new array, so writing to an element of it does not touch position.
    // Only SetPosition changes the probe, and this is what makes a write-back necessary.
    CScriptObject* array = NewArrayObject();
    for (double c : position) array->GetArrayValues()->push_back(value(c));
    result.SetObject(array);
    return result;
  }
  // Each call is counted, even one that changes nothing. A value that is no array leaves position
  // alone, a shorter array changes just its first elements, and elements after the third are
  // ignored.
  value& SetPosition(value& result, const value& newValue, bool) override {
    ++positionSets;
    const ValueList* elements = newValue.ToObject() ? newValue.ToObject()->GetArrayValues() : nullptr;
    for (std::size_t i = 0; elements && i < 3 && i < elements->size(); ++i) position[i] = (*elements)[i].ToDouble();
    newValue.CopyTo(result);
    return result;
  }
  double position[3] = {1, 2, 3};
  int positionSets = 0;
};

// The order of the members matters: root_ refers into started_ and so follows it, and result_
// comes last so that it is destroyed while the root still exists.
class MemberRefTest : public ::testing::Test {
protected:
  CStartedRoot started_;
  CRootContext& root_ = started_.root;
  value result_;
};

TEST_F(MemberRefTest, CallsDispatchByKind) {
  CPlacedProbe probe;
  CCountingCallable method;
  // A property called with one argument sets it; with another count it is no method.
  const CMemberRef mass = CMemberRef::Property(&probe, &CScriptObject::GetMass, &CScriptObject::SetMass);
  // The probe holds 8 after being given 4, so a result of 8 is the value that was stored and not
  // the argument.
  CMemberRef::Call({value(4)}, mass, result_, nullptr);
  EXPECT_EQ(probe.mass, 8.0);
  EXPECT_EQ(result_.ToDouble(), 8.0);
  EXPECT_EQ(ErrorText([&] { CMemberRef::Call({}, mass, result_, nullptr); }), L"E129: Value does not evaluate to a method");
  // A State-like source reads its getter with no arguments.
  CMemberRef::Call({}, CMemberRef(&probe, &CScriptObject::GetMass), result_, nullptr);
  // This reference has a getter and no setter, and the same empty argument list that failed for
  // the property above reads the value here.
  EXPECT_EQ(result_.ToDouble(), 8.0);
  // A method runs on its object through CallFunction: the probe has none.
  EXPECT_EQ(ErrorText([&] { CMemberRef::Call({}, CMemberRef(&method, &probe), result_, nullptr); }),
            L"E123: This object of type 'Probe' does not have methods");
  // An event is never called; nor is a value without a member.
  EXPECT_EQ(ErrorText([&] {
              CMemberRef::Call({}, CMemberRef(CMemberRef::kComEvent, &probe, 7, InterfaceId{}), result_, nullptr);
            }),
            L"E129: Value does not evaluate to a method");
  // A plain number fails with E130, not E129: it holds no member reference at all, whereas the
  // event is a member of a kind that cannot be called.
  EXPECT_EQ(ErrorText([&] { value::Call(nullptr, result_, value(5), {}); }),
            L"E130: Value does not evaluate to a function");
}

// A function that only a variable holds and that assigns that variable while it runs.
class CSelfReplacingCallable : public CCallable {
public:
  explicit CSelfReplacingCallable(bool& gone) : gone_(gone) {}
  // Reports the end of the object to a flag that outlives it, so the test can tell when the
  // function was destroyed.
  ~CSelfReplacingCallable() override { gone_ = true; }
  value& Call(value& result, CContext*, const ValueList& args) override {
    // The argument is a reference to the variable that holds this function. Resolved leads to that
    // variable, and assigning 0 to it drops the function it held.
    const_cast<value&>(args[0].Resolved()).SetInt(0);
    result.SetInt(gone_ ? -1 : 1);  // gone_ is the test's flag: readable even if this went
    return result;
  }

private:
  bool& gone_;
};

TEST_F(MemberRefTest, ACalleeTheCallerOwnsIsCalledAsAnyOther) {
  CCountingCallable function;
  value callee(CMemberRef(&function, nullptr));
  CMemberRef::CallOwnedCallee({value(1), value(2)}, callee, result_, nullptr);
  EXPECT_EQ(result_.ToInt(), 2);
  EXPECT_EQ(function.calls, 1);
  EXPECT_EQ(ErrorText([&] { CMemberRef::CallOwnedCallee({}, value(5), result_, nullptr); }),
            L"E130: Value does not evaluate to a function");

  // Given a reference to the variable, the call holds the function itself: the variable
  // assigned during the call does not end it.
  bool gone = false;
  // The temporary shared pointer is gone after this line, so the variable is the only owner of the
  // function.
  value variable(CMemberRef(std::make_shared<CSelfReplacingCallable>(gone), nullptr));
  const value place = value::MakeReference(&variable);
  // The same reference serves as callee and as argument. A result of 1 means that the function was
  // still alive after the variable was overwritten; gone turns true once the call has let go of
  // it.
  CMemberRef::CallOwnedCallee({place}, place, result_, nullptr);
  EXPECT_EQ(result_.ToInt(), 1);
  EXPECT_TRUE(gone);
}

TEST_F(MemberRefTest, AMemberNamingAVanishedObjectGivesNothing) {
  CCountingCallable method;
  CMemberRef byId(&method, nullptr);
  // The object is named by its id alone and is looked up when the call is made. The 3 stored
  // beforehand shows that the result is emptied, not just left alone, and the method is not run.
  byId.objectId = 9999;  // no such object
  result_.SetInt(3);
  CMemberRef::Call({}, byId, result_, nullptr);
  EXPECT_EQ(result_.GetType(), value::kEmpty);
  EXPECT_EQ(method.calls, 0);
  EXPECT_EQ(byId.GetText(), L"(User defined function)");
}

TEST_F(MemberRefTest, DisplayTexts) {
  CProbeObject counter(L"Counter");
  CCountingCallable method;
  // The class has the same name as the probe, so the prefix "class" in the expected text comes
  // from the class value and not from the name.
  root_.DeclareClass(L"Counter", {}, SyntaxTree());
  value classValue;
  root_.Lookup(L"Counter", classValue, CScriptObject::kRead, true);
  CScriptObject* registered = new CProbeObject(L"Registered");
  root_.AdoptObject(registered);
  value keep(registered);
  CMemberRef byId(&method, nullptr);
  // The reference has no object pointer, so the name Registered in its text can only come from
  // looking up the id.
  byId.objectId = registered->id;
  // The text of a property is its current value, not its name, and this is the value the table
  // expects as "2.5".
  counter.mass = 2.5;

  const struct {
    CMemberRef ref;
    const wchar_t* text;
  } cases[] = {
      {CMemberRef(&method, nullptr), L"(User defined function)"},
      {CMemberRef(&method, &counter), L"Counter::(User defined method)"},
      {classValue.GetMemberRef(), L"class Counter::(User defined method)"},
      {byId, L"Registered::(User defined method)"},
      {CMemberRef::Property(&counter, &CScriptObject::GetMass, &CScriptObject::SetMass), L"2.5"},
      {CMemberRef(CMemberRef::kComMethod, &counter, 1, InterfaceId{}), L"Counter::(COM defined method)"},
      {CMemberRef(CMemberRef::kComEvent, &counter, 1, InterfaceId{}), L"Counter::(COM defined event)"},
      {CMemberRef(CMemberRef::kComProperty, &counter, 1, InterfaceId{}), L"Counter::(COM defined property)"},
      {CMemberRef(), L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ref.GetText(), c.text);
}

TEST_F(MemberRefTest, MembersNeedAnObject) {
  value out;
  // A value that is no object raises an error naming the member. An object that lacks the member
  // is no error: the lookup just returns false, as for 'other' below.
  EXPECT_EQ(ErrorText([&] { value::GetMember(value(1), L"speed", out, 0); }),
            L"E134: Value does not evaluate to an object for referring to member 'speed'");
  CDynamicProbe dynamic;
  value holder(&dynamic);
  EXPECT_TRUE(value::GetMember(holder, L"visible", out, 0));
  EXPECT_FALSE(value::GetMember(holder, L"other", out, 0));
}

TEST_F(MemberRefTest, AssigningIntoAnIndexedPropertyWritesTheWholeContainerBackOnce) {
  CPlacedProbe box;
  value place;
  place.SetMemberRef(CMemberRef::Property(&box, &CScriptObject::GetPosition, &CScriptObject::SetPosition));
  CPropertyWriteBack writeBack;
  value element;
  // The getter builds a temporary array, and mode 1 yields a reference to its element 1. The
  // write-back object remembers which property that array came from.
  value::Index(value(1), &writeBack, place, element, 1);
  ASSERT_TRUE(element.IsReference());
  element.Assign(value(5));
  // The assignment has changed just the temporary array so far. Without the Apply that follows,
  // the probe would keep 1, 2, 3.
  EXPECT_EQ(box.positionSets, 0);
  CPropertyWriteBack::Apply(writeBack, &root_);
  // The setter runs once with the whole array 1, 5, 3, so the elements that were not assigned keep
  // their values.
  EXPECT_EQ(box.positionSets, 1);
  EXPECT_EQ(box.position[0], 1.0);
  EXPECT_EQ(box.position[1], 5.0);
  EXPECT_EQ(box.position[2], 3.0);
}

TEST_F(MemberRefTest, IndexingNeedsAnObject) {
  value element;
  // The index itself is valid; it is the number 3 being indexed that fails.
  EXPECT_EQ(ErrorText([&] { value::Index(value(0), nullptr, value(3), element, 0); }),
            L"E132: Cannot apply index to non-object");
  CProbeObject probe;  // its mass getter gives a number, not a container
  value place;
  place.SetMemberRef(CMemberRef::Property(&probe, &CScriptObject::GetMass, &CScriptObject::SetMass));
  EXPECT_EQ(ErrorText([&] { value::Index(value(0), nullptr, place, element, 0); }),
            L"E132: Cannot apply index to non-object");
  // A plain array reads a copy in mode 0.
  CArray array(ValueList{value(7), value(8)});
  // Indices start at 0, so index 1 gives the 8. No write-back object is needed, as nothing is
  // assigned through the element.
  value::Index(value(1), nullptr, value(&array), element, 0);
  EXPECT_EQ(element.ToInt(), 8);
  EXPECT_FALSE(element.IsReference());
}

}  // namespace
