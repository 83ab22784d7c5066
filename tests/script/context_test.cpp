#include "script/context.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/class_instance.h"
#include "script/error.h"
#include "script/factory.h"
#include "tests/support/error_text.h"
#include "tests/script/probe_object.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/fake_run_services.h"
#include "script/scope_lifecycle.h"

namespace {

class ContextTest : public ::testing::Test {
protected:
  CStartedRoot started_;
  CRootContext& root_ = started_.root;
};

TEST_F(ContextTest, LookupPrefersVariablesThenParametersThenParents) {
  CContext* child = CContext::NewChild(&root_, nullptr);
  root_.DeclareVariable(L"a", value(1), false);
  root_.DeclareVariable(L"b", value(2), false);
  child->BindArguments({L"a"}, {value(10)});
  child->DeclareVariable(L"a", value(20), false);

  value out;
  ASSERT_TRUE(child->Lookup(L"a", out, CScriptObject::kRead, true));
  EXPECT_EQ(out.ToInt(), 20);  // the variable before the parameter of the same name
  ASSERT_TRUE(child->Lookup(L"b", out, CScriptObject::kRead, true));
  EXPECT_EQ(out.ToInt(), 2);  // found in the parent
  EXPECT_FALSE(child->Lookup(L"b", out, CScriptObject::kRead, false));
  value untouched(7);
  EXPECT_FALSE(child->Lookup(L"nowhere", untouched, CScriptObject::kRead, true));
  EXPECT_EQ(untouched.ToInt(), 7);
  child->Pop();
}

TEST_F(ContextTest, AssignModeGivesAPlaceOtherModesACopy) {
  root_.DeclareVariable(L"x", value(1), false);
  value place;
  ASSERT_TRUE(root_.Lookup(L"x", place, CScriptObject::kAssign, true));
  EXPECT_TRUE(place.IsReference());
  place.Assign(value(5));
  value copy;
  root_.Lookup(L"x", copy, CScriptObject::kCall, true);
  EXPECT_FALSE(copy.IsReference());
  copy.SetInt(9);
  value read;
  root_.Lookup(L"x", read, CScriptObject::kRead, true);
  EXPECT_EQ(read.ToInt(), 5);
}

TEST_F(ContextTest, ArgumentsBindByValueMissingOnesEmptySurplusIgnored) {
  value outer(3);
  CContext* call = CContext::NewChild(&root_, nullptr);
  call->BindArguments({L"p", L"q", L"r"}, {value::MakeReference(&outer), value(L"t")});
  EXPECT_FALSE(call->parameters[L"p"].IsReference());  // scalars pass by value
  call->parameters[L"p"].SetInt(4);
  EXPECT_EQ(outer.ToInt(), 3);
  EXPECT_EQ(call->parameters[L"r"].GetType(), value::kEmpty);
  call->Pop();

  CContext* surplus = CContext::NewChild(&root_, nullptr);
  surplus->BindArguments({L"p"}, {value(1), value(2), value(3)});
  EXPECT_EQ(surplus->parameters.size(), 1u);
  surplus->Pop();
}

TEST_F(ContextTest, ObjectsPassByCountedReference) {
  CProbeObject probe;
  CContext* call = CContext::NewChild(&root_, nullptr);
  call->BindArguments({L"o"}, {value(&probe)});
  EXPECT_EQ(probe.GetRefCount(), 1);
  call->Pop();
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST_F(ContextTest, RedeclaringAVariableReplacesItUnlessConst) {
  root_.DeclareVariable(L"v", value(1), false);
  root_.DeclareVariable(L"v", value(L"again"), false);
  EXPECT_EQ(root_.variables[L"v"].ToString(), L"again");
  root_.variables[L"c"] = value(value::MakeReference(nullptr));  // a const entry
  EXPECT_EQ(ErrorText([&] { root_.DeclareVariable(L"c", value(1), false); }),
            L"E103: Value is const, cannot perform operator '='");
}

TEST_F(ContextTest, NamesDefinedIncludeScriptClasses) {
  CContext* child = CContext::NewChild(&root_, nullptr);
  root_.DeclareVariable(L"outer", value(1), false);
  root_.DeclareClass(L"Counter", {}, SyntaxTree());
  EXPECT_TRUE(child->IsNameDefined(L"Counter", false));
  EXPECT_TRUE(child->IsNameDefined(L"outer", true));
  EXPECT_FALSE(child->IsNameDefined(L"outer", false));
  child->Pop();
}

// A function's local variable is declared anew in every call's scope: a name node reading it finds
// each call's own variable, through the place it gives too, and the enclosing one's once the
// scope has none.
TEST_F(ContextTest, CachedLookupsFindAVariableDeclaredAnewInEachScope) {
  constexpr int kRead = CScriptObject::kRead;
  root_.DeclareVariable(L"v", value(-1), false);
  CLookupCache own;
  CLookupCache fromBelow;
  value out;
  for (int call = 0; call < 3; ++call) {
    CContext* scope = CContext::NewChild(&root_, nullptr);
    scope->DeclareVariable(L"v", value(call), false);
    ASSERT_TRUE(scope->LookupCached(L"v", out, kRead, own));
    EXPECT_EQ(out.ToInt(), call);
    value place;
    ASSERT_TRUE(scope->LookupCached(L"v", place, CScriptObject::kAssign, own));
    place.Assign(value(10 + call));
    EXPECT_EQ(scope->variables[L"v"].ToInt(), 10 + call);
    CContext* below = CContext::NewChild(scope, nullptr);
    ASSERT_TRUE(below->LookupCached(L"v", out, kRead, fromBelow));
    EXPECT_EQ(out.ToInt(), 10 + call);
    below->Pop();
    scope->variables.erase(L"v");
    ASSERT_TRUE(scope->LookupCached(L"v", out, kRead, own));
    EXPECT_EQ(out.ToInt(), -1);
    scope->Pop();
  }
}

// One-letter names, the commonest in scripts, fall on bits of their own in a scope's filter, so
// that declaring one never makes the cached lookups of another look again.
TEST(NameFilterBitTest, OneLetterNamesFallOnDistinctBits) {
  for (wchar_t a = L'a'; a <= L'z'; ++a)
    for (wchar_t b = a + 1; b <= L'z'; ++b)
      EXPECT_NE(NameFilterBit(std::wstring(1, a)), NameFilterBit(std::wstring(1, b))) << char(a) << char(b);
}

// A name node keeps where its last lookup ended; the next lookup from the same scope must still
// see every declaration, removal and class made since, and never reuse the entry elsewhere.
TEST_F(ContextTest, CachedLookupsSeeWhatChangedSince) {
  constexpr int kRead = CScriptObject::kRead;
  root_.DeclareVariable(L"x", value(1), false);
  CContext* child = CContext::NewChild(&root_, nullptr);
  CLookupCache cache;
  value out;
  ASSERT_TRUE(child->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 1);
  root_.variables[L"x"].SetInt(2);
  ASSERT_TRUE(child->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 2);
  value place;
  ASSERT_TRUE(child->LookupCached(L"x", place, CScriptObject::kAssign, cache));
  place.Assign(value(3));
  EXPECT_EQ(root_.variables[L"x"].ToInt(), 3);

  // A nearer declaration hides the variable found before; removals uncover it, then nothing.
  child->BindArguments({L"x"}, {value(10)});
  ASSERT_TRUE(child->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 10);
  child->DeclareVariable(L"x", value(20), false);
  ASSERT_TRUE(child->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 20);
  child->variables.erase(L"x");
  child->parameters.clear();
  ASSERT_TRUE(child->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 3);
  root_.variables.erase(L"x");
  EXPECT_FALSE(child->LookupCached(L"x", out, kRead, cache));

  // The entry belongs to the scope it started from. (An entry is a name node's: one name each.)
  CContext* other = CContext::NewChild(&root_, nullptr);
  child->DeclareVariable(L"y", value(5), false);
  other->DeclareVariable(L"y", value(6), false);
  CLookupCache cacheOfY;
  ASSERT_TRUE(child->LookupCached(L"y", out, kRead, cacheOfY));
  EXPECT_EQ(out.ToInt(), 5);
  ASSERT_TRUE(other->LookupCached(L"y", out, kRead, cacheOfY));
  EXPECT_EQ(out.ToInt(), 6);
  ASSERT_TRUE(child->LookupCached(L"y", out, kRead, cacheOfY));
  EXPECT_EQ(out.ToInt(), 5);

  // A class hides a variable of its name, also one of the scope's own.
  root_.DeclareVariable(L"C", value(1), false);
  CLookupCache cacheOfC;
  ASSERT_TRUE(child->LookupCached(L"C", out, kRead, cacheOfC));
  EXPECT_EQ(out.ToInt(), 1);
  root_.DeclareClass(L"C", {}, SyntaxTree());
  ASSERT_TRUE(child->LookupCached(L"C", out, kRead, cacheOfC));
  EXPECT_EQ(out.GetType(), value::kMemberRef);
  out.Reset();
  other->DeclareVariable(L"D", value(2), false);
  child->DeclareVariable(L"D", value(3), false);
  CLookupCache cacheOfD;
  ASSERT_TRUE(other->LookupCached(L"D", out, kRead, cacheOfD));
  EXPECT_EQ(out.ToInt(), 2);
  ASSERT_TRUE(child->LookupCached(L"D", out, kRead, cacheOfD));
  EXPECT_EQ(out.ToInt(), 3);
  root_.DeclareClass(L"D", {}, SyntaxTree());
  ASSERT_TRUE(child->LookupCached(L"D", out, kRead, cacheOfD));
  EXPECT_EQ(out.GetType(), value::kMemberRef);
  out.Reset();
  other->Pop();
  child->Pop();
}

// An entry also serves other scopes: a parameter remembered by its slot in any scope bound with the
// same parameter list, a global in any scope whose chain cannot hide it. Each use must still see
// the scopes between (dynamic scoping) and names they gain while a scope lies below them.
TEST_F(ContextTest, ParametersBoundElsewhereAreThoseValuesUntilTheScopeGoes) {
  // A call frame's slots become the scope's parameters: reads and writes go to the slots, and
  // the scope's going empties them but leaves them where they are.
  const CContext::NameList names{L"p", L"q"};
  value slots[2] = {value(3), value(L"text")};
  CContext* scope = CContext::NewChild(&root_, nullptr);
  scope->BindArgumentsElsewhere(names, CParameterSlots::NewLayoutId(), CParameterSlots::BitsOf(names), slots);
  value out;
  ASSERT_TRUE(scope->Lookup(L"q", out, CScriptObject::kRead, true));
  EXPECT_EQ(out.ToString(), L"text");
  ASSERT_TRUE(scope->Lookup(L"p", out, CScriptObject::kAssign, true));
  out.Assign(value(8));
  EXPECT_EQ(slots[0].ToInt(), 8);
  scope->Pop();
  EXPECT_EQ(slots[0].GetType(), value::kEmpty);
  EXPECT_EQ(slots[1].GetType(), value::kEmpty);
  // The next scope's own parameters lie in it again.
  CContext* next = CContext::NewChild(&root_, nullptr);
  next->BindArguments(names, CParameterSlots::NewLayoutId(), CParameterSlots::BitsOf(names), {value(1), value(2)});
  ASSERT_TRUE(next->Lookup(L"p", out, CScriptObject::kRead, true));
  EXPECT_EQ(out.ToInt(), 1);
  EXPECT_EQ(slots[0].GetType(), value::kEmpty);
  next->Pop();
}

TEST_F(ContextTest, CachedLookupsServeOtherScopesOnlyWhereTheyWouldEndAlike) {
  constexpr int kRead = CScriptObject::kRead;
  const CContext::NameList names{L"a", L"b"};
  const std::uint64_t layout = CParameterSlots::NewLayoutId();
  CLookupCache cacheOfB;
  value out;
  for (int call = 1; call <= 3; ++call) {
    CContext* scope = CContext::NewChild(&root_, nullptr);
    scope->BindArguments(names, layout, CParameterSlots::BitsOf(names), {value(call), value(10 * call)});
    ASSERT_TRUE(scope->LookupCached(L"b", out, kRead, cacheOfB));
    EXPECT_EQ(out.ToInt(), 10 * call);
    scope->Pop();
  }
  // Another list of the same names in another order is another layout.
  const CContext::NameList swapped{L"b", L"a"};
  CContext* other = CContext::NewChild(&root_, nullptr);
  other->BindArguments(swapped, CParameterSlots::NewLayoutId(), CParameterSlots::BitsOf(swapped),
                       {value(1), value(2)});
  ASSERT_TRUE(other->LookupCached(L"b", out, kRead, cacheOfB));
  EXPECT_EQ(out.ToInt(), 1);
  other->Pop();

  root_.DeclareVariable(L"g", value(1), false);
  CContext* outer = CContext::NewChild(&root_, nullptr);
  CContext* middle = CContext::NewChild(outer, nullptr);
  CLookupCache cacheOfG;
  for (int call = 0; call < 2; ++call) {
    CContext* inner = CContext::NewChild(middle, nullptr);
    ASSERT_TRUE(inner->LookupCached(L"g", out, kRead, cacheOfG));
    EXPECT_EQ(out.ToInt(), 1);
    inner->Pop();
  }
  // A caller's variable of the name comes first...
  CContext* hiding = CContext::NewChild(middle, nullptr);
  hiding->DeclareVariable(L"g", value(2), false);
  CContext* inner = CContext::NewChild(hiding, nullptr);
  ASSERT_TRUE(inner->LookupCached(L"g", out, kRead, cacheOfG));
  EXPECT_EQ(out.ToInt(), 2);
  inner->Pop();
  hiding->Pop();
  // ...also when it enters a scope that already has a scope below it.
  inner = CContext::NewChild(middle, nullptr);
  ASSERT_TRUE(inner->LookupCached(L"g", out, kRead, cacheOfG));
  EXPECT_EQ(out.ToInt(), 1);
  outer->DeclareVariable(L"g", value(3), false);
  ASSERT_TRUE(inner->LookupCached(L"g", out, kRead, cacheOfG));
  EXPECT_EQ(out.ToInt(), 3);
  CContext* deeper = CContext::NewChild(inner, nullptr);
  ASSERT_TRUE(deeper->Lookup(L"g", out, kRead, true));
  EXPECT_EQ(out.ToInt(), 3);
  deeper->Pop();
  inner->Pop();
  middle->Pop();
  outer->Pop();
}

// A scope that a cached lookup went through keeps the entry when it gains other names (a loop pass
// declaring its own variables must not make every lookup look again), and drops it when it gains
// the name itself.
TEST_F(ContextTest, CachedLookupsLookAgainOnlyWhenTheNameTheyWentPastEnters) {
  constexpr int kRead = CScriptObject::kRead;
  CContext* outer = CContext::NewChild(&root_, nullptr);
  outer->DeclareVariable(L"x", value(1), false);
  CContext* inner = CContext::NewChild(outer, nullptr);
  CLookupCache cache;
  value out;
  ASSERT_TRUE(inner->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 1);
  ASSERT_NE(CVariableMap::BitOf(L"x"), CVariableMap::BitOf(L"other"));
  const std::uint64_t epoch = g_bindingEpoch.load();
  inner->DeclareVariable(L"other", value(5), false);
  EXPECT_EQ(g_bindingEpoch.load(), epoch);
  ASSERT_TRUE(inner->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 1);
  inner->DeclareVariable(L"x", value(2), false);
  ASSERT_TRUE(inner->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 2);
  // A name sharing the bit of the one looked up may be it: the entry goes too.
  CContext* third = CContext::NewChild(outer, nullptr);
  ASSERT_TRUE(third->LookupCached(L"x", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 1);
  std::wstring sharing = L"a";
  while (CVariableMap::BitOf(sharing) != CVariableMap::BitOf(L"x")) sharing += L"a";
  const std::uint64_t before = g_bindingEpoch.load();
  third->DeclareVariable(sharing, value(7), false);
  EXPECT_NE(g_bindingEpoch.load(), before);
  third->Pop();
  inner->Pop();
  outer->Pop();
}

// The member scope of an instance, as far as a scope asks it.
class CFakeInstance : public IClassInstance {
public:
  CScriptObject* AsScriptObject() override { return &object; }
  CContext* GetMemberScope() const override { return nullptr; }
  const std::shared_ptr<CClassDef>& GetDefinition() const override { return definition; }
  void AttachMember(CScriptObject*) override {}
  CProbeObject object;
  std::shared_ptr<CClassDef> definition;
};

// A popped scope may come back as the next scope made: it must be as new, with nothing of what it
// held, its instance or its record of the chain it stood in.
TEST_F(ContextTest, APoppedScopeComesBackAsANewOne) {
  constexpr int kRead = CScriptObject::kRead;
  root_.DeclareVariable(L"g", value(1), false);
  CFakeInstance instance;
  CContext* first = CContext::NewChild(&root_, nullptr);
  CContext* below = CContext::NewChildLazy(first, nullptr);
  below->self = &instance;
  below->DeclareVariable(L"v", value(5), false);
  below->BindArguments({L"p"}, {value(6)});
  below->self = nullptr;
  CLookupCache cache;
  value out;
  ASSERT_TRUE(below->LookupCached(L"g", out, kRead, cache));  // from the root, past `first`
  below->self = &instance;
  const CScopeHandle handle(below);
  below->Pop();
  EXPECT_EQ(handle.Get(), first);
  first->Pop();

  // Made in the reverse order of the pops, so that each may take the other's place.
  CContext* second = CContext::NewChild(&root_, nullptr);
  second->DeclareVariable(L"g", value(2), false);
  const std::int32_t next = g_nextObjectId;
  CContext* again = CContext::NewChildLazy(second, nullptr);
  EXPECT_EQ(again->id, next);
  EXPECT_TRUE(again->variables.empty());
  EXPECT_TRUE(again->parameters.empty());
  EXPECT_EQ(again->self, nullptr);
  EXPECT_EQ(again->GetFactoryContent(), second->GetFactory());
  EXPECT_FALSE(again->IsNameDefined(L"v", false) || again->IsNameDefined(L"p", false));
  EXPECT_EQ(ErrorText([&] { again->GetSelf(); }), L"E121: Misplaced <self> expression");
  // A name entered now starts empty, also in a node the map kept from its last names.
  EXPECT_EQ(again->variables[L"fresh"].GetType(), value::kEmpty);
  EXPECT_EQ(again->variables.size(), 1u);
  again->variables.erase(L"fresh");
  ASSERT_TRUE(again->LookupCached(L"g", out, kRead, cache));
  EXPECT_EQ(out.ToInt(), 2);  // the new chain's variable, not the root's
  ASSERT_TRUE(again->Lookup(L"g", out, kRead, true));
  EXPECT_EQ(out.ToInt(), 2);
  again->Pop();
  second->Pop();
}

TEST_F(ContextTest, MisplacedSelfAndIntegrationOutsideAState) {
  EXPECT_EQ(ErrorText([&] { root_.GetSelf(); }), L"E121: Misplaced <self> expression");
  EXPECT_EQ(ErrorText([&] { root_.Integrate(SyntaxTree()); }),
            L"E157: Integrate/differentiate only possible in state variable scope");
  EXPECT_EQ(ErrorText([&] { root_.Differentiate(SyntaxTree()); }),
            L"E157: Integrate/differentiate only possible in state variable scope");
}

TEST_F(ContextTest, ChildScopesTakeIdsAndARegisteredCopyOfTheFactory) {
  root_.GetFactory()->useDegrees = true;
  const std::int32_t next = g_nextObjectId;
  CContext* child = CContext::NewChild(&root_, nullptr);
  EXPECT_EQ(child->id, next);
  CFactory* factory = child->GetFactory();
  ASSERT_NE(factory, root_.GetFactory());
  EXPECT_TRUE(factory->useDegrees);
  EXPECT_EQ(factory->id, next + 1);
  EXPECT_EQ(root_.FindObject(factory->id), factory);
  EXPECT_EQ(factory->GetRefCount(), 1);
  EXPECT_EQ(child->GetOwnerScopeId(), 0);

  // A setting made in the child stays there.
  value result;
  factory->SetUseDegrees(result, value(0), false);
  EXPECT_TRUE(root_.GetFactory()->useDegrees);
  EXPECT_EQ(child->Pop(), &root_);
  EXPECT_EQ(factory->GetRefCount(), 0);  // collected later, not at once
  EXPECT_EQ(root_.FindObject(factory->id), factory);
  EXPECT_TRUE(root_.GetCollectFlag());
}

TEST_F(ContextTest, AnglesFollowTheFlag) {
  g_useDegrees = true;
  EXPECT_DOUBLE_EQ(AngleToRadians(180), 3.141592653589793);
  EXPECT_DOUBLE_EQ(AngleFromRadians(3.141592653589793), 180.0);
  g_useDegrees = false;
  EXPECT_EQ(AngleToRadians(180), 180);
}

// An object whose mass setter raises a plain script error.
class CRejectingProbe : public CProbeObject {
public:
  value& SetMass(value&, const value&, bool) override { throw CError(3032, L"mass"); }
};

TEST_F(ContextTest, BroadcastsSkipObjectsWithoutTheMember) {
  CProbeObject box;
  CDynamicProbe other;  // has no mass
  root_.DeclareVariable(L"box", value(&box), false);
  root_.DeclareVariable(L"other", value(&other), false);
  root_.DeclareVariable(L"number", value(3), false);
  root_.BroadcastPut(&CScriptObject::SetMass, value(2.0), false);
  EXPECT_EQ(box.massSets, 1);
  root_.BroadcastCall(&CScriptObject::update, &root_, {});
  EXPECT_EQ(other.updateHandler.calls, 1);

  CRejectingProbe rejecting;
  root_.DeclareVariable(L"rejecting", value(&rejecting), false);
  EXPECT_EQ(ErrorText([&] { root_.BroadcastPut(&CScriptObject::SetMass, value(-1.0), false); }),
            L"E117: mass should be positive");
  root_.Clear();
}

TEST_F(ContextTest, InspectShowsPlainValuesInTheFirstPassOuterScopesFirst) {
  root_.DeclareVariable(L"outer", value(1), false);
  CContext* child = CContext::NewChild(&root_, nullptr);
  child->DeclareVariable(L"inner", value(2.5), false);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  child->InspectVariablesChain(tree, 0, expanding);
  ASSERT_EQ(tree.items.size(), 2u);
  EXPECT_EQ(tree.items[0].text, L"outer = 1");
  EXPECT_EQ(tree.items[1].text, L"inner = 2.5");
  child->Pop();
}

// An object that reports itself as having bindings.
class CBoundProbe : public CProbeObject {
public:
  void CollectBindings(CBindingList&, CBindingScope& scope) override { scope.objects.push_back(this); }
};

TEST_F(ContextTest, BindingsAreCollectedOncePerObjectGroupedByScope) {
  CBoundProbe bound;
  CProbeObject plain;
  root_.DeclareVariable(L"bound", value(&bound), false);
  root_.DeclareVariable(L"plain", value(&plain), false);
  CContext* child = CContext::NewChild(&root_, nullptr);
  child->DeclareVariable(L"again", value(&bound), false);
  ObjectSet visited;
  CBindingList list;
  child->CollectBindings(visited, list, true);
  ASSERT_EQ(list.groups.size(), 1u);  // the root's group is empty: bound was visited in the child
  EXPECT_EQ(list.groups[0].scope, child);
  EXPECT_EQ(list.groups[0].objects, std::vector<CScriptObject*>{&bound});
  EXPECT_EQ(visited.size(), 2u);
  child->Pop();
  root_.Clear();
}

}  // namespace
