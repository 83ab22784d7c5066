#include "script/array.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <utility>

#include "script/error.h"
#include "script/state_record.h"  // a recorded frame is made here
#include "tests/support/error_text.h"
#include "tests/script/probe_object.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/fake_run_services.h"

namespace {

using ArrayMethod = value& (CArray::*)(value&, CContext*, const ValueList&);

// An object that counts the operations an array forwards to its element objects.
class CWalkProbe : public CProbeObject {
public:
  void Reset() override {
    CProbeObject::Reset();
    ++resetCalls;
  }
  void CollectSimulationObjects(CSimCollection& /*collection*/) override { ++simulationCalls; }
  void CollectBindings(CBindingList& /*list*/, CBindingScope& /*scope*/) override { ++bindingCalls; }
  void RecordChanges(RecordedFrame& /*frame*/) override { ++recordCalls; }
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& /*written*/, std::int32_t scopeId) override {
    ++vrmlCalls;
    out << "indent " << indent << " scope " << scopeId << ';';
  }

  int resetCalls = 0;
  int simulationCalls = 0;
  int bindingCalls = 0;
  int recordCalls = 0;
  int vrmlCalls = 0;
};

// The elements 1 to n.
ValueList OneTo(int n) {
  ValueList values;
  for (int i = 1; i <= n; ++i) values.emplace_back(i);
  return values;
}

// Calls a method without a calling scope (only `copy` needs one).
value Call(CArray& array, ArrayMethod method, const ValueList& args) {
  value result;
  (array.*method)(result, nullptr, args);
  return result;
}

// --- Display text ---------------------------------------------------------------------------------

TEST(ArrayDisplay, ShowsThreeLeadingElementsAndTheLast) {
  CProbeObject probe(L"Box");
  CArray inner(OneTo(2));
  const struct {
    ValueList elements;
    const wchar_t* text;
  } cases[] = {
      {OneTo(0), L"{ }"},
      {OneTo(1), L"{1}"},
      {OneTo(3), L"{1, 2, 3}"},
      {OneTo(4), L"{1, 2, 3, 4}"},
      {OneTo(5), L"{1, 2, 3..., 5}"},
      {OneTo(10), L"{1, 2, 3..., 10}"},
      {{L"x", L"y z"}, L"{x, y z}"},
      {{0.5, 1234.5, -2.0}, L"{0.5, 1.23e+03, -2}"},
      {{value(&probe), value(static_cast<CScriptObject*>(nullptr)), value()}, L"{Box, NULL, ?}"},
      {{1, value(&inner)}, L"{1, {1, 2}}"},
  };
  for (const auto& c : cases) {
    CArray array(c.elements);
    EXPECT_EQ(array.AsTypeName(), c.text);
  }
}

TEST(ArrayDisplay, UnsupportedMembersNameTheDisplayText) {
  CArray array(OneTo(2));
  value result;
  EXPECT_EQ(ErrorText([&] { array.GetPosition(result); }),
            L"E134: This object of type '{1, 2}' does not support the property 'position'");
}

// --- Construction and lifetime ----------------------------------------------------------------------

TEST(ArrayLifetime, ElementsTakeValuesNotReferences) {
  value variable(5);
  CArray array(ValueList{value::MakeReference(&variable)});
  variable.SetInt(6);
  EXPECT_FALSE(array.Elements()[0].IsReference());
  EXPECT_EQ(array.Elements()[0].ToInt(), 5);
}

TEST(ArrayLifetime, ElementObjectsAreReleasedWithTheArray) {
  CProbeObject probe;
  auto* array = new CArray(ValueList{value(&probe), value(&probe)});
  EXPECT_EQ(probe.GetRefCount(), 2);
  {
    const CArray copy(*array);
    EXPECT_EQ(probe.GetRefCount(), 4);  // the copy shares the object
    EXPECT_EQ(copy.id, 0);
    EXPECT_EQ(copy.GetRefCount(), 0);
  }
  EXPECT_EQ(probe.GetRefCount(), 2);
  delete array;
  EXPECT_EQ(probe.GetRefCount(), 0);
}

