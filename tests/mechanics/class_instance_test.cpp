/*
 * Checks how instances of script classes are built, searched, forwarded to, written out and
 * cleared, against a started root context whose tree walker is a fake. A test declares a class
 * with an empty syntax tree and puts a lambda in walker().body; that lambda then plays the class
 * body, or later a method body, whenever a call runs. Construct finds the class by name and calls
 * it like a script would, and InstanceOf turns the returned value into the instance to examine.
 * The walker's body and current scope are shared state, so a test has to set the body before the
 * call that should run it.
 */
#include "mechanics/class_instance.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scene/state_records.h"
#include "script/class_def.h"
#include "script/context.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "tests/mechanics/test_body.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/fake_run_services.h"

namespace {

// A member object with a visual setting, a method that members may lack, and a VRML node.
class CMemberProbe : public CProbeObject {
public:
  CMemberProbe() : CProbeObject(L"Member") {}
  // Stores the setting but answers -1, so a test can tell a caller that returns the value it was
  // given from one that passes on a member's answer.
  value& SetDiffuse(value& result, const value& newValue, bool /*binding*/) override {
    diffuse = newValue.Deref();
    result.SetInt(-1);
    return result;
  }
  value& setType(value& result, CContext* /*callingScope*/, const ValueList& args) override {
    setTypeArgs += static_cast<int>(args.size());
    result.Reset();
    return result;
  }
  // Writes only when asked for the scope that owns the probe, so its line in the output also
  // proves which scope id the caller passed down.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& /*written*/, std::int32_t scopeId) override {
    if (ownerScopeId == scopeId) out << std::string(static_cast<std::size_t>(indent), '\t') << "Member\n";
  }
  value diffuse;
  // Sum of the argument counts over the calls, so a repeated call shows: one call with two
  // arguments gives 2, two such calls give 4.
  int setTypeArgs = 0;
};

// A placed member with an identifier of its own.
class CPlacedMember : public CGraphicObject {
public:
  CPlacedMember() { id = 4242; }
  void RestoreDeviceObjects(platform::gfx::Device*) override {}
};

class ClassInstanceTest : public ::testing::Test {
protected:
  // The flag is global and outlives the fixture; without the reset, a test that turns degrees on
  // would change the angles of the tests after it.
  void TearDown() override { g_useDegrees = false; }
  // The cast is unchecked and relies on the started root having a CFakeWalker installed.
  CFakeWalker& walker() { return static_cast<CFakeWalker&>(*root_.GetWalker()); }
  // Declares a class with the parameters and returns its definition.
  std::shared_ptr<CClassDef> Declare(const std::wstring& name, const CContext::NameList& parameters = {}) {
    root_.DeclareClass(name, parameters, SyntaxTree());
    return root_.FindClassShared(name);
  }
  // Calls the class by its name, as a script does, in the scope.
  value Construct(const std::wstring& name, const ValueList& args, CContext* scope) {
    value callee;
    // A failed lookup is reported but does not stop the helper; the call below still goes ahead
    // with whatever callee holds.
    EXPECT_TRUE(scope->Lookup(name, callee, CScriptObject::kCall, true));
    value result;
    value::Call(scope, result, callee, args);
    return result;
  }
  // Gives null when the value's object is not a class instance. The pointer holds no reference, so
  // the value it came from should stay alive while the pointer is used.
  static CClassInstance* InstanceOf(const value& v) { return dynamic_cast<CClassInstance*>(v.ToObject()); }

  // Members outlive the root, which still releases them when it stops.
  CMemberProbe member_;
  CTestBody body_{501};
  CTestBody otherBody_{502};
  // Members are destroyed in reverse order of declaration, so this has to stay below the probe and
  // the bodies for the root to stop while they still exist.
  CStartedRoot started_;
  CRootContext& root_ = started_.root;
};

