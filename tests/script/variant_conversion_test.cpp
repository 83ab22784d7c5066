/*
 * Checks the conversion between script values and platform variants in both directions, ToVariant
 * on the way out and FromVariant on the way in. Most tests run with a started root, with which
 * script arrays are registered; the last test has no root and gets an empty value where an array
 * would otherwise come in. Script arrays are built with MakeArray and read back with ElementsOf,
 * while raised errors are compared as text through ErrorText. The conversion recurses into arrays,
 * so input that contains itself has to end in a stack overflow error.
 */
#include "script/variant_conversion.h"

#include <gtest/gtest.h>

#include <utility>

#include "script/array.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

using platform::CVariant;

class VariantConversionTest : public ::testing::Test {
protected:
  // A registered array of the elements, held by the returned value.
  static value MakeArray(const ValueList& elements) {
    // The lock is held until return, so the array is created and filled under one hold. In a
    // nested call the inner MakeArray is evaluated as an argument first and has already released
    // the lock when the outer one takes it.
    CMutexLock lock(g_sceneMutex);
    value result(NewArrayObject());
    *result.ToObject()->GetArrayValues() = elements;
    return result;
  }
  // The elements of the array that v holds; fails the test when it holds none.
  static const ValueList& ElementsOf(const value& v) {
    // The function returns a reference, so the failure path needs a list that outlives the call.
    // On success the reference points into the array itself and is good only while that array
    // lives.
    static const ValueList none;
    EXPECT_EQ(v.GetType(), value::kObject);
    CScriptObject* object = v.ToObject();
    const ValueList* elements = object ? object->GetArrayValues() : nullptr;
    // An EXPECT is used because GoogleTest's ASSERT macros return without a value, which does not
    // compile in a function that returns a list.
    EXPECT_NE(elements, nullptr);
    return elements ? *elements : none;
  }

  // GoogleTest builds a new fixture object for each test, so each one starts with its own root.
  CStartedRoot started_;
};

TEST_F(VariantConversionTest, ScalarsGoOutWithTheirTags) {
  const CVariant i = ToVariant(value(42));
  EXPECT_EQ(i.Type(), platform::VT_I4);
  EXPECT_EQ(i.Integer(), 42);
  const CVariant d = ToVariant(value(2.5));
  EXPECT_EQ(d.Type(), platform::VT_R8);
  EXPECT_EQ(d.Real(), 2.5);
  const CVariant s = ToVariant(value(L"abc"));
  EXPECT_EQ(s.Type(), platform::VT_BSTR);
  EXPECT_EQ(s.Text(), L"abc");
}

TEST_F(VariantConversionTest, NonArraysGoOutAsTheirText) {
  CProbeObject probe(L"Sphere");
  // A value without an object still has a text: an empty value gives "?", a null object pointer
  // gives "NULL", and an object gives its own text.
  const std::pair<value, const wchar_t*> cases[] = {
      {value(), L"?"},
      {value(static_cast<CScriptObject*>(nullptr)), L"NULL"},
      {value(&probe), L"Sphere"},
  };
  for (const auto& [v, text] : cases) {
    const CVariant out = ToVariant(v);
    EXPECT_EQ(out.Type(), platform::VT_BSTR) << text;
    EXPECT_EQ(out.Text(), text);
  }
}

TEST_F(VariantConversionTest, MemberReferenceGoesOutAsItsDisplayText) {
  CProbeObject probe(L"Sphere");
  CCountingCallable method;
  const value member(CMemberRef(&method, &probe));
  const CVariant out = ToVariant(member);
  EXPECT_EQ(out.Type(), platform::VT_BSTR);
  EXPECT_EQ(out.Text(), member.ToString());
}

TEST_F(VariantConversionTest, ReferencesGoOutAsTheirTarget) {
  value target(7);
  // The reference is followed before the tag is chosen, so the 7 goes out as an integer and not as
  // text.
  const CVariant out = ToVariant(value::MakeReference(&target));
  EXPECT_EQ(out.Type(), platform::VT_I4);
  EXPECT_EQ(out.Integer(), 7);
}