TEST(ArrayLifetime, ClearReleasesTheElementsAndGivesAnEmptyResult) {
  CProbeObject probe;
  CArray array(ValueList{1, value(&probe)});
  const value result = Call(array, &CArray::clear, {});
  EXPECT_EQ(result.GetType(), value::kEmpty);
  EXPECT_TRUE(array.Elements().empty());
  EXPECT_EQ(probe.GetRefCount(), 0);
}

// --- Indexing -------------------------------------------------------------------------------------

TEST(ArrayIndex, RoundsTheIndex) {
  CArray array(ValueList{10, 20, 30});
  value result;
  EXPECT_EQ(array.Index(result, value(1.6), 0).ToInt(), 30);
  EXPECT_EQ(array.Index(result, value(0.49), 0).ToInt(), 10);
  EXPECT_EQ(array.Index(result, value(L"2"), 0).ToInt(), 10);  // a text counts as index 0
}

TEST(ArrayIndex, OutOfBoundsNamesTheConvertedIndex) {
  CArray array(ValueList{10, 20, 30});
  const struct {
    value index;
    const wchar_t* message;
  } cases[] = {
      {value(-1), L"E136: Index '-1' is out of bounds"},
      {value(3), L"E136: Index '3' is out of bounds"},
      {value(2.5), L"E136: Index '3' is out of bounds"},
      {value(-0.51), L"E136: Index '-1' is out of bounds"},
  };
  for (const auto& c : cases) {
    for (int mode : {0, 1}) {
      value result;
      EXPECT_EQ(ErrorText([&] { array.Index(result, c.index, mode); }), c.message) << "mode " << mode;
    }
  }
  CArray empty;
  value result;
  EXPECT_EQ(ErrorText([&] { empty.Index(result, value(0), 0); }), L"E136: Index '0' is out of bounds");
}

TEST(ArrayIndex, ModeOneGivesAReferenceThatWritesIntoTheArray) {
  CArray array(ValueList{10, 20, 30});
  value place;
  array.Index(place, value(1), 1);
  ASSERT_TRUE(place.IsReference());
  place.Assign(value(L"new"));
  EXPECT_EQ(array.AsTypeName(), L"{10, new, 30}");
}

TEST(ArrayIndex, OtherModesGiveACopy) {
  CArray array(ValueList{10, 20, 30});
  for (int mode : {0, 2}) {
    value copy;
    array.Index(copy, value(1), mode);
    EXPECT_FALSE(copy.IsReference());
    copy.Assign(value(99));
    EXPECT_EQ(array.AsTypeName(), L"{10, 20, 30}") << "mode " << mode;
  }
}

TEST(ArrayIndex, AReadCopiesTheElementsContentWithItsOwnHold) {
  CProbeObject probe;
  CArray array(ValueList{value(&probe), value(L"text")});
  {
    value read;
    array.Index(read, value(0), 0);
    EXPECT_EQ(read.ToObject(), &probe);
    EXPECT_EQ(probe.GetRefCount(), 2);  // the element's hold and the copy's
    array.Index(read, value(1), 0);     // overwriting the copy releases only its own hold
    EXPECT_EQ(read.ToString(), L"text");
    EXPECT_EQ(probe.GetRefCount(), 1);
  }
  // A const result refuses the copy, as every plain copy does.
  value constant(value::MakeReference(nullptr));
  EXPECT_EQ(ErrorText([&] { array.Index(constant, value(0), 0); }),
            L"E103: Value is const, cannot perform operator '='");
  EXPECT_EQ(probe.GetRefCount(), 1);
  // An element that is a reference leading nowhere reads as empty.
  array.Elements()[1] = value::MakeReference(nullptr);
  value dangling(5);
  array.Index(dangling, value(1), 0);
  EXPECT_EQ(dangling.GetType(), value::kEmpty);
  array.Elements().clear();
  EXPECT_EQ(probe.GetRefCount(), 0);
}

// --- Methods ----------------------------------------------------------------------------------------

TEST(ArrayMethods, CountOfEmptyArrayIsZero) {
  CArray array;
  const value result = Call(array, &CArray::count, {});
  EXPECT_EQ(result.GetType(), value::kInt);
  EXPECT_EQ(result.ToInt(), 0);
}

