/*
 * Checks printf-style formatting of typed arguments into wide text, mostly through tables of
 * format, arguments and expected output that ExpectCases runs row by row. Arguments are consumed
 * from left to right, and the directive decides how each is read, with a conversion when the kinds
 * differ. Missing arguments and malformed directives give defined output instead of errors. The
 * last tests cover long output, the variadic form and a formatted label in an inspect tree.
 */
#include "script/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "script/variable_tree.h"
#include "tests/support/fake_variable_tree.h"

namespace {

struct FormatCase {
  const wchar_t* format;
  std::vector<FormatArg> args;
  const wchar_t* expected;
};

void ExpectCases(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    // A failing row does not stop the later ones, so the format is added to the message to tell
    // the rows apart.
    EXPECT_EQ(FormatText(c.format, std::span<const FormatArg>(c.args)), c.expected)
        << "format \"" << testing::PrintToString(std::wstring(c.format)) << "\"";
  }
}

TEST(FormatTextTest, NumbersPrintAsTheCLibraryPrintsThem) {
  ExpectCases({
      {L"%.3g", {1234.5}, L"1.23e+03"},
      {L"%.3g", {100.0}, L"100"},
      {L"%.3g", {-0.0}, L"-0"},
      {L"%.3g", {0.1}, L"0.1"},
      {L"%.3g", {1e-5}, L"1e-05"},
      {L"%.3g", {123456789.0}, L"1.23e+08"},
      {L"%f", {2.5}, L"2.500000"},
      {L"%+.2e", {12345.678}, L"+1.23e+04"},
      {L"%d|%i", {-7, 8}, L"-7|8"},
      {L"%ld", {std::numeric_limits<std::int32_t>::min()}, L"-2147483648"},
      {L"%x", {-1}, L"ffffffff"},
      {L"%u", {-1}, L"4294967295"},
      {L"%o", {8}, L"10"},
      {L"%08X", {0xBEEF}, L"0000BEEF"},
      {L"%#x", {255}, L"0xff"},
      {L"%-6d|", {42}, L"42    |"},
      {L"%c%c", {65, L'\x263A'}, L"A\x263A"},
      {L"100%% of %d", {3}, L"100% of 3"},
  });
}

TEST(FormatTextTest, IntegersAre32BitUnlessTheDirectiveAsksFor64) {
  // The low 32 bits of 2^40 + 5 are 5, which is what a 32-bit directive prints. The lengths l, z
  // and h stay at 32 bits, while ll, j and q print the full 1099511627781.
  const std::int64_t big = (std::int64_t{1} << 40) + 5;
  ExpectCases({
      {L"%d", {big}, L"5"},
      {L"%ld", {big}, L"5"},
      {L"%zd %hd", {big, big}, L"5 5"},
      {L"%lld", {big}, L"1099511627781"},
      {L"%jd", {big}, L"1099511627781"},
      {L"%qd", {big}, L"1099511627781"},
      {L"%llx", {-1}, L"ffffffffffffffff"},
  });
}

// Precision cuts a text before width pads it. Width alone never cuts, so "longer" stays whole in a
// field of 3.
TEST(FormatTextTest, TextsAreCutByPrecisionAndPaddedToWidth) {
  ExpectCases({
      {L"%5s|%-5s|", {L"ab", L"cd"}, L"   ab|cd   |"},
      {L"%.2s", {L"abcdef"}, L"ab"},
      {L"%ls and %S", {L"wide", std::wstring(L"also")}, L"wide and also"},
      {L"[%3s]", {L"longer"}, L"[longer]"},
  });
}

// The default still passes through width and precision: %4s gives four blanks and %.2f gives 0.00.
// A missing %c gives no character at all, not a null one.
TEST(FormatTextTest, MissingArgumentsReadAsEmptyOrZero) {
  ExpectCases({
      {L"[%s]", {}, L"[]"},
      {L"[%4s]", {}, L"[    ]"},
      {L"%d %x %g %.2f", {}, L"0 0 0 0.00"},
      {L"%s=%d", {L"n"}, L"n=0"},
      {L"[%c]", {}, L"[]"},
  });
}

