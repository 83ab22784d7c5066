// Script classes, members, method calls, `self` and `factory` through the executing walker.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lang/script_parsing.h"
#include "mechanics/class_instance.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "tests/interp/script_run_fixture.h"

namespace {

using WalkerClassTest = ScriptRunTest;

TEST_F(WalkerClassTest, InstancesHaveMembersAndShareTheirClassesMethods) {
  const RunOutcome run = Run(
      L"class Counter(start) { var n = start; function inc(s) { n += s; return n; }; };\n"
      L"var a = Counter(1); var b = Counter(10);\n"
      L"a.inc(1); b.inc(5); print(a.n, \" \", b.n, \" \", a, \" \", a.inc, \" \", Counter);");
  EXPECT_EQ(run.error, L"");
  EXPECT_EQ(run.output, L"2 15 Counter Counter::(User defined method) class Counter::(User defined method)");
  // The body's function is a method of the class, not a function of the root.
  EXPECT_EQ(root_.variables.count(L"inc"), 0u);
  ASSERT_NE(root_.FindClass(L"Counter"), nullptr);
  EXPECT_EQ(root_.FindClass(L"Counter")->methods.size(), 1u);
  auto* a = dynamic_cast<CClassInstance*>(RootVariable(L"a").ToObject());
  auto* b = dynamic_cast<CClassInstance*>(RootVariable(L"b").ToObject());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->GetMemberScope(), b->GetMemberScope());
  EXPECT_EQ(a->GetRefCount(), 1);  // only the variable holds it now
}

TEST_F(WalkerClassTest, TheInstanceBelongsToTheScopeThatBuiltIt) {
  // Objects made in a body belong to the member scope; an instance to its builder's owner.
  Output(L"class Inner { var list = {1}; }; class Outer { var inner = Inner(); }; var o = Outer();");
  auto* outer = dynamic_cast<CClassInstance*>(RootVariable(L"o").ToObject());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->ownerScopeId, 0);
  value inner;
  ASSERT_TRUE(outer->FindMember(L"inner", inner, CScriptObject::kRead, false));
  const std::int32_t outerMembers = outer->GetMemberScope()->id;
  EXPECT_EQ(inner.ToObject()->ownerScopeId, outerMembers);
  value list;
  ASSERT_TRUE(inner.ToObject()->FindMember(L"list", list, CScriptObject::kRead, false));
  EXPECT_EQ(list.ToObject()->ownerScopeId, dynamic_cast<CClassInstance*>(inner.ToObject())->GetMemberScope()->id);
}

TEST_F(WalkerClassTest, TheScopeComesBackWhateverEndsTheBody) {
  EXPECT_EQ(Error(L"class Bad { var x = 1;\n  var y = 1 / 0; };\nvar b = Bad();"),
            L"test.orx (2, 15): E101: Divide by zero on operator '/'");
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_TRUE(root_.classesUnderConstruction.empty());
  // A return inside a block of a body is not the construction's to catch.
  EXPECT_EQ(Error(L"class R { { return 1; } };\nR();"), L"Misplaced return");
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  // Inside a function the return ends the function instead.
  EXPECT_EQ(Output(L"class R { { return 1; } print(\"no\"); };\nfunction f() { R(); return 2; };\nprint(f());"),
            L"1");
}

TEST_F(WalkerClassTest, SelfIsTheNearestInstanceUpTheScopes) {
  EXPECT_EQ(Output(L"class A { var n = 1; function viaHelper() { return helper(); }; };\n"
                   L"function helper() { return self.n; };\nprint(A().viaHelper());"),
            L"1");
  EXPECT_EQ(Error(L"function helper() {\n  return self; };\nhelper();"),
            L"test.orx (2, 10): E121: Misplaced <self> expression");
  // self is no place: assigning to it changes nothing.
  EXPECT_EQ(Output(L"class A { function f() { self = 5; return self; }; };\nprint(A().f());"), L"A");
}

TEST_F(WalkerClassTest, MemberErrorsNameTheMember) {
  const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases = {
      // The member name is matched, not evaluated: the position is the object expression's.
      {L"class C { var x = 1; };\nvar c = C();\nprint(c.y);", L"test.orx (3, 7): E119: Unknown variable: 'y'"},
      {L"class C { var x = 1; };\nvar c = C();\nc.x();", L"test.orx (3, 1): E130: Value does not evaluate to a function"},
      {L"var n = 5; print(n.foo);",
       L"test.orx (1, 18): E134: Value does not evaluate to an object for referring to member 'foo'"},
      {L"class C { var me = C(); };\nC();", L"test.orx (1, 20): E120: Recursive construction using class 'C' is not allowed"},
      {L"class C { function f() { return local; }; };\nfunction g() { var local = 1; return C().f(); };\ng();",
       L"test.orx (1, 33): E119: Unknown variable: 'local'"},
  };
  for (const auto& [script, error] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(script)));
    EXPECT_EQ(Error(script), error);
  }
}