TEST_F(ClassInstanceTest, TheBodyRunsInTheMemberScopeWithTheArgumentsBound) {
  Declare(L"Box2", {L"w", L"h"});
  // A scope distinct from the root, so the later check on seen->parent shows that the member scope
  // hangs below the root and not below the caller.
  CContext* caller = CContext::NewChild(&root_, nullptr);
  walker().SetCurrentScope(caller);
  CContext* seen = nullptr;
  std::wstring bound;
  walker().body = [&](value& result, CContext* scope) {
    seen = scope;
    bound = scope->parameters[L"w"].ToString() + L"," + scope->parameters[L"h"].ToString();
    result.SetInt(99);  // the body's own result is dropped
  };
  const value made = Construct(L"Box2", {value(3)}, caller);
  CClassInstance* instance = InstanceOf(made);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->AsTypeName(), L"Box2");
  EXPECT_EQ(made.ToString(), L"Box2");
  // The one reference is the returned value's; the self pointer of the member scope does not
  // count, or the instance would keep itself alive.
  EXPECT_EQ(instance->GetRefCount(), 1);
  EXPECT_NE(instance->id, 0);
  EXPECT_EQ(root_.FindObject(instance->id), instance);
  EXPECT_EQ(instance->ownerScopeId, 0);  // the caller's owner is the root
  EXPECT_EQ(seen, instance->GetMemberScope());
  EXPECT_EQ(seen->parent, &root_);
  EXPECT_EQ(seen->self, instance);
  // The member scope is its own owner scope, so objects made in the body belong to it, while the
  // instance itself belongs to the owner of the calling scope.
  EXPECT_EQ(seen->GetOwnerScopeId(), seen->id);
  // Only one argument was passed for two parameters: w gets 3, and h, left without one, prints as
  // "?".
  EXPECT_EQ(bound, L"3,?");
  EXPECT_EQ(walker().GetCurrentScope(), caller);
  // The walker has to leave the caller's scope before that scope is popped, or it would keep
  // pointing at it.
  walker().SetCurrentScope(&root_);
  caller->Pop();
}

TEST_F(ClassInstanceTest, TheCallersFactoryIsAppliedAfterBindingAndBeforeTheBody) {
  // A recorded `mass` is the instance's own (its mechanics part); the parameter of that name
  // keeps its argument.
  Declare(L"Weight", {L"mass"});
  value ignored;
  root_.GetFactory()->SetMass(ignored, value(5), false);
  std::wstring parameterInBody, massInBody;
  walker().body = [&](value&, CContext* scope) {
    parameterInBody = scope->parameters[L"mass"].ToString();
    value mass;
    // Read through self while the body is still running, so a 5 here proves that the factory's
    // settings were already applied by then.
    massInBody = scope->self->AsScriptObject()->GetMass(mass).ToString();
  };
  Construct(L"Weight", {value(1)}, &root_);
  EXPECT_EQ(parameterInBody, L"1");
  EXPECT_EQ(massInBody, L"5");
}

TEST_F(ClassInstanceTest, RecursiveConstructionFailsAndLeavesTheClassUsable) {
  Declare(L"A");
  Declare(L"B");
  // A's body builds a B, whose body builds an A.
  walker().body = [&](value&, CContext* scope) { Construct(scope->self->AsScriptObject()->AsTypeName() == L"A" ? L"B" : L"A", {}, scope); };
  walker().SetCurrentScope(&root_);
  // The chain is A, then B from A's body, then A again from B's body; the third step fails because
  // the first A is still under construction, and the error passes out through both bodies.
  EXPECT_EQ(ErrorText([&] { Construct(L"A", {}, &root_); }),
            L"E120: Recursive construction using class 'A' is not allowed");
  EXPECT_TRUE(root_.classesUnderConstruction.empty());
  EXPECT_EQ(walker().GetCurrentScope(), &root_);

  // With the old body in place, A would build B again and fail the same way; without one, success
  // depends only on A no longer being marked as under construction.
  walker().body = nullptr;
  EXPECT_NE(InstanceOf(Construct(L"A", {}, &root_)), nullptr);
}

TEST_F(ClassInstanceTest, AnErrorInTheBodyRestoresTheScopeAndReleasesTheInstance) {
  Declare(L"Bad");
  CClassInstance* made = nullptr;
  walker().body = [&](value&, CContext* scope) {
    // Kept as a raw pointer because the failed call returns no value to get the instance from. It
    // adds no reference, so the count checked later is not affected by it.
    made = static_cast<CClassInstance*>(scope->self);
    value ignored;
    // Set before the throw, so the check after the call shows that the setting does not outlast
    // the failed construction.
    scope->GetFactory()->SetUseDegrees(ignored, value(1), false);
    throw CError(3034, L"oops");
  };
  walker().SetCurrentScope(&root_);
  EXPECT_EQ(ErrorText([&] { Construct(L"Bad", {}, &root_); }), L"E119: Unknown variable: 'oops'");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRefCount(), 0);  // left for the collector
  EXPECT_FALSE(g_useDegrees);
  EXPECT_EQ(walker().GetCurrentScope(), &root_);
  EXPECT_TRUE(root_.classesUnderConstruction.empty());
}