TEST(ArrayMethods, InsertAtPutsTheValueBeforeTheIndex) {
  CArray one(ValueList{7});
  EXPECT_EQ(Call(one, &CArray::insertAt, {0, L"x"}).ToInt(), 2);
  EXPECT_EQ(one.AsTypeName(), L"{x, 7}");

  CArray three(ValueList{1, 3, 4});
  EXPECT_EQ(Call(three, &CArray::insertAt, {0.6, 2}).ToInt(), 4);
  EXPECT_EQ(three.AsTypeName(), L"{1, 2, 3, 4}");
}

TEST(ArrayMethods, InsertAtAcceptsOnlyExistingIndexes) {
  CArray one(ValueList{7});
  EXPECT_EQ(ErrorText([&] { Call(one, &CArray::insertAt, {1, 8}); }), L"E136: Index '1' is out of bounds");
  EXPECT_EQ(ErrorText([&] { Call(one, &CArray::insertAt, {-1, 8}); }), L"E136: Index '-1' is out of bounds");
  EXPECT_EQ(one.AsTypeName(), L"{7}");
  CArray empty;
  EXPECT_EQ(ErrorText([&] { Call(empty, &CArray::insertAt, {0, 8}); }), L"E136: Index '0' is out of bounds");
  EXPECT_TRUE(empty.Elements().empty());
}

TEST(ArrayMethods, AnArgumentReferringIntoTheArrayIsCopiedBeforeTheArrayGrows) {
  CArray array(ValueList{1, 2});
  array.Elements().shrink_to_fit();  // full, so that growing moves the elements
  value second;
  array.Index(second, value(1), 1);  // a reference into the array, as a script argument may be
  Call(array, &CArray::append, {second});
  EXPECT_EQ(array.AsTypeName(), L"{1, 2, 2}");
  value first;
  array.Index(first, value(0), 1);
  Call(array, &CArray::insertAt, {1, first});
  EXPECT_EQ(array.AsTypeName(), L"{1, 1, 2, 2}");
}

TEST(ArrayMethods, RemoveAtReturnsTheNewCount) {
  CArray array(ValueList{1, 2, 3});
  EXPECT_EQ(Call(array, &CArray::removeAt, {1}).ToInt(), 2);
  EXPECT_EQ(array.AsTypeName(), L"{1, 3}");
  EXPECT_EQ(ErrorText([&] { Call(array, &CArray::removeAt, {2}); }), L"E136: Index '2' is out of bounds");
  EXPECT_EQ(array.AsTypeName(), L"{1, 3}");
  EXPECT_EQ(Call(array, &CArray::removeAt, {1.4}).ToInt(), 1);
  EXPECT_EQ(Call(array, &CArray::removeAt, {0}).ToInt(), 0);
  EXPECT_EQ(array.AsTypeName(), L"{ }");
}

TEST(ArrayMethods, AppendAndPrependReturnTheNewCount) {
  CArray array;
  EXPECT_EQ(Call(array, &CArray::append, {2}).ToInt(), 1);
  EXPECT_EQ(Call(array, &CArray::prepend, {1}).ToInt(), 2);
  EXPECT_EQ(Call(array, &CArray::append, {3}).ToInt(), 3);
  EXPECT_EQ(array.AsTypeName(), L"{1, 2, 3}");
}

TEST(ArrayMethods, AppendedValuesAreCopiesOfTheArgument) {
  value variable(5);
  CArray array;
  Call(array, &CArray::append, {value::MakeReference(&variable)});
  Call(array, &CArray::prepend, {value::MakeReference(&variable)});
  variable.SetInt(6);
  EXPECT_EQ(array.AsTypeName(), L"{5, 5}");
}