TEST_F(WalkerClassTest, FactoryIsTheCurrentScopesFactory) {
  Output(L"var top = factory; function inner() { return factory; }; var fromCall = inner();\n"
         L"class K { var here = factory; }; var k = K();");
  EXPECT_EQ(RootVariable(L"top").ToObject(), root_.GetFactory());
  CScriptObject* fromCall = RootVariable(L"fromCall").ToObject();
  ASSERT_NE(fromCall, nullptr);
  EXPECT_NE(fromCall, root_.GetFactory());
  EXPECT_EQ(fromCall->AsTypeName(), L"Factory");
  auto* k = dynamic_cast<CClassInstance*>(RootVariable(L"k").ToObject());
  ASSERT_NE(k, nullptr);
  value here;
  ASSERT_TRUE(k->FindMember(L"here", here, CScriptObject::kRead, false));
  EXPECT_EQ(here.ToObject(), k->GetMemberScope()->GetFactory());
  // Held by the variable and by the scope.
  EXPECT_EQ(root_.GetFactory()->GetRefCount(), 2);
}

// The call sites remember the members and methods they found by the class's layout. The same
// tree run again declares its class anew: a new class, whose instances the entries of the first
// run (whose class, and its methods, are gone) must not be taken for.
TEST_F(WalkerClassTest, RememberedMembersAreNotTakenForThoseOfAClassDeclaredAgain) {
  const SyntaxTree tree = ParseText(
      L"class K(v) { var f = v; function get() { return f; }; function twice() { return get() * 2; }; };\n"
      L"var k = K(3); var s = 0; var i;\n"
      L"for (i = 0; i < 3; i++) s += k.twice() + k.f;\n"
      L"print(s, \";\");",
      fileIndex_);
  const std::size_t before = frame_.PaneText(kOutputPane).size();
  for (int run = 0; run < 2; ++run) {
    StartRun();
    Walker().Program(tree);
  }
  EXPECT_EQ(frame_.PaneText(kOutputPane).substr(before), L"27;27;");
}

// A remembered place of a member holds only while the member scope's names stay: a member that
// goes (and comes back elsewhere) is looked up again, from a method and after a dot.
TEST_F(WalkerClassTest, RememberedMemberPlacesGoWithTheirNames) {
  Output(L"class K(v) { var f = v; function get() { return f; }; }; var k = K(3);");
  const SyntaxTree read = ParseText(L"print(k.get(), \" \", k.f, \";\"); k.f = k.f + 1;", fileIndex_);
  const std::size_t before = frame_.PaneText(kOutputPane).size();
  Walker().Program(read);
  auto* k = dynamic_cast<CClassInstance*>(RootVariable(L"k").ToObject());
  ASSERT_NE(k, nullptr);
  CContext* members = k->GetMemberScope();
  members->variables.erase(std::wstring(L"f"));
  members->DeclareVariable(L"g", value(1), false);
  members->DeclareVariable(L"f", value(10), false);
  Walker().Program(read);
  Walker().Program(read);
  EXPECT_EQ(frame_.PaneText(kOutputPane).substr(before), L"3 3;10 10;11 11;");
}

TEST_F(WalkerClassTest, MethodsRunWithoutScopesTakeTheIdentifiersTheirScopesWould) {
  // The same calls of methods that only compute and set fields, which run without scopes of their
  // own, and of the same methods with a print, which makes their scopes at once: an object made
  // after them has the same identifier, as has the instance's next member scope.
  const auto run = [&](const std::wstring& extra) {
    EXPECT_EQ(Output(L"class C(s) { var t = s;"
                     L" function add(a) { " + extra + L"t = t + a; return t; };"
                     L" function twice(a) { " + extra + L"add(a); return add(a + 1); }; };\n"
                     L"var c = C(1); var i; var before = {0};\n"
                     L"for (i = 0; i < 3; i++) c.twice(i);\n"
                     L"var after = {c.t}; var d = C(2);"),
              L"");
    // Counted from an object made before the calls: the counter goes on from run to run.
    const std::int32_t start = RootVariable(L"before").ToObject()->id;
    auto* d = dynamic_cast<CClassInstance*>(RootVariable(L"d").ToObject());
    return std::pair{RootVariable(L"after").ToObject()->id - start, d ? d->GetMemberScope()->id - start : -1};
  };
  const auto withoutScopes = run(L"");
  const auto withScopes = run(L"print(\"\"); ");
  EXPECT_EQ(withoutScopes, withScopes);
}

TEST_F(WalkerClassTest, InstancesThatHoldThemselvesGoAtTheNextRun) {
  Output(L"");
  const std::size_t baseline = root_.GetRegisteredCount();
  Output(L"class P { var me = self; var list = {1, 2}; }; var p = P(); P();");
  EXPECT_GT(root_.GetRegisteredCount(), baseline);
  StartRun();
  EXPECT_EQ(root_.GetRegisteredCount(), baseline);
}

// Objects that hold each other in a cycle keep their counts up, but nothing of the earlier run is
// used once the next one starts: the reset frees them all.
TEST_F(WalkerClassTest, ObjectsInCyclesGoAtTheNextRun) {
  Output(L"");
  const std::size_t baseline = root_.GetRegisteredCount();
  for (const wchar_t* script : {
           L"var a = {}; a.append(a);",
           L"var a = {}; var b = {a}; a.append(b); a = 0; b = 0;",
           L"class N { var other = 0; }; var x = N(); var y = N(); x.other = y; y.other = x;",
           L"class H { var held = {}; }; var h = H(); h.held.append(h); h = 0;",
           L"var a = {}; a.append(a); eval(\"var e = {}; e.append(e);\");",
       }) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(script)));
    Output(script);
    EXPECT_GT(root_.GetRegisteredCount(), baseline);  // within the run they live on
    StartRun();
    EXPECT_EQ(root_.GetRegisteredCount(), baseline);
  }
}

}  // namespace