TEST_F(ClassInstanceTest, TheFirstInstanceDefinesTheMethodsForAll) {
  std::shared_ptr<CClassDef> counter = Declare(L"Counter");
  int runs = 0;
  // The same lambda runs for both instances: the first run declares inc with the parameter step,
  // the second without any, so the surviving parameter list tells which declaration was kept.
  walker().body = [&](value&, CContext* scope) {
    // Each body declares inc; only the first declaration counts.
    scope->DeclareFunction(L"inc", runs++ == 0 ? CContext::NameList{L"step"} : CContext::NameList{}, SyntaxTree());
  };
  const value first = Construct(L"Counter", {}, &root_);
  const value second = Construct(L"Counter", {}, &root_);
  ASSERT_EQ(counter->methods.size(), 1u);
  EXPECT_EQ(counter->FindMethod(L"inc")->GetParameterNames(), CContext::NameList{L"step"});
  EXPECT_EQ(root_.variables.count(L"inc"), 0u);  // a method is not a script function

  // Both instances find it, each bound to itself.
  for (const value* instance : {&first, &second}) {
    value method;
    ASSERT_TRUE(value::GetMember(*instance, L"inc", method, CScriptObject::kCall));
    // A method value pairs an object with a callable: the object differs per instance, while the
    // callable is the one held by the class definition.
    EXPECT_EQ(method.GetMemberRef().object, instance->ToObject());
    EXPECT_EQ(method.GetMemberRef().callable, counter->FindMethod(L"inc").get());
    EXPECT_EQ(method.ToString(), L"Counter::(User defined method)");
  }
  // Inside the member scope the bare name is the method too, ahead of a variable of that name.
  CContext* members = InstanceOf(first)->GetMemberScope();
  members->DeclareVariable(L"inc", value(1), true);
  value found;
  ASSERT_TRUE(members->Lookup(L"inc", found, CScriptObject::kRead, true));
  // The variable holds the number 1, so a member reference as the result means that the method was
  // found first, even for a plain read.
  EXPECT_EQ(found.GetType(), value::kMemberRef);
}

TEST_F(ClassInstanceTest, MembersAreFoundThroughTheMemberScope) {
  Declare(L"Holder");
  walker().body = [](value&, CContext* scope) { scope->DeclareVariable(L"x", value(1), false); };
  root_.DeclareVariable(L"global", value(8), false);
  const value a = Construct(L"Holder", {}, &root_);
  const value b = Construct(L"Holder", {}, &root_);
  value place;
  // A lookup for assignment yields a reference to the variable itself, so the Assign below writes
  // 3 into the member scope of a.
  ASSERT_TRUE(value::GetMember(a, L"x", place, CScriptObject::kAssign));
  place.Assign(value(3));
  value read;
  ASSERT_TRUE(value::GetMember(a, L"x", read, CScriptObject::kRead));
  EXPECT_EQ(read.ToInt(), 3);
  ASSERT_TRUE(value::GetMember(b, L"x", read, CScriptObject::kRead));
  EXPECT_EQ(read.ToInt(), 1);  // only that instance changed
  // The search reaches the root's variables; the member defaults' search does not.
  EXPECT_TRUE(value::GetMember(a, L"global", read, CScriptObject::kRead));
  EXPECT_FALSE(a.ToObject()->FindMember(L"global", read, CScriptObject::kRead, false));
  EXPECT_FALSE(value::GetMember(a, L"missing", read, CScriptObject::kRead));
}

TEST_F(ClassInstanceTest, AMethodRunsBelowTheMemberScopeAndHoldsItsInstance) {
  Declare(L"Counter");
  walker().body = [](value&, CContext* scope) { scope->DeclareFunction(L"peek", {}, SyntaxTree()); };
  value instance = Construct(L"Counter", {}, &root_);
  CClassInstance* counter = InstanceOf(instance);
  value method;
  ASSERT_TRUE(value::GetMember(instance, L"peek", method, CScriptObject::kCall));

  CContext* caller = CContext::NewChild(&root_, nullptr);
  caller->DeclareVariable(L"local", value(1), false);
  // Starts as true so that the later check for false also fails if the method body never runs.
  bool sawLocal = true;
  CContext* callParent = nullptr;
  std::int32_t countDuringCall = 0;
  // Replaces the class body now that construction is over; the next call through the walker is the
  // method's.
  walker().body = [&](value&, CContext* scope) {
    callParent = scope->parent;
    value ignored;
    sawLocal = scope->Lookup(L"local", ignored, CScriptObject::kRead, true);
    // The script drops every value of the instance it had, the method's included.
    instance.Reset();
    method.Reset();
    // Both values that held the instance are gone here, so a count of at least 1 must come from
    // the running call itself. Without that hold, the method would go on in an instance nobody
    // references.
    countDuringCall = counter->GetRefCount();
  };
  walker().SetCurrentScope(caller);
  value result;
  value::Call(caller, result, method, {});
  EXPECT_EQ(callParent, counter->GetMemberScope());
  EXPECT_FALSE(sawLocal);
  EXPECT_GE(countDuringCall, 1);
  walker().SetCurrentScope(&root_);
  caller->Pop();
}