TEST(FormatTextTest, ArgumentsOfAnotherKindAreConverted) {
  ExpectCases({
      {L"%s", {42}, L"42"},
      {L"%s", {std::int64_t{1} << 40}, L"1099511627776"},
      {L"%s", {2.5}, L"2.5"},
      {L"%4s|", {7}, L"   7|"},
      {L"%d", {L"abc"}, L"abc"},
      {L"%5.1f|", {L"ab"}, L"   ab|"},
      // Doubles reach integer conversions as floor(x + 0.5), saturated.
      {L"%d %d %d", {2.5, -2.5, 2.49}, L"3 -2 2"},
      {L"%d %d", {1e12, -1e12}, L"2147483647 -2147483648"},
      {L"%d", {std::numeric_limits<double>::quiet_NaN()}, L"0"},
      {L"%x", {-1.0}, L"ffffffff"},
      {L"%f %g", {3, -4}, L"3.000000 -4"},
  });
}

// A star takes its argument before the value it applies to. A negative width means left alignment
// in its absolute value, so -4 acts as "-4", and a negative precision counts as none.
TEST(FormatTextTest, StarTakesWidthAndPrecisionFromTheArguments) {
  ExpectCases({
      {L"%*d|", {5, 42}, L"   42|"},
      {L"%-*d|", {4, 7}, L"7   |"},
      {L"%*d|", {-4, 7}, L"7   |"},
      {L"%.*f", {2, 3.14159}, L"3.14"},
      {L"%.*s", {3, L"abcdef"}, L"abc"},
      {L"%.*s", {-1, L"abcdef"}, L"abcdef"},
      {L"%*.*s|", {6, 2, L"abcdef"}, L"    ab|"},
  });
}

// The argument that an unknown directive leaves goes to the next known one: in "%y %d" the 5 is
// printed by %d. %n counts as unknown, so nothing is ever written through an argument.
TEST(FormatTextTest, UnknownOrUnfinishedDirectivesAreCopiedWithoutTakingArguments) {
  ExpectCases({
      {L"%y %d", {5}, L"%y 5"},
      {L"%-5y|%s", {L"a"}, L"%-5y|a"},
      {L"%n%d", {9}, L"%n9"},
      {L"50%", {1}, L"50%"},
      {L"abc%5.2", {1}, L"abc%5.2"},
      {L"", {1}, L""},
  });
}

TEST(FormatTextTest, OutputLongerThanTheFirstBufferIsComplete) {
  const std::wstring text = FormatText(L"%.300f", {1e308});
  EXPECT_EQ(text.size(), 309u + 1u + 300u);
  // These are the exact digits of the double nearest to 1e308, which is not the power of ten
  // itself.
  EXPECT_EQ(text.substr(0, 20), L"10000000000000000109");
  EXPECT_EQ(text.substr(309), L"." + std::wstring(300, L'0'));
  // The padded number takes 2000 characters and the bar one more.
  EXPECT_EQ(FormatText(L"%2000d|", {1}).size(), 2001u);
}

TEST(FormatTextTest, VariadicFormTakesMixedArguments) {
  const std::wstring name = L"mass";
  EXPECT_EQ(FormatTextOf(L"%s = %ld (%.3g)", name, 5, 0.25), L"mass = 5 (0.25)");
  EXPECT_EQ(FormatTextOf(L"%d", true), L"1");
}

TEST(InsertFormattedItemTest, InsertsTheFormattedLabelUnderTheParent) {
  FakeInspectTree tree;
  const InspectItem parent = tree.InsertItem(L"root", 0, 0, 0, 0);
  const InspectItem item = InsertFormattedItem(kInspectImageValue, tree, parent, L"%s = %ld", {L"x", 3});
  // Stops the test here on failure, because the lookups below need an item that exists.
  ASSERT_NE(item, 0u);
  EXPECT_EQ(tree.At(item).parent, parent);
  EXPECT_EQ(tree.At(item).text, L"x = 3");
  EXPECT_EQ(tree.At(item).image, kInspectImageValue);
}

}  // namespace