TEST_F(VariantConversionTest, NestedArraysGoOutAsArraysOfVariants) {
  const value array = MakeArray({value(1), MakeArray({value(2), value(3)})});
  const CVariant out = ToVariant(array);
  // The tag combines the array flag with the element type. The nested array is itself one variant
  // element of the outer one, so both levels carry the same tag.
  EXPECT_EQ(out.Type(), platform::VT_ARRAY | platform::VT_VARIANT);
  EXPECT_EQ(out.LowerBound(), 0);
  // The size is asserted because the lines below index into the list.
  ASSERT_EQ(out.Elements().size(), 2u);
  EXPECT_EQ(out.Elements()[0].Type(), platform::VT_I4);
  EXPECT_EQ(out.Elements()[0].Integer(), 1);
  const CVariant& inner = out.Elements()[1];
  EXPECT_EQ(inner.Type(), platform::VT_ARRAY | platform::VT_VARIANT);
  ASSERT_EQ(inner.Elements().size(), 2u);
  EXPECT_EQ(inner.Elements()[0].Integer(), 2);
  EXPECT_EQ(inner.Elements()[1].Integer(), 3);
}

TEST_F(VariantConversionTest, EmptyArrayGoesOutAsEmptyArrayAndComesBackEmpty) {
  const CVariant out = ToVariant(MakeArray({}));
  EXPECT_EQ(out.Type(), platform::VT_ARRAY | platform::VT_VARIANT);
  EXPECT_TRUE(out.Elements().empty());
  // The way back is not symmetric: a variant array without elements becomes an empty value, not an
  // array of size zero.
  EXPECT_EQ(FromVariant(out).GetType(), value::kEmpty);
}

TEST_F(VariantConversionTest, SelfContainingArrayRaisesStackOverflow) {
  value array = MakeArray({value(1)});
  // The array's second element is now the array itself, so following the elements would never
  // reach an end.
  array.ToObject()->GetArrayValues()->push_back(array);
  EXPECT_EQ(ErrorText([&] { ToVariant(array); }), L"E125: Stack overflow");
  array.ToObject()->GetArrayValues()->clear();  // breaks the cycle for the collector
}

TEST_F(VariantConversionTest, NestingUpToTheBoundGoesOut) {
  value array = MakeArray({value(0)});
  // The array from the line above counts as the first level and the loop adds kMaxVariantNesting -
  // 1 more. With a bound of 3 it would run for i = 1 and 2 and give three arrays in all, the
  // deepest nesting still accepted.
  for (int i = 1; i < kMaxVariantNesting; ++i) array = MakeArray({array});  // that many arrays
  const CVariant out = ToVariant(array);
  const CVariant* level = &out;
  // Takes one step fewer than there are arrays, which lands on the innermost one, whose only
  // element is the 0.
  for (int i = 1; i < kMaxVariantNesting; ++i) level = &level->Elements()[0];
  EXPECT_EQ(level->Elements()[0].Integer(), 0);
  // One more array around the same value passes the bound and raises the error.
  EXPECT_EQ(ErrorText([&] { ToVariant(MakeArray({array})); }), L"E125: Stack overflow");
}