TEST_F(ClassInstanceTest, VarAttachesMechanicsPartsAndIvarDoesNot) {
  Declare(L"Composite");
  walker().body = [&](value&, CContext* scope) {
    scope->DeclareVariable(L"part", value(static_cast<CScriptObject*>(&body_)), false);
    scope->DeclareVariable(L"loose", value(static_cast<CScriptObject*>(&otherBody_)), true);
    scope->DeclareVariable(L"plain", value(static_cast<CScriptObject*>(&member_)), false);
    scope->DeclareVariable(L"again", value(static_cast<CScriptObject*>(&body_)), false);
  };
  const value made = Construct(L"Composite", {}, &root_);
  CClassInstance* instance = InstanceOf(made);
  // Of the four declarations only part adds an entry: loose is declared with the flag true, plain
  // is not a mechanics body, and again names a body already listed.
  ASSERT_EQ(instance->GetMemberBodies().size(), 1u);
  EXPECT_EQ(instance->GetMemberBodies()[0], body_.AsMechanicsBody());
  EXPECT_EQ(body_.GetParentBody(), instance);
  EXPECT_EQ(otherBody_.GetParentBody(), nullptr);
  // A body that leaves tells its parent.
  body_.SetParentBody(nullptr, true);
  EXPECT_TRUE(instance->GetMemberBodies().empty());
  // Outside a member scope nothing is attached anywhere.
  root_.DeclareVariable(L"top", value(static_cast<CScriptObject*>(&otherBody_)), false);
  EXPECT_TRUE(instance->GetMemberBodies().empty());
}

TEST_F(ClassInstanceTest, VisualSettingsAndTypeGoToTheMembersThatHaveThem) {
  Declare(L"Lamp");
  walker().body = [&](value&, CContext* scope) {
    scope->DeclareVariable(L"shade", value(static_cast<CScriptObject*>(&member_)), false);
    scope->DeclareVariable(L"count", value(2), false);
    scope->DeclareVariable(L"weight", value(static_cast<CScriptObject*>(&body_)), false);
  };
  const value made = Construct(L"Lamp", {}, &root_);
  CScriptObject* lamp = made.ToObject();
  value result;
  lamp->SetDiffuse(result, value(L"red"), false);
  EXPECT_EQ(member_.diffuse.ToString(), L"red");
  EXPECT_EQ(result.ToString(), L"red");  // the value given, not what a member answered
  lamp->setType(result, &root_, {value(1), value(2)});
  EXPECT_EQ(member_.setTypeArgs, 2);
  EXPECT_EQ(result.GetType(), value::kEmpty);
}

TEST_F(ClassInstanceTest, VrmlIsAGroupOfTheMembersTwoLevelsDeeper) {
  Declare(L"Pair");
  walker().body = [&](value&, CContext* scope) {
    // The probe was made outside the body, so its owner is set by hand; otherwise it would not
    // match the scope asked for and would write nothing.
    member_.ownerScopeId = scope->GetOwnerScopeId();  // as adoption in the body would
    scope->DeclareVariable(L"m", value(static_cast<CScriptObject*>(&member_)), false);
  };
  const value made = Construct(L"Pair", {}, &root_);
  std::ostringstream out;
  ObjectIdSet written;
  // Scope 0 selects the instance, which the root owns. The probe belongs to the member scope
  // instead, so it appears only if the instance passes that scope's id on to its members.
  made.ToObject()->WriteVrml(out, 1, written, 0);
  // Starting at indent 1, Group gets one tab, children two and the member three, which is 1 + 2.
  EXPECT_EQ(out.str(), "\tGroup {\n\t\tchildren [\n\t\t\tMember\n\t\t]\n\t}\n");
  std::ostringstream elsewhere;
  made.ToObject()->WriteVrml(elsewhere, 0, written, 12345);  // another scope's objects
  EXPECT_EQ(elsewhere.str(), "");
}

