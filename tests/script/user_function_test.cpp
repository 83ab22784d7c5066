/*
 * Checks how script functions are called: which variables the body sees, how arguments bind to
 * parameters, how the result comes back and what is restored on leaving. The bodies are not parsed
 * code: the syntax trees are empty, and the fake walker runs the lambda stored in its body member,
 * so a test sets that lambda before it calls the function. The other tests cover functions and
 * classes declared in the root, namely how they are listed, found and kept.
 */
#include "script/user_function.h"

#include <gtest/gtest.h>

#include "script/class_value.h"
#include "script/error.h"
#include "script/factory.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/fake_run_services.h"

namespace {

class UserFunctionTest : public ::testing::Test {
protected:
  // The angle unit is a global, so it is reset here even when a test stops half way.
  void TearDown() override { g_useDegrees = false; }
  // The cast is unchecked and relies on the started root having a CFakeWalker.
  CFakeWalker& walker() { return static_cast<CFakeWalker&>(*root_.GetWalker()); }
  // Calls f in scope with the arguments.
  value CallIn(CContext* scope, CUserFunction& f, const ValueList& args) {
    value result;
    f.Call(result, scope, args);
    return result;
  }

  CStartedRoot started_;
  // Refers into started_, so it must be declared after it.
  CRootContext& root_ = started_.root;
};

TEST_F(UserFunctionTest, TheBodySeesItsCallersVariablesDynamically) {
  CUserFunction readX({}, SyntaxTree());
  walker().body = [](value& result, CContext* scope) {
    ASSERT_TRUE(scope->Lookup(L"x", result, CScriptObject::kRead, true));
  };
  root_.DeclareVariable(L"x", value(1), false);
  // The child declares its own x, which hides the root's. The same function then reads 1 when
  // called from the root and 2 when called from the child, because names it does not declare are
  // looked up through the caller.
  CContext* caller = CContext::NewChild(&root_, nullptr);
  caller->DeclareVariable(L"x", value(2), false);
  EXPECT_EQ(CallIn(&root_, readX, {}).ToInt(), 1);
  EXPECT_EQ(CallIn(caller, readX, {}).ToInt(), 2);

  // Assigning to a caller's variable changes it.
  walker().body = [](value&, CContext* scope) {
    value place;
    // A lookup for assigning yields a place tied to the caller's variable instead of a copy, so
    // the Assign below reaches that variable.
    scope->Lookup(L"x", place, CScriptObject::kAssign, true);
    place.Assign(value(42));
  };
  CallIn(caller, readX, {});
  EXPECT_EQ(caller->variables[L"x"].ToInt(), 42);
  caller->Pop();
}

TEST_F(UserFunctionTest, ParametersBindInOrderAndReturnGivesTheResult) {
  CUserFunction f({L"a", L"b"}, SyntaxTree());
  walker().body = [](value&, CContext* scope) {
    value a, b;
    scope->Lookup(L"a", a, CScriptObject::kRead, false);
    scope->Lookup(L"b", b, CScriptObject::kRead, false);
    // A return travels as an exception: the body throws CReturn, and Call catches it and hands the
    // value out as its result.
    throw CReturn(value(a.ToString() + L"," + b.ToString()));
  };
  // A parameter without an argument reads as an empty value, which prints as "?". The surplus
  // third argument in the next call is dropped.
  EXPECT_EQ(CallIn(&root_, f, {value(1)}).ToString(), L"1,?");
  EXPECT_EQ(CallIn(&root_, f, {value(1), value(2), value(3)}).ToString(), L"1,2");
}

TEST_F(UserFunctionTest, TheCallersScopeAndAngleUnitComeBackOnEveryWayOut) {
  CUserFunction f({}, SyntaxTree());
  walker().body = [](value&, CContext* scope) {
    value ignored;
    // The unit is stored twice, in the factory and in the global, and both must be back to false
    // after the call.
    scope->GetFactory()->SetUseDegrees(ignored, value(1), false);
    EXPECT_TRUE(g_useDegrees);
    // Leaving by an error skips the rest of the body, so the restoring cannot depend on a normal
    // return.
    throw CError(3034, L"oops");
  };
  walker().SetCurrentScope(&root_);
  const std::int32_t next = g_nextObjectId;
  EXPECT_EQ(ErrorText([&] { CallIn(&root_, f, {}); }), L"E119: Unknown variable: 'oops'");
  EXPECT_FALSE(g_useDegrees);
  EXPECT_FALSE(root_.GetFactory()->useDegrees);
  EXPECT_EQ(walker().GetCurrentScope(), &root_);
  EXPECT_GT(g_nextObjectId, next);  // a scope was made (and popped)

  // A break leaving the body is not the function's to catch.
  walker().body = [](value&, CContext*) { throw CBreak(); };
  EXPECT_THROW(CallIn(&root_, f, {}), CBreak);
  EXPECT_EQ(walker().GetCurrentScope(), &root_);
}

TEST_F(UserFunctionTest, FunctionsAndClassesInTheInspectPane) {
  root_.DeclareFunction(L"f", {L"a", L"b"}, SyntaxTree());
  root_.DeclareClass(L"Wheel", {}, SyntaxTree());
  value wheel;
  root_.Lookup(L"Wheel", wheel, CScriptObject::kRead, true);
  root_.DeclareVariable(L"c", wheel, false);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  root_.InspectVariables(tree, 0, expanding, true);
  std::vector<std::wstring> texts;
  for (const auto& item : tree.items) texts.push_back(item.text);
  // Variables come before functions, although f was declared first. The class itself gets no entry
  // and shows up only through the variable c.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"c ( class )", L"f (a, b)"}));
}

TEST_F(UserFunctionTest, AClassNameHidesVariablesOfThatName) {
  root_.DeclareVariable(L"Wheel", value(1), false);
  root_.DeclareClass(L"Wheel", {}, SyntaxTree());
  value found;
  ASSERT_TRUE(root_.Lookup(L"Wheel", found, CScriptObject::kRead, true));
  CScriptObject* classValue = found.GetMemberRef().object;
  ASSERT_NE(classValue, nullptr);
  EXPECT_EQ(classValue->AsTypeName(), L"class Wheel");
  EXPECT_NE(classValue->id, 0);
  EXPECT_EQ(classValue->GetRefCount(), 1);
}

}  // namespace

// Calls of a declared function take no hold of their own on it: the root keeps it until it is
// cleared. One that outlives the root's hold (a value kept elsewhere) says so, and its calls hold it.
TEST_F(UserFunctionTest, TheRootKeepsADeclaredFunctionUntilItIsCleared) {
  root_.DeclareFunction(L"f", {L"a"}, SyntaxTree());
  value kept;
  ASSERT_TRUE(root_.Lookup(L"f", kept, CScriptObject::kRead, true));
  // Dereferencing turns the looked-up place into the value itself, so kept still holds the
  // function once the root has dropped its entry.
  kept = kept.Deref();
  const CUserFunction* function = kept.PeekMemberRef().callable->AsUserFunction();
  ASSERT_NE(function, nullptr);
  EXPECT_TRUE(function->IsKeptByRoot());

  root_.Clear();
  EXPECT_FALSE(function->IsKeptByRoot());  // alive through the value, no longer through the root
  EXPECT_EQ(function->GetParameterNames(), (std::vector<std::wstring>{L"a"}));

  // Built directly and never declared, so no root has a hold on it.
  const CUserFunction notDeclared({}, SyntaxTree());
  EXPECT_FALSE(notDeclared.IsKeptByRoot());
}