TEST(ArrayMethods, WrongArgumentCountsFailBeforeAnyChange) {
  const struct {
    ArrayMethod method;
    ValueList args;
    const wchar_t* message;
  } cases[] = {
      {&CArray::count, {1}, L"E105: count: no arguments expected"},
      {&CArray::copy, {1}, L"E105: copy: no arguments expected"},
      {&CArray::clear, {1, 2}, L"E105: clear: no arguments expected"},
      {&CArray::removeAt, {}, L"E106: removeAt: 1 argument expected"},
      {&CArray::removeAt, {0, 1}, L"E106: removeAt: 1 argument expected"},
      {&CArray::append, {}, L"E106: append: 1 argument expected"},
      {&CArray::append, {1, 2}, L"E106: append: 1 argument expected"},
      {&CArray::prepend, {1, 2}, L"E106: prepend: 1 argument expected"},
      {&CArray::insertAt, {0}, L"E107: insertAt: 2 arguments expected"},
      {&CArray::insertAt, {0, 1, 2}, L"E107: insertAt: 2 arguments expected"},
  };
  for (const auto& c : cases) {
    CArray array(OneTo(2));
    EXPECT_EQ(ErrorText([&] { Call(array, c.method, c.args); }), c.message);
    EXPECT_EQ(array.AsTypeName(), L"{1, 2}") << "after " << c.message;
  }
}

// --- Arrays of numbers ------------------------------------------------------------------------------
// An array filled by appending plain numbers keeps them as numbers until it is given anything
// else or asked for its elements as values; every reader sees the values appending them as values
// would have left.

// The type and the bits of a value's content: the two forms must agree on both.
std::pair<value::Type, std::uint64_t> TypeAndBits(const value& v) {
  if (v.GetType() == value::kInt) return {value::kInt, static_cast<std::uint32_t>(v.ToInt())};
  if (v.GetType() == value::kDouble) return {value::kDouble, std::bit_cast<std::uint64_t>(v.ToDouble())};
  return {v.GetType(), 0};
}

// Integers and doubles at their edges, which must come back with their type and bits.
ValueList EdgeNumbers() {
  using Limits = std::numeric_limits<double>;
  return {0, 1, -1, INT32_MAX, INT32_MIN, 0.0, -0.0, 0.5, 3.0, -1e308, Limits::denorm_min(), Limits::infinity(),
          -Limits::quiet_NaN()};
}

TEST(ArrayNumbers, ReadsGiveTheAppendedNumbersWithTheirTypesInEitherForm) {
  const ValueList numbers = EdgeNumbers();
  CArray array;
  for (const value& n : numbers) Call(array, &CArray::append, {n});
  ASSERT_TRUE(array.InNumberForm());
  ASSERT_EQ(Call(array, &CArray::count, {}).ToInt(), static_cast<std::int32_t>(numbers.size()));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    value read;
    array.Index(read, value(static_cast<std::int32_t>(i)), 0);
    EXPECT_EQ(TypeAndBits(read), TypeAndBits(numbers[i])) << i;
  }
  EXPECT_EQ(array.AsTypeName(), CArray(numbers).AsTypeName());
  EXPECT_TRUE(array.InNumberForm());  // reading and showing leave the form as it is
  const ValueList& values = array.Elements();
  EXPECT_FALSE(array.InNumberForm());
  ASSERT_EQ(values.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(TypeAndBits(values[i]), TypeAndBits(numbers[i])) << i;
    EXPECT_FALSE(values[i].IsConst());
  }
}