TEST_F(ClassInstanceTest, AnInstanceRecordsItsOwnPlacementThenItsMembers) {
  Declare(L"Carrier");
  // A local, destroyed at the end of the test and thus before the fixture's root; that is why the
  // test clears the root as its last step.
  CPlacedMember placedMember;
  walker().body = [&](value&, CContext* scope) {
    scope->DeclareVariable(L"m", value(static_cast<CScriptObject*>(&placedMember)), false);
  };
  const value made = Construct(L"Carrier", {}, &root_);
  CClassInstance* instance = InstanceOf(made);
  ASSERT_NE(instance, nullptr);
  RecordedFrame unchanged;
  // Nothing has moved since construction, so no record is due; a record is made for a change, not
  // for each object on every call.
  instance->RecordChanges(unchanged);
  EXPECT_TRUE(unchanged.records.empty());

  value ignored;
  placedMember.move(ignored, &root_, {value(1), value(0), value(0)});
  instance->move(ignored, &root_, {value(0), value(2), value(0)});
  RecordedFrame frame;
  instance->RecordChanges(frame);
  ASSERT_EQ(frame.records.size(), 2u);
  EXPECT_EQ(frame.records[0]->objectId, instance->id);
  EXPECT_EQ(frame.records[1]->objectId, placedMember.id);
  Placement placement;
  ASSERT_TRUE(frame.records[0]->ReadPlacement(placement));
  EXPECT_EQ(placement.position.y, 2.0);
  root_.Clear();  // the member scope lets go of the member before it goes
}

TEST_F(ClassInstanceTest, InspectShowsTheClassThenMethodsAndMembers) {
  Declare(L"Counter");
  walker().body = [](value&, CContext* scope) {
    scope->DeclareFunction(L"inc", {L"step"}, SyntaxTree());
    scope->DeclareVariable(L"n", value(3), false);
  };
  const value made = Construct(L"Counter", {}, &root_);
  CScriptObject* counter = made.ToObject();
  std::vector<CScriptObject*> expanding;
  FakeInspectTree tree;
  const InspectItem item = counter->AddInspectItems(tree, 0, L"c", expanding, 5, true);
  // One item for the instance and one each for its method and its variable.
  ASSERT_EQ(tree.items.size(), 3u);
  EXPECT_EQ(tree.At(item).text, L"c = Counter");
  EXPECT_EQ(tree.At(item).image, 0);
  EXPECT_EQ(tree.ChildTexts(item), (std::vector<std::wstring>{L"inc (step)", L"n = 3"}));

  FakeInspectTree closed;
  counter->AddInspectItems(closed, 0, L"c", expanding, 0, false);
  EXPECT_EQ(closed.items.size(), 1u);
  FakeInspectTree otherCategory;
  // With 1 as the fifth argument nothing is added and the second argument, 7, comes back
  // unchanged, whereas 5 and 0 above both show the instance.
  EXPECT_EQ(counter->AddInspectItems(otherCategory, 7, L"c", expanding, 1, true), 7u);
  EXPECT_TRUE(otherCategory.items.empty());
}

TEST_F(ClassInstanceTest, OnlyTheFirstResetClearsTheMembers) {
  Declare(L"Holder");
  walker().body = [&](value&, CContext* scope) {
    scope->DeclareVariable(L"part", value(static_cast<CScriptObject*>(&body_)), false);
  };
  const value made = Construct(L"Holder", {}, &root_);
  CClassInstance* instance = InstanceOf(made);
  // The reference is the variable's in the member scope; being listed as a member body adds none,
  // so clearing the variables brings the count to 0.
  EXPECT_EQ(body_.GetRefCount(), 1);
  instance->Reset();
  EXPECT_EQ(body_.GetRefCount(), 0);
  EXPECT_TRUE(instance->GetMemberBodies().empty());
  EXPECT_EQ(body_.GetParentBody(), nullptr);
  // Declared after the first reset, so it would vanish if the second one cleared the scope again.
  instance->GetMemberScope()->DeclareVariable(L"later", value(1), false);
  instance->Reset();
  EXPECT_EQ(instance->GetMemberScope()->variables.count(L"later"), 1u);
}

}  // namespace