TEST_F(VariantConversionTest, ScalarsComeInAsIntegersOrDoubles) {
  struct Case {
    CVariant in;
    value::Type type;
    double expected;
  };
  // Unsigned 32-bit input keeps its bits and is read as signed: 4294967295 becomes -1 and
  // 2147483648 becomes -2147483648. Currency counts ten-thousandths, so 12345678 is 1234.5678. The
  // decimal 12345 with scale 2 and a negative sign is -123.45.
  const Case cases[] = {
      {CVariant::Bool(true), value::kInt, 1},
      {CVariant::Bool(false), value::kInt, 0},
      {CVariant::I1(-1), value::kInt, -1},
      {CVariant::UI1(255), value::kInt, 255},
      {CVariant::I2(-32768), value::kInt, -32768},
      {CVariant::UI2(65535), value::kInt, 65535},
      {CVariant::I4(-7), value::kInt, -7},
      {CVariant::Int(2147483647), value::kInt, 2147483647},
      {CVariant::UI4(4294967295u), value::kInt, -1},
      {CVariant::UInt(2147483648u), value::kInt, -2147483648.0},
      {CVariant::HResult(static_cast<std::int32_t>(0x80004005u)), value::kInt, -2147467259.0},
      {CVariant::R4(0.5f), value::kDouble, 0.5},
      {CVariant::R8(-1.25), value::kDouble, -1.25},
      {CVariant::Cy(12345678), value::kDouble, 1234.5678},
      {CVariant::Dec({0, 12345, 2, true}), value::kDouble, -123.45},
  };
  for (const Case& c : cases) {
    const value v = FromVariant(c.in);
    EXPECT_EQ(v.GetType(), c.type) << c.in.Type();
    // Comparing as doubles loses nothing for the integer rows, since a double holds each 32-bit
    // integer exactly.
    EXPECT_EQ(v.ToDouble(), c.expected) << c.in.Type();
  }
}

// An automation object for the object tags; script objects for them come with the object layer.
class CNamedObject : public platform::IAutomationObject {
public:
  std::wstring TypeName() const override { return L"Named"; }
};

TEST_F(VariantConversionTest, NothingAndObjectsComeInAsEmpty) {
  // Null and real object pointers give the same result here, so a caller cannot tell them apart
  // after the conversion.
  const CVariant cases[] = {
      CVariant(),
      CVariant::Null(),
      CVariant::Dispatch(nullptr),
      CVariant::Unknown(nullptr),
      CVariant::Dispatch(std::make_shared<CNamedObject>()),
      CVariant::Unknown(std::make_shared<CNamedObject>()),
  };
  for (const CVariant& c : cases) EXPECT_EQ(FromVariant(c).GetType(), value::kEmpty) << c.Type();
}

TEST_F(VariantConversionTest, OtherTagsComeInAsTheirText) {
  // An automation date counts days from 30 December 1899, so 36526.5 is noon on 1 January 2000;
  // 1e12 days is beyond any date that can be written and gives the empty text. The 64-bit rows do
  // not fit a 32-bit integer and keep all their digits as text.
  const std::pair<CVariant, const wchar_t*> cases[] = {
      {CVariant::Bstr(L"text"), L"text"},
      {CVariant::Bstr(L""), L""},
      {CVariant::Date(36526.5), L"2000-01-01T12:00:00"},
      {CVariant::I8(-9000000000LL), L"-9000000000"},
      {CVariant::UI8(18446744073709551615ull), L"18446744073709551615"},
      {CVariant::Error(5), L""},       // no text: the empty text, without error
      {CVariant::Date(1e12), L""},
  };
  for (const auto& [in, text] : cases) {
    const value v = FromVariant(in);
    EXPECT_EQ(v.GetType(), value::kString) << text;
    EXPECT_EQ(v.ToString(), text);
  }
}

TEST_F(VariantConversionTest, ByRefIsReadThroughItsPointer) {
  CVariant target = CVariant::UI1(200);
  EXPECT_EQ(FromVariant(CVariant::ByRef(&target)).ToInt(), 200);
  CVariant array = CVariant::Array(platform::VT_VARIANT, {CVariant::I4(4), CVariant::Bstr(L"b")});
  const value v = FromVariant(CVariant::ByRef(&array));
  ASSERT_EQ(ElementsOf(v).size(), 2u);
  EXPECT_EQ(ElementsOf(v)[0].ToInt(), 4);
  EXPECT_EQ(ElementsOf(v)[1].ToString(), L"b");
}

TEST_F(VariantConversionTest, ArrayWithLowerBoundOneStartsAtElementZero) {
  // The last argument is the lower bound. It shifts only the variant's own indexes, so the 10 at
  // index 1 becomes script element 0.
  const CVariant in = CVariant::Array(platform::VT_VARIANT, {CVariant::I4(10), CVariant::I4(20), CVariant::I4(30)}, 1);
  const value v = FromVariant(in);
  const ValueList& elements = ElementsOf(v);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].ToInt(), 10);
  EXPECT_EQ(elements[2].ToInt(), 30);
}