TEST(ArrayNumbers, AnythingButAPlainNumberTurnsTheArrayIntoValues) {
  CProbeObject probe(L"Box");
  CArray inner(OneTo(2));
  // A double whose high half is the one the integers are kept under: kept as a double all the same.
  const double nanLikeInteger = std::bit_cast<double>(std::uint64_t{0xFFF5'A17D'0000'0007});
  const struct {
    value element;
    const wchar_t* text;
  } cases[] = {
      {value(L"x"), L"{1, 2.5, 3, x}"},
      {value(&probe), L"{1, 2.5, 3, Box}"},
      {value(&inner), L"{1, 2.5, 3, {1, 2}}"},
      {value(), L"{1, 2.5, 3, ?}"},
      {value(nanLikeInteger), L"{1, 2.5, 3, -nan}"},
  };
  for (const auto& c : cases) {
    CArray array;
    for (const value& n : ValueList{1, 2.5, 3}) Call(array, &CArray::append, {n});
    Call(array, &CArray::append, {c.element});
    EXPECT_FALSE(array.InNumberForm()) << c.text;
    EXPECT_EQ(array.AsTypeName(), c.text);
    value last;
    array.Index(last, value(3), 0);
    EXPECT_EQ(TypeAndBits(last), TypeAndBits(c.element)) << c.text;
    // Numbers appended afterwards join the values.
    Call(array, &CArray::append, {4});
    EXPECT_EQ(TypeAndBits(array.Elements()[4]), TypeAndBits(value(4)));
    array.Elements().clear();  // the probe's holds go before it does
  }
}

TEST(ArrayNumbers, AReferenceToAnElementWritesIntoTheArray) {
  CArray array;
  for (const value& n : ValueList{10, 20, 30}) Call(array, &CArray::append, {n});
  value place;
  array.Index(place, value(1), 1);
  ASSERT_TRUE(place.IsReference());
  place.Assign(value(2.5));
  EXPECT_EQ(array.AsTypeName(), L"{10, 2.5, 30}");
  place.Assign(value(L"t"));
  EXPECT_EQ(array.AsTypeName(), L"{10, t, 30}");
  // Emptied, the array keeps its form: the reference still points into its list.
  Call(array, &CArray::clear, {});
  EXPECT_FALSE(array.InNumberForm());
  Call(array, &CArray::append, {5});
  EXPECT_EQ(array.AsTypeName(), L"{5}");
}

TEST(ArrayNumbers, MethodsThatMoveElementsGiveTheSameArrayAsOnValues) {
  const struct {
    ArrayMethod method;
    ValueList args;
    const wchar_t* text;
  } cases[] = {
      {&CArray::insertAt, {1, 7.5}, L"{1, 7.5, 2, 3}"},
      {&CArray::prepend, {0}, L"{0, 1, 2, 3}"},
      {&CArray::removeAt, {0}, L"{2, 3}"},
      {&CArray::clear, {}, L"{ }"},
  };
  for (const auto& c : cases) {
    CArray numbers;
    for (const value& n : OneTo(3)) Call(numbers, &CArray::append, {n});
    CArray values(OneTo(3));
    EXPECT_EQ(Call(numbers, c.method, c.args).ToString(), Call(values, c.method, c.args).ToString()) << c.text;
    EXPECT_EQ(numbers.AsTypeName(), c.text);
    EXPECT_EQ(values.AsTypeName(), c.text);
  }
}

// Large arrays of numbers grow in place past the size from which their room is mapped: every
// number survives each move.
TEST(ArrayNumbers, LargeArraysKeepEveryNumberAsTheyGrow) {
  CArray array;
  constexpr std::int32_t kCount = 300000;
  for (std::int32_t i = 0; i < kCount; ++i) Call(array, &CArray::append, {i % 2 ? value(i) : value(i * 0.5)});
  ASSERT_TRUE(array.InNumberForm());
  CArray copy(array);
  ASSERT_TRUE(copy.InNumberForm());
  for (std::int32_t i = 0; i < kCount; ++i) {
    const value expected = i % 2 ? value(i) : value(i * 0.5);
    value read;
    ASSERT_EQ(TypeAndBits(array.Index(read, value(i), 0)), TypeAndBits(expected)) << i;
    ASSERT_EQ(TypeAndBits(copy.Index(read, value(i), 0)), TypeAndBits(expected)) << i;
  }
  // The copy is a list of its own.
  Call(copy, &CArray::append, {L"x"});
  EXPECT_EQ(Call(array, &CArray::count, {}).ToInt(), kCount);
  EXPECT_TRUE(array.InNumberForm());
}

// --- copy -------------------------------------------------------------------------------------------

class ArrayCopyTest : public ::testing::Test {
protected:
  CProbeObject box_{L"Box"};  // outlives the root, which deletes what is still registered
  CStartedRoot started_;
  CRootContext& root_ = started_.root;
};

TEST_F(ArrayCopyTest, CopySharesElementObjectsButNotTheElementList) {
  CArray original(ValueList{1, value(&box_)});
  value result;
  original.copy(result, &root_, {});
  auto* duplicate = dynamic_cast<CArray*>(result.ToObject());
  ASSERT_NE(duplicate, nullptr);
  EXPECT_NE(duplicate, &original);
  EXPECT_EQ(duplicate->Elements()[1].ToObject(), &box_);
  EXPECT_EQ(box_.GetRefCount(), 2);
  EXPECT_EQ(duplicate->GetRefCount(), 1);  // only the result holds it

  Call(*duplicate, &CArray::append, {3});
  EXPECT_EQ(duplicate->AsTypeName(), L"{1, Box, 3}");
  EXPECT_EQ(original.AsTypeName(), L"{1, Box}");
}

TEST_F(ArrayCopyTest, CopyIsRegisteredAndCollectedOnceUnheld) {
  CArray original(ValueList{value(&box_)});
  value result;
  original.copy(result, &root_, {});
  const std::int32_t id = result.ToObject()->id;
  ASSERT_NE(id, 0);
  EXPECT_EQ(root_.FindObject(id), result.ToObject());

  root_.SetCollectFlag();
  root_.CollectGarbage();
  ASSERT_EQ(root_.FindObject(id), result.ToObject());  // still held by the result

  result.Reset();
  root_.SetCollectFlag();
  root_.CollectGarbage();
  EXPECT_EQ(root_.FindObject(id), nullptr);
  EXPECT_EQ(box_.GetRefCount(), 1);  // the collected copy let go of the box
}

// --- Inspect items ----------------------------------------------------------------------------------

// Inspects a named array value as the inspect pane does and returns what the call returned.
InspectItem InspectArray(CArray& array, FakeInspectTree& tree, int category = 0) {
  std::vector<CScriptObject*> expanding;
  return value(&array).Inspect(expanding, tree, /*parent=*/0, L"a", category, true);
}

TEST(ArrayInspect, EmptyArrayHasAnItemWithoutChildren) {
  CArray array;
  FakeInspectTree tree;
  EXPECT_EQ(InspectArray(array, tree), 0u);  // the parent, not the new item
  ASSERT_EQ(tree.items.size(), 1u);
  EXPECT_EQ(tree.At(1).text, L"a[0]");
  EXPECT_EQ(tree.At(1).image, 5);
  EXPECT_EQ(tree.At(1).parent, 0u);
}

TEST(ArrayInspect, ShowsThreeLeadingElementsAnEllipsisAndTheLast) {
  const struct {
    int n;
    std::vector<std::wstring> children;
  } cases[] = {
      {3, {L"a[0] = 1", L"a[1] = 2", L"a[2] = 3"}},
      {4, {L"a[0] = 1", L"a[1] = 2", L"a[2] = 3", L"a[3] = 4"}},
      {5, {L"a[0] = 1", L"a[1] = 2", L"a[2] = 3", L"...", L"a[4] = 5"}},
      {10, {L"a[0] = 1", L"a[1] = 2", L"a[2] = 3", L"...", L"a[9] = 10"}},
  };
  for (const auto& c : cases) {
    // In either form: values, and numbers kept as numbers, which the pane must leave as they are.
    CArray values(OneTo(c.n));
    CArray numbers;
    for (const value& n : OneTo(c.n)) Call(numbers, &CArray::append, {n});
    for (CArray* array : {&values, &numbers}) {
      FakeInspectTree tree;
      EXPECT_EQ(InspectArray(*array, tree), 0u);
      EXPECT_EQ(tree.At(1).text, L"a[" + std::to_wstring(c.n) + L"]");
      EXPECT_EQ(tree.ChildTexts(1), c.children) << c.n << " elements";
      for (const FakeInspectTree::Item& item : tree.items) {
        if (item.text == L"...") {
          EXPECT_EQ(item.image, 6);
        }
      }
    }
    EXPECT_TRUE(numbers.InNumberForm());
  }
}

TEST(ArrayInspect, OnlyCategoriesZeroAndSixShowTheArrayAndElementsUseCategoryZero) {
  CArray array(OneTo(2));
  for (int category : {1, 2, 5}) {
    FakeInspectTree tree;
    EXPECT_EQ(InspectArray(array, tree, category), 0u);
    EXPECT_TRUE(tree.items.empty()) << "category " << category;
  }
  FakeInspectTree tree;
  InspectArray(array, tree, 6);
  EXPECT_EQ(tree.ChildTexts(1), (std::vector<std::wstring>{L"a[0] = 1", L"a[1] = 2"}));
}

TEST(ArrayInspect, NestedArraysAreNamedByTheirPath) {
  CArray inner(ValueList{7});
  CArray outer(ValueList{1, value(&inner)});
  FakeInspectTree tree;
  InspectArray(outer, tree);
  EXPECT_EQ(tree.ChildTexts(1), (std::vector<std::wstring>{L"a[0] = 1", L"a[1][1]"}));
  EXPECT_EQ(tree.ChildTexts(3), (std::vector<std::wstring>{L"a[1][0] = 7"}));
}

// --- An array that holds itself ---------------------------------------------------------------------

class SelfContainingArrayTest : public ::testing::Test {
protected:
  void SetUp() override {
    Call(array_, &CArray::append, {1});
    Call(array_, &CArray::append, {value(&array_)});
  }

  CArray array_;
};

TEST_F(SelfContainingArrayTest, DisplayShowsTheRepeatedArrayAsEllipsis) {
  EXPECT_EQ(array_.AsTypeName(), L"{1, {...}}");
  EXPECT_EQ(array_.AsTypeName(), L"{1, {...}}");  // the first display left nothing behind

  CArray a;
  CArray b(ValueList{value(&a)});
  Call(a, &CArray::append, {value(&b)});
  EXPECT_EQ(a.AsTypeName(), L"{{{...}}}");
  EXPECT_EQ(b.AsTypeName(), L"{{{...}}}");
  a.Elements().clear();  // b goes first; a must not release it afterwards
}

TEST_F(SelfContainingArrayTest, InspectExpandsItOnce) {
  FakeInspectTree tree;
  InspectArray(array_, tree);
  EXPECT_EQ(tree.ChildTexts(1), (std::vector<std::wstring>{L"a[0] = 1"}));
}

TEST_F(SelfContainingArrayTest, ForwardedOperationsReachEachElementObjectOnce) {
  CWalkProbe probe;
  CArray other(ValueList{value(&array_), L"text", value(static_cast<CScriptObject*>(nullptr))});
  Call(array_, &CArray::prepend, {value(&probe)});
  Call(array_, &CArray::append, {value(&other)});  // a cycle through a second array

  CBindingList list;
  CBindingScope scope;
  RecordedFrame frame;
  std::ostringstream vrml;
  alignas(std::max_align_t) unsigned char storage[64] = {};
  // The array only passes the collection on; the probe never looks at it.
  auto& collection = *reinterpret_cast<CSimCollection*>(storage);

  for (int round = 1; round <= 2; ++round) {  // the second round shows the first left no marks
    array_.Reset();
    array_.CollectSimulationObjects(collection);
    array_.CollectBindings(list, scope);
    array_.RecordChanges(frame);
    ObjectIdSet written;  // each export has its own
    array_.WriteVrml(vrml, 4, written, 17);
    EXPECT_EQ(probe.resetCalls, round);
    EXPECT_EQ(probe.simulationCalls, round);
    EXPECT_EQ(probe.bindingCalls, round);
    EXPECT_EQ(probe.recordCalls, round);
    EXPECT_EQ(probe.vrmlCalls, round);
  }
  EXPECT_EQ(vrml.str(), "indent 4 scope 17;indent 4 scope 17;");
  // The elements stay through a reset.
  EXPECT_EQ(array_.Elements().size(), 4u);
  Call(array_, &CArray::clear, {});  // break the cycle before `other` goes
}

TEST_F(SelfContainingArrayTest, DestroyingItReleasesItsOwnHold) {
  auto* array = new CArray;
  Call(*array, &CArray::append, {value(array)});
  EXPECT_EQ(array->GetRefCount(), 1);
  delete array;  // must neither recurse nor report an unbalanced count
}

}  // namespace
