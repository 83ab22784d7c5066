#include "script/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "script/error.h"
#include "script/text_format.h"
#include "tests/support/error_text.h"
#include "tests/script/probe_object.h"
#include "tests/support/fake_variable_tree.h"

namespace {

struct ToIntCase {
  double in;
  std::int32_t out;
};

TEST(ValueConversion, DoubleToIntRoundsHalvesUpwardAndSaturates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const ToIntCase cases[] = {
      {2.5, 3},          {-2.5, -2},        {2.4999, 2},       {-0.5, 0},   {-0.51, -1},
      {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {2147483647.4, INT32_MAX}, {nan, 0}, {inf, INT32_MAX},
      {-inf, INT32_MIN},
  };
  for (const ToIntCase& c : cases) EXPECT_EQ(value(c.in).ToInt(), c.out) << "for " << c.in;
}

TEST(ValueConversion, OtherTypesConvertToZero) {
  EXPECT_EQ(value(L"12").ToInt(), 0);
  EXPECT_EQ(value(L"12").ToDouble(), 0.0);
  EXPECT_EQ(value().ToInt(), 0);
  EXPECT_EQ(value(7).ToDouble(), 7.0);
  EXPECT_EQ(value(7).ToObject(), nullptr);
  EXPECT_EQ(value(7).GetMemberRef().kind, CMemberRef::kNone);
}

TEST(ValueConversion, TextOfEachType) {
  CProbeObject probe;
  const struct {
    value v;
    const wchar_t* text;
  } cases[] = {
      {value(-5), L"-5"},
      {value(INT32_MIN), L"-2147483648"},
      {value(1234.5), L"1.23e+03"},
      {value(100.0), L"100"},
      {value(-0.0), L"-0"},
      {value(0.1), L"0.1"},
      {value(1e-5), L"1e-05"},
      {value(L"a text"), L"a text"},
      {value(), L"?"},
      {value(static_cast<CScriptObject*>(nullptr)), L"NULL"},
      {value(&probe), L"Probe"},
      {value(true), L"1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

// The texts of numbers are made without reading a format: they must stay those of "%ld" and
// "%.3g", including the extremes, the signed zeros, no-numbers and the rounding boundaries.
TEST(ValueConversion, NumberTextsAreThoseOfTheirFormats) {
  const std::int32_t integers[] = {0, 1, -1, 9, 10, -10, 99, 100, 65535, 1000000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (const std::int32_t i : integers) EXPECT_EQ(value(i).ToString(), FormatTextOf(L"%ld", i)) << i;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double numbers[] = {0.0, -0.0, 1e-300, -1e-300, 1e300, 1.7976931348623157e308, 4.9e-324, nan, -nan, inf, -inf,
                            9007199254740992.0, -9007199254740993.0, 999.5, 9.995, 0.0009995, 1.005, 123456.0,
                            99950.0, 99949.999, 1e-5, 0.5, 2.5, 0.125, 1.0 / 3.0};
  for (const double d : numbers) EXPECT_EQ(value(d).ToString(), FormatTextOf(L"%.3g", d)) << d;
}

TEST(ValueConversion, TruthTest) {
  CProbeObject probe;
  CCountingCallable function;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    value v;
    bool isFalse;
  } cases[] = {
      {value(0), true},        {value(2), false},
      {value(0.0), true},      {value(nan), false},
      {value(L""), true},      {value(L"0"), false},
      {value(), true},         {value(static_cast<CScriptObject*>(nullptr)), true},
      {value(&probe), false},  {value(CMemberRef(&function, nullptr)), true},
      {value(CMemberRef(&function, &probe)), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.IsFalse(), c.isFalse) << c.v.ToString();
}

TEST(ValueReference, AssignmentWritesThroughAndCopiesStayReferences) {
  value variable(1);
  value ref = value::MakeReference(&variable);
  ref.Assign(value(5));
  EXPECT_EQ(variable.ToInt(), 5);
  EXPECT_TRUE(ref.IsReference());

  value second;
  ref.CopyTo(second);
  EXPECT_TRUE(second.IsReference());
  second.Assign(value(L"x"));
  EXPECT_EQ(variable.ToString(), L"x");
  EXPECT_EQ(ref.ToString(), L"x");

  value copy = ref.Deref();
  EXPECT_FALSE(copy.IsReference());
  copy.SetInt(9);
  EXPECT_EQ(variable.ToString(), L"x");
}

// Assignment of each kind of content into a place that holds an object, directly, through one
// reference and through a chain of two: the content arrives at the end of the chain, the links
// stay, the old object is released and the new one is held once.
TEST(ValueReference, AssignmentReachesTheEndOfAnyChainAndKeepsCountsBalanced) {
  CProbeObject incoming;
  const value sources[] = {value(4), value(4.5), value(L"t"), value(&incoming)};
  for (int links = 0; links <= 2; ++links) {
    for (const value& source : sources) {
      CProbeObject old;
      value end(&old);
      value first = value::MakeReference(&end);
      value second = value::MakeReference(&first);
      value& place = links == 0 ? end : links == 1 ? first : second;
      place.Assign(source);
      const std::wstring what = source.ToString() + L" through " + std::to_wstring(links);
      EXPECT_EQ(end.GetType(), source.GetType()) << what;
      EXPECT_EQ(end.ToString(), source.ToString()) << what;
      EXPECT_TRUE(first.IsReference()) << what;
      EXPECT_TRUE(second.IsReference()) << what;
      EXPECT_EQ(old.GetRefCount(), 0) << what;
      EXPECT_EQ(incoming.GetRefCount(), source.ToObject() ? 2 : 1) << what;
    }
  }
}

TEST(ValueReference, ChainsResolveToTheEnd) {
  value variable(3.5);
  value first = value::MakeReference(&variable);
  value second = value::MakeReference(&first);
  EXPECT_EQ(second.GetResolvedType(), value::kDouble);
  EXPECT_EQ(second.ToString(), L"3.5");
  second.SetInt(4);  // setters store into the resolved value
  EXPECT_EQ(variable.GetType(), value::kInt);
  EXPECT_TRUE(first.IsReference());
}

TEST(ValueReference, ClearWithoutFollowingOverwritesTheReferenceOnly) {
  value variable(3);
  value ref = value::MakeReference(&variable);
  value(8).CopyTo(ref);  // a plain copy overwrites the reference itself
  EXPECT_EQ(variable.ToInt(), 3);
  EXPECT_EQ(ref.GetType(), value::kInt);
}

TEST(ValueConst, ChangesOfConstValuesAreRefused) {
  value constant(1);
  value constRef = value::MakeReference(nullptr);
  EXPECT_TRUE(constRef.IsConst());

  value source = value::MakeReference(&constant);
  EXPECT_FALSE(source.IsConst());
  // A const value is only made by copying one: build it through a reference to a const target.
  value constCopy(constRef);
  EXPECT_TRUE(constCopy.IsConst());

  EXPECT_EQ(ErrorText([&] { constCopy.Assign(value(2)); }), L"E103: Value is const, cannot perform operator '='");
  value target(constCopy);
  EXPECT_EQ(ErrorText([&] { value(2).CopyTo(target); }), L"E103: Value is const, cannot perform operator '='");
  EXPECT_EQ(ErrorText([&] { target.SetInt(2); }), L"E9002: Clear: Value is const");
  EXPECT_EQ(ErrorText([&] { target.Clear(false); }), L"E9002: Clear: Value is const");
}

TEST(ValueConst, ReferenceTakesTheFlagOfItsTargetAndClearChecksTheChain) {
  const value constant(value::MakeReference(nullptr));  // a const value, copied from a const one
  value constTarget(constant);
  EXPECT_TRUE(value::MakeReference(&constTarget).IsConst());

  // A link made while its target was writable stays writable; following it finds the const end.
  value target(1);
  value link = value::MakeReference(&target);
  target = constant;
  ASSERT_FALSE(link.IsConst());
  EXPECT_EQ(ErrorText([&] { link.Clear(true); }), L"E9002: Clear: Value is const");
  EXPECT_EQ(ErrorText([&] { link.Assign(value(2)); }), L"E9002: Clear: Value is const");
  link.Clear(false);  // without following only the link itself is emptied
  EXPECT_EQ(link.GetType(), value::kEmpty);
}

TEST(ValueConst, NewValuesAreNeverConst) {
  value constant(value::MakeReference(nullptr));
  EXPECT_FALSE(constant.Deref().IsConst());
  value plain;
  value(5).CopyTo(plain);
  EXPECT_FALSE(plain.IsConst());
}

TEST(ValueCounting, ValuesCountTheirObjects) {
  CProbeObject probe;
  {
    value a(&probe);
    EXPECT_EQ(probe.GetRefCount(), 1);
    value b(a);
    EXPECT_EQ(probe.GetRefCount(), 2);
    value c;
    a.CopyTo(c);
    EXPECT_EQ(probe.GetRefCount(), 3);
    c.Assign(value(4));  // overwriting releases
    EXPECT_EQ(probe.GetRefCount(), 2);
    EXPECT_EQ(c.ToInt(), 4);
    value d = a.Deref();
    EXPECT_EQ(probe.GetRefCount(), 3);
  }
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST(ValueCounting, MemberReferencesCountTheirObjectOnlyByPointer) {
  CProbeObject probe;
  CCountingCallable method;
  value byPointer(CMemberRef(&method, &probe));
  EXPECT_EQ(probe.GetRefCount(), 1);
  CMemberRef byId(&method, nullptr);
  byId.objectId = 42;
  value named(byId);
  EXPECT_EQ(probe.GetRefCount(), 1);
  byPointer.Reset();
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST(ValueCounting, AssigningAValueToItselfKeepsTheObject) {
  CProbeObject probe;
  value a(&probe);
  a.Assign(a);
  EXPECT_EQ(a.ToObject(), &probe);
  EXPECT_EQ(probe.GetRefCount(), 1);
  a.SetObject(&probe);
  EXPECT_EQ(probe.GetRefCount(), 1);
}

TEST(ValueCounting, ValuesInContainersKeepBalancedCounts) {
  CProbeObject probe;
  {
    ValueList list;
    for (int i = 0; i < 100; ++i) list.emplace_back(&probe);  // moves and copies on growth
    EXPECT_EQ(probe.GetRefCount(), 100);
    list.erase(list.begin(), list.begin() + 50);
    EXPECT_EQ(probe.GetRefCount(), 50);
  }
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST(ValueAssign, PropertyMemberReferenceCallsTheSetterOnceAndKeepsItsResult) {
  CProbeObject probe;
  value place;
  place.SetMemberRef(CMemberRef::Property(&probe, &CScriptObject::GetMass, &CScriptObject::SetMass));
  place.Assign(value(3));
  EXPECT_EQ(probe.massSets, 1);
  EXPECT_EQ(probe.mass, 6.0);
  EXPECT_EQ(place.GetType(), value::kDouble);
  EXPECT_EQ(place.ToDouble(), 6.0);
  EXPECT_EQ(probe.GetRefCount(), 0);  // the member reference's hold went with it
}

// Copies of texts and member references share what they hold; changing one copy must never show
// in another, and a value given its own content must keep it.
TEST(ValueSharing, CopiesOfTextsAndMemberReferencesStayIndependent) {
  value original(L"first");
  value copy(original);
  value assigned;
  assigned.Assign(original);
  copy.SetString(L"second");
  assigned.Assign(value(L"third"));
  EXPECT_EQ(original.ToString(), L"first");
  EXPECT_EQ(copy.ToString(), L"second");
  EXPECT_EQ(assigned.ToString(), L"third");

  // Through a reference the target changes, and the value read before keeps its text.
  value target(L"old");
  const value before(target);
  value::MakeReference(&target).Assign(value(L"new"));
  EXPECT_EQ(target.ToString(), L"new");
  EXPECT_EQ(before.ToString(), L"old");

  CProbeObject probe;
  CCountingCallable method;
  value function(CMemberRef(&method, &probe));
  {
    value other(function);
    EXPECT_EQ(probe.GetRefCount(), 2);  // each copy holds the object
    other.SetInt(1);
    EXPECT_EQ(probe.GetRefCount(), 1);
  }
  // Given its own member reference or text back, a value keeps it.
  function.SetMemberRef(function.PeekMemberRef());
  EXPECT_EQ(function.PeekMemberRef().callable, &method);
  EXPECT_EQ(probe.GetRefCount(), 1);
  original.Assign(original);
  EXPECT_EQ(original.ToString(), L"first");
  function.Reset();
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST(ValueSharing, NumbersAssignedOverHeldContentReleaseIt) {
  CProbeObject probe;
  value place(&probe);
  place.Assign(value(2.5));
  EXPECT_EQ(place.GetType(), value::kDouble);
  EXPECT_EQ(probe.GetRefCount(), 0);
  value text(L"t");
  value(7).CopyTo(text);
  EXPECT_EQ(text.ToInt(), 7);
}

// Every way of putting a number into a place: whatever the place held is released; the setters
// write through a reference place, a plain copy replaces the reference itself.
TEST(ValueSharing, NumberSettersReleaseHeldContentAndFollowReferencesAsDocumented) {
  struct SetterCase {
    const char* name;
    void (*set)(value& place);
    bool followsReferences;
  };
  const SetterCase cases[] = {
      {"SetInt", [](value& place) { place.SetInt(7); }, true},
      {"SetDouble", [](value& place) { place.SetDouble(7.0); }, true},
      {"CopyTo", [](value& place) { value(7).CopyTo(place); }, false},
  };
  for (const SetterCase& c : cases) {
    CProbeObject probe;
    value held(&probe);
    c.set(held);
    EXPECT_EQ(held.ToInt(), 7) << c.name;
    EXPECT_EQ(probe.GetRefCount(), 0) << c.name;

    value text(L"t");
    c.set(text);
    EXPECT_EQ(text.ToInt(), 7) << c.name;

    value target(&probe);
    value link = value::MakeReference(&target);
    c.set(link);
    EXPECT_EQ(link.IsReference(), c.followsReferences) << c.name;
    EXPECT_EQ(link.ToInt(), 7) << c.name;
    EXPECT_EQ(target.ToObject() == &probe, !c.followsReferences) << c.name;
    EXPECT_EQ(probe.GetRefCount(), c.followsReferences ? 0 : 1) << c.name;
  }
}

TEST(ValueAssign, EmptySourceEmptiesTarget) {
  value target(L"text");
  target.Assign(value());
  EXPECT_EQ(target.GetType(), value::kEmpty);
}

TEST(ValueInspect, PlainValuesShowOnlyInTheirCategories) {
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  value(5).Inspect(expanding, tree, 0, L"i", 2, true);
  EXPECT_TRUE(tree.items.empty());
  value(5).Inspect(expanding, tree, 0, L"i", 0, true);
  value(0.25).Inspect(expanding, tree, 0, L"d", 1, true);
  value(L"t").Inspect(expanding, tree, 0, L"s", 1, true);
  ASSERT_EQ(tree.items.size(), 3u);
  EXPECT_EQ(tree.items[0].text, L"i = 5");
  EXPECT_EQ(tree.items[1].text, L"d = 0.25");
  EXPECT_EQ(tree.items[2].text, L"s = t");
  EXPECT_EQ(tree.items[0].image, kInspectImageValue);
}

// An object that shows one item and then inspects what it holds, which may be itself.
class CContainerProbe : public CProbeObject {
public:
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override {
    InspectItem item = tree.InsertItem(name, 0, 0, 0, parent);
    content.Inspect(expanding, tree, item, L"content", category, display);
    return item;
  }
  value content;
};

TEST(ValueInspect, AnObjectThatHoldsItselfIsExpandedOnce) {
  CContainerProbe box;
  box.content.SetObject(&box);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  value(&box).Inspect(expanding, tree, 0, L"box", 0, true);
  ASSERT_EQ(tree.items.size(), 1u);
  EXPECT_EQ(tree.items[0].text, L"box");
  EXPECT_TRUE(expanding.empty());
  box.content.Reset();
}

TEST(ValueInspect, FunctionValuesUseTheirCallablesDisplay) {
  CCountingCallable function;
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  value(CMemberRef(&function, nullptr)).Inspect(expanding, tree, 0, L"f", 0, true);
  ASSERT_EQ(tree.items.size(), 1u);
  EXPECT_EQ(tree.items[0].text, L"f ( .. )");
}

}  // namespace