TEST_F(VariantConversionTest, TypedArraysComeInElementWise) {
  // The currency elements are scaled one by one: 15000 / 10000 is 1.5 and -1 / 10000 is -0.0001.
  const value doubles = FromVariant(CVariant::Array(platform::VT_CY, {CVariant::Cy(15000), CVariant::Cy(-1)}));
  ASSERT_EQ(ElementsOf(doubles).size(), 2u);
  EXPECT_EQ(ElementsOf(doubles)[0].ToDouble(), 1.5);
  EXPECT_EQ(ElementsOf(doubles)[1].ToDouble(), -0.0001);
  const value texts = FromVariant(CVariant::Array(platform::VT_BSTR, {CVariant::Bstr(L"a")}));
  ASSERT_EQ(ElementsOf(texts).size(), 1u);
  EXPECT_EQ(ElementsOf(texts)[0].ToString(), L"a");
}

TEST_F(VariantConversionTest, ComingInArraysAreRegisteredWithTheRoot) {
  // Only the growth is checked, so objects that the root already holds do not matter. The inner
  // and the outer array are registered separately, which makes two.
  const std::size_t before = started_.root.GetRegisteredCount();
  const value v = FromVariant(CVariant::Array(
      platform::VT_VARIANT, {CVariant::Array(platform::VT_VARIANT, {CVariant::I4(1)}), CVariant::I4(2)}));
  EXPECT_EQ(started_.root.GetRegisteredCount(), before + 2);
  started_.root.CollectGarbage();  // the value holds the outer array, the outer the inner
  EXPECT_EQ(started_.root.GetRegisteredCount(), before + 2);
  EXPECT_EQ(ElementsOf(ElementsOf(v)[0])[0].ToInt(), 1);
}

TEST_F(VariantConversionTest, ByRefCycleRaisesStackOverflow) {
  CVariant outer = CVariant::Array(platform::VT_VARIANT, {});
  CVariant ref = CVariant::ByRef(&outer);
  // ref keeps the address of outer, so storing ref in outer's new contents closes the loop: the
  // array leads to ref and ref leads back to the array.
  outer = CVariant::Array(platform::VT_VARIANT, {ref});
  EXPECT_EQ(ErrorText([&] { FromVariant(outer); }), L"E125: Stack overflow");
}

// Values that survive the way out and back unchanged (arrays compared element by element).
TEST_F(VariantConversionTest, RoundTrips) {
  // The smallest integer is written as a subtraction because 2147483648 does not fit an int
  // literal.
  const value cases[] = {
      value(0), value(-2147483647 - 1), value(2147483647), value(0.1), value(-1e300),
      value(L""), value(L"\u00e9t\u00e9"),
      MakeArray({value(1), MakeArray({value(2.5), value(L"x")})}),
  };
  for (const value& original : cases) {
    const value back = FromVariant(ToVariant(original));
    ASSERT_EQ(back.GetType(), original.GetType()) << original.ToString();
    if (original.GetType() != value::kObject) {
      EXPECT_EQ(back.ToString(), original.ToString());
      EXPECT_EQ(back.ToDouble(), original.ToDouble());
      continue;
    }
    // Only one case is an array, so its expected elements are written out here.
    const ValueList& elements = ElementsOf(back);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].ToInt(), 1);
    const ValueList& inner = ElementsOf(elements[1]);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].ToDouble(), 2.5);
    EXPECT_EQ(inner[1].ToString(), L"x");
  }
}

// Uses TEST without the fixture, so no root is started and the incoming array has nothing to
// register with. The result is an empty value, and no error is raised.
TEST(VariantConversionWithoutRoot, ArraysComeInEmpty) {
  EXPECT_EQ(FromVariant(CVariant::Array(platform::VT_VARIANT, {CVariant::I4(1)})).GetType(), value::kEmpty);
}

}  // namespace
