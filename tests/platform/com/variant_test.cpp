/*
 * Checks the variant type and the conversions beneath it: currency, decimal and date values to
 * doubles or ISO 8601 text, and whole variants to text or a double. Most tests run a table of
 * inputs through one function, with separate checks for input it must refuse by returning no
 * value. The variant tests also fix what copies share and that a reference follows its target.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(CurrencyToDouble, DividesByTenThousand) {
  struct Case {
    std::int64_t scaled;
    double expected;
  };
  // The last value is above 2^53 and has no exact double, so it covers rounding of the scaled
  // integer itself.
  const Case cases[] = {
      {12345678, 1234.5678}, {-12345678, -1234.5678}, {0, 0.0}, {1, 0.0001}, {10000, 1.0},
      {922337203685477580, 92233720368547.758},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CurrencyToDouble(c.scaled), c.expected) << c.scaled;
  // EXPECT_DOUBLE_EQ above accepts neighbouring doubles up to four steps away; this comparison
  // accepts none.
  EXPECT_EQ(CurrencyToDouble(12345678), 1234.5678);  // one rounding: exact nearest double
}

TEST(DecimalToDouble, AppliesScaleSignAndHighBits) {
  struct Case {
    Decimal d;
    double expected;
  };
  // The fields are the high 32 bits, the low 64 bits, the power of ten to divide by, and the sign.
  // A high part of 1 alone is 2^64, and all bits set give 2^96 - 1, the largest magnitude.
  const Case cases[] = {
      {{0, 12345, 2, false}, 123.45},
      {{0, 12345, 2, true}, -123.45},
      {{0, 12345, 0, false}, 12345.0},
      {{0, 5, 28, false}, 5e-28},
      {{1, 0, 0, false}, 18446744073709551616.0},
      {{0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0, false}, 79228162514264337593543950335.0},
      {{0, 0, 5, true}, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DecimalToDouble(c.d), c.expected) << c.d.low;
  EXPECT_EQ(DecimalToDouble({0, 12345, 2, false}), 123.45);
}

TEST(DateToIso8601, FormatsDaysSince18991230) {
  struct Case {
    double days;
    const wchar_t* expected;
  };
  // The whole part picks the day and the size of the fraction picks the time, so -1.25 is 06:00 on
  // the day before day 0, and -0.5 names the same moment as 0.5. Rounding to seconds comes before
  // the split into date and time, or 86399.6 seconds would give 24:00:00 instead of the next day.
  const Case cases[] = {
      {0.0, L"1899-12-30T00:00:00"},
      {36526.5, L"2000-01-01T12:00:00"},
      {1.0, L"1899-12-31T00:00:00"},
      {2.0, L"1900-01-01T00:00:00"},
      {60.0, L"1900-02-28T00:00:00"},  // 1900 is no leap year
      {61.0, L"1900-03-01T00:00:00"},
      {36585.0, L"2000-02-29T00:00:00"},
      {25569.0, L"1970-01-01T00:00:00"},
      {-1.25, L"1899-12-29T06:00:00"},  // the fraction is the time also before day 0
      {-0.5, L"1899-12-30T12:00:00"},
      {36526.0 + 1.0 / 3.0, L"2000-01-01T08:00:00"},
      {36526.0 + 1.4 / 86400.0, L"2000-01-01T00:00:01"},   // rounds down
      {36526.0 + 1.5 / 86400.0, L"2000-01-01T00:00:02"},   // half a second rounds up
      {36526.0 + 86399.6 / 86400.0, L"2000-01-02T00:00:00"},  // carries into the next day
      {-657434.0, L"0100-01-01T00:00:00"},
      {2958465.0 + 86399.0 / 86400.0, L"9999-12-31T23:59:59"},
  };
  for (const Case& c : cases) {
    const auto text = DateToIso8601(c.days);
    ASSERT_TRUE(text.has_value()) << c.days;
    EXPECT_EQ(*text, c.expected) << c.days;
  }
}

TEST(DateToIso8601, RefusesWhatTheEncodingDoesNotCover) {
  // One day before the first day covered, 0100-01-01; the next line is the day after 9999-12-31.
  EXPECT_FALSE(DateToIso8601(-657435.0));
  EXPECT_FALSE(DateToIso8601(2958466.0));
  EXPECT_FALSE(DateToIso8601(1e300));
  // NaN compares false with both limits, so a check that only looks for values outside them would
  // let it through.
  EXPECT_FALSE(DateToIso8601(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(DateToIso8601(std::numeric_limits<double>::infinity()));
}

TEST(CVariant, FactoriesSetTagsAndExtendIntegers) {
  EXPECT_EQ(CVariant().Type(), VT_EMPTY);
  EXPECT_EQ(CVariant::I1(-1).Integer(), -1);
  EXPECT_EQ(CVariant::UI1(255).Integer(), 255);
  // Unsigned values extend with zeros: the same 32 bits read as signed would give -1.
  EXPECT_EQ(CVariant::UI4(4294967295u).Integer(), 4294967295LL);
  EXPECT_EQ(CVariant::UI8(18446744073709551615ull).Type(), VT_UI8);
  EXPECT_EQ(CVariant::Bool(true).Integer(), VARIANT_TRUE);
  EXPECT_EQ(CVariant::Bool(false).Integer(), VARIANT_FALSE);
  const CVariant array = CVariant::Array(VT_I4, {CVariant::I4(1), CVariant::I4(2)}, 1);
  EXPECT_EQ(array.Type(), VT_ARRAY | VT_I4);
  EXPECT_TRUE(array.IsArray());
  EXPECT_EQ(array.BaseType(), VT_I4);
  EXPECT_EQ(array.LowerBound(), 1);
  EXPECT_EQ(array.Elements().size(), 2u);
}

TEST(CVariant, ByRefCarriesTheTargetsTagAndSeesItsChanges) {
  CVariant target = CVariant::I4(5);
  const CVariant ref = CVariant::ByRef(&target);
  EXPECT_EQ(ref.Type(), VT_BYREF | VT_I4);
  EXPECT_EQ(ref.RefTarget(), &target);
  // Assigning replaces the value in place, so the address held by the reference stays valid and
  // both the target's new value and its text show through it.
  target = CVariant::I4(7);
  EXPECT_EQ(ref.RefTarget()->Integer(), 7);
  EXPECT_EQ(ChangeTypeToText(ref), L"7");
}

class CNamedObject : public IAutomationObject {
public:
  std::wstring TypeName() const override { return L"Named"; }
};

TEST(CVariant, CopiesShareObjectsAndCopyArrays) {
  auto object = std::make_shared<CNamedObject>();
  const CVariant original = CVariant::Array(VT_VARIANT, {CVariant::Dispatch(object), CVariant::Bstr(L"x")});
  CVariant copy = original;
  EXPECT_EQ(copy.Elements()[0].Object(), object);
  // The three owners are the local pointer, the original's element and the copy's element.
  // Clearing the copy releases just its own share and leaves the original's array whole.
  EXPECT_EQ(object.use_count(), 3);
  copy = CVariant();
  EXPECT_EQ(original.Elements()[1].Text(), L"x");
  EXPECT_EQ(object.use_count(), 2);
}

TEST(ChangeTypeToText, GivesTheTextOfEachTag) {
  struct Case {
    CVariant v;
    const wchar_t* expected;
  };
  // A float must be written with the precision of a float: 0.1f widened to double would read
  // 0.10000000149011612.
  const Case cases[] = {
      {CVariant(), L""},
      {CVariant::Bstr(L"abc"), L"abc"},
      {CVariant::I8(-9000000000LL), L"-9000000000"},
      {CVariant::UI8(18446744073709551615ull), L"18446744073709551615"},
      {CVariant::UI4(4294967295u), L"4294967295"},
      {CVariant::Bool(true), L"-1"},
      {CVariant::R8(1.5), L"1.5"},
      {CVariant::R8(0.1), L"0.1"},
      {CVariant::R4(0.1f), L"0.1"},
      {CVariant::Cy(12345678), L"1234.5678"},
      {CVariant::Dec({0, 12345, 2, true}), L"-123.45"},
      {CVariant::Date(36526.5), L"2000-01-01T12:00:00"},
  };
  for (const Case& c : cases) {
    const auto text = ChangeTypeToText(c.v);
    ASSERT_TRUE(text.has_value()) << c.v.Type();
    EXPECT_EQ(*text, c.expected) << c.v.Type();
  }
}

TEST(ChangeTypeToText, RefusesWhatHasNoText) {
  EXPECT_FALSE(ChangeTypeToText(CVariant::Null()));
  EXPECT_FALSE(ChangeTypeToText(CVariant::Error(5)));
  EXPECT_FALSE(ChangeTypeToText(CVariant::Dispatch(std::make_shared<CNamedObject>())));
  EXPECT_FALSE(ChangeTypeToText(CVariant::Array(VT_I4, {CVariant::I4(1)})));
  // The tag has a text form, but this day lies beyond the year 9999, so the refusal of the date
  // conversion must come through.
  EXPECT_FALSE(ChangeTypeToText(CVariant::Date(1e9)));
}

TEST(ChangeTypeToDouble, ConvertsNumbersOnly) {
  EXPECT_EQ(ChangeTypeToDouble(CVariant::Cy(-5)), -0.0005);
  // Read as signed, these bits would give -1. The expected literal itself rounds to 2^64, the
  // nearest double.
  EXPECT_EQ(ChangeTypeToDouble(CVariant::UI8(18446744073709551615ull)), 18446744073709551615.0);
  EXPECT_EQ(ChangeTypeToDouble(CVariant::Bool(true)), -1.0);
  EXPECT_EQ(ChangeTypeToDouble(CVariant()), 0.0);
  EXPECT_EQ(ChangeTypeToDouble(CVariant::Date(2.25)), 2.25);
  // Text is refused even when it reads as a number, so a caller that accepts numeric text has to
  // parse it separately.
  EXPECT_FALSE(ChangeTypeToDouble(CVariant::Bstr(L"1")));
  EXPECT_FALSE(ChangeTypeToDouble(CVariant::Null()));
}

}  // namespace
}  // namespace platform
