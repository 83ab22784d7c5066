/*
 * Checks the operators of script values on numbers, texts, arrays, references and object
 * properties. Most tests are tables: a row names its operands, a pointer to the operator and the
 * expected text, and a runner applies the operator and compares the description of the result or,
 * if it failed, the text of the error. Describe puts the type before the display text of numbers
 * and texts, so that int 3 and dbl 3 differ. Arrays are registered with the root, so the fixture
 * starts one before a test body builds its rows.
 */
#include "script/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "tests/script/probe_object.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"

namespace {

using BinaryOp = value& (*)(const value&, const value&, value&);
using UnaryOp = value& (*)(const value&, value&);
using CompoundOp = value& (*)(value&, const value&);

// "++" and "--" in the shape of the other compound assignments (the right operand is unused).
value& Increment(value& target, const value&) { return value::AddInt(target, 1); }
// Adds -1 through the same function, so its errors name "+=" and not a minus operator.
value& Decrement(value& target, const value&) { return value::AddInt(target, -1); }

// The type and display text of a value, e.g. "int 3", "dbl 3.5", "txt a5", "empty", "{11, 22}";
// marks what an operator result must never be.
std::wstring Describe(const value& v) {
  // A wrong flag thus fails the ordinary comparison of a row, for example as "const int 3" instead
  // of "int 3".
  std::wstring prefix = v.IsConst() ? L"const " : L"";
  if (v.IsReference()) prefix += L"ref ";
  switch (v.GetResolvedType()) {
    case value::kInt: return prefix + L"int " + v.ToString();
    case value::kDouble: return prefix + L"dbl " + v.ToString();
    case value::kString: return prefix + L"txt " + v.ToString();
    case value::kEmpty: return prefix + L"empty";
    // Arrays and other objects get no type word. Elements appear by their display text alone, so
    // {3} does not tell an int 3 from a double 3.
    default: return prefix + v.ToString();
  }
}

// The description of what the call leaves in place, or the text of the error it raises.
template <class F>
std::wstring Outcome(const value& place, F&& call) {
  // The call has to run before place is described. place is taken by reference for this reason: it
  // shows what the call left, not what was there when Outcome was entered.
  const std::wstring error = ErrorText(call);
  return error == L"<no error>" ? Describe(place) : error;
}

std::wstring BinaryOutcome(BinaryOp op, const value& left, const value& right) {
  // A fresh empty value for each row, so a result cannot be left over from the row before.
  value result;
  return Outcome(result, [&] { op(left, right, result); });
}

// A new registered array holding the elements, as the script's brace lists make them.
value Array(ValueList elements) {
  // Held from the creation until the function returns, so the new array already has a holder when
  // the mutex is free again.
  const CMutexLock lock(g_sceneMutex);
  value array(NewArrayObject());
  *array.ToObject()->GetArrayValues() = std::move(elements);
  return array;
}

// The reference leads into the array object, so a change through it is seen by every value that
// holds the same array. The value must hold an array, since GetArrayValues returns null for an
// object without elements.
ValueList& ElementsOf(const value& array) { return *array.ToObject()->GetArrayValues(); }

struct BinaryRow {
  value left;
  BinaryOp op;
  value right;
  const wchar_t* expected;
};

void ExpectRows(const BinaryRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const BinaryRow& row = rows[i];
    // A mismatch does not end the table. The row number in the message counts from 0.
    EXPECT_EQ(BinaryOutcome(row.op, row.left, row.right), row.expected)
        << "row " << i << ": " << Describe(row.left) << " with " << Describe(row.right);
  }
}

template <std::size_t N>
void ExpectRows(const BinaryRow (&rows)[N]) {
  // The count comes from the array's type, so rows can be added to a table without updating a
  // number.
  ExpectRows(rows, N);
}

// Arrays made by operators are registered with the root, so every test starts one.
class ValueOperatorsTest : public ::testing::Test {
protected:
  // Must stay above started_, because members are destroyed in reverse order.
  CProbeObject probe_;  // outlives the root
  CStartedRoot started_;
};

// --- Arithmetic ------------------------------------------------------------------------------------

TEST_F(ValueOperatorsTest, NumberArithmeticFollowsTheOperandTypes) {
  // Two ints give an int: division cuts towards zero, so -7 / 2 is -3, and a remainder takes the
  // sign of the left operand. One double makes the result a double, except for "%", which first
  // rounds both operands to int. So 2.4 acts as 2, and 0.3 acts as 0 and is refused as a divisor.
  // Division refuses a zero divisor of either type, -0.0 included, instead of giving infinity.
  const BinaryRow rows[] = {
      {7, &value::Divide, 2, L"int 3"},
      {-7, &value::Divide, 2, L"int -3"},
      {-7, &value::Modulo, 2, L"int -1"},
      {7, &value::Modulo, -2, L"int 1"},
      {7.0, &value::Divide, 2, L"dbl 3.5"},
      {7, &value::Divide, 2.0, L"dbl 3.5"},
      {2, &value::Multiply, 1.5, L"dbl 3"},
      {1.5, &value::Subtract, 2, L"dbl -0.5"},
      {1, &value::Divide, 0.3, L"dbl 3.33"},  // a quotient's divisor is not rounded
      {7.5, &value::Modulo, 2, L"int 0"},     // 7.5 rounds to 8
      {7, &value::Modulo, 2.4, L"int 1"},
      {7.5, &value::Modulo, 2.5, L"int 2"},  // 8 % 3
      {7, &value::Modulo, 0.3, L"E101: Divide by zero on operator '%'"},
      {7, &value::Modulo, 0, L"E101: Divide by zero on operator '%'"},
      {7, &value::Divide, 0, L"E101: Divide by zero on operator '/'"},
      {7.0, &value::Divide, 0, L"E101: Divide by zero on operator '/'"},
      {7, &value::Divide, -0.0, L"E101: Divide by zero on operator '/'"},
      {1e10, &value::Modulo, 7, L"int 1"},  // saturates to 2147483647 first
  };
  ExpectRows(rows);
}

TEST_F(ValueOperatorsTest, IntegerArithmeticWrapsInsteadOfOverflowing) {
  // Results keep the low 32 bits: 65536 * 65537 is 4295032832, and taking away 2^32 leaves 65536.
  // INT32_MIN / -1 has no int result and is undefined as a plain C++ division, so the divisor -1
  // needs care in both "/" and "%", also when it arrives as a double.
  const BinaryRow rows[] = {
      {2147483647, &value::Add, 1, L"int -2147483648"},
      {INT32_MIN, &value::Subtract, 1, L"int 2147483647"},
      {65536, &value::Multiply, 65537, L"int 65536"},
      {INT32_MIN, &value::Divide, -1, L"int -2147483648"},
      {INT32_MIN, &value::Modulo, -1, L"int 0"},
      {INT32_MIN, &value::Modulo, -1.0, L"int 0"},
  };
  ExpectRows(rows);
}

TEST_F(ValueOperatorsTest, TextJoinsOnlyNumbersAndTextsOnItsRight) {
  // The left operand decides. A text on the left takes a number or a text on its right, but a
  // number on the left does not take a text. No text is read as a number, so "2" * 2 fails. Empty
  // values are refused on both sides.
  const BinaryRow rows[] = {
      {L"a", &value::Add, 5, L"txt a5"},
      {L"a", &value::Add, 2.5, L"txt a2.5"},
      {L"a", &value::Add, L"b", L"txt ab"},
      {5, &value::Add, L"a", L"E102: This is not a valid type for operator '+'"},
      {L"a", &value::Add, value(), L"E102: This is not a valid type for operator '+'"},
      {L"a", &value::Subtract, 1, L"E102: This is not a valid type for operator '-'"},
      {L"2", &value::Multiply, 2, L"E102: This is not a valid type for operator '*'"},
      {value(), &value::Add, 1, L"E102: This is not a valid type for operator '+'"},
      {value(&probe_), &value::Add, 1, L"E102: This is not a valid type for operator '+'"},
      {1, &value::Modulo, value(static_cast<CScriptObject*>(nullptr)),
       L"E102: This is not a valid type for operator '%'"},
  };
  ExpectRows(rows);
}

TEST_F(ValueOperatorsTest, MemberReferenceOperandIsNeverReadThroughItsProperty) {
  probe_.mass = 2.0;
  // If the operator read the property, 2.0 + 1 would give dbl 3 instead of the error. The compound
  // assignments differ here: they do read and write through such a reference, as
  // PropertyCompoundTest shows.
  const value mass(CMemberRef::Property(&probe_, &CScriptObject::GetMass, &CScriptObject::SetMass));
  EXPECT_EQ(BinaryOutcome(&value::Add, mass, value(1)), L"E102: This is not a valid type for operator '+'");
  EXPECT_EQ(BinaryOutcome(&value::Less, value(1), mass), L"E102: This is not a valid type for operator '<'");
}

TEST_F(ValueOperatorsTest, ArraysCombineElementByElement) {
  // Two arrays combine only under "+" and "-", and their sizes must match. A scalar is applied to
  // each element, and for "/" and "%" the array must be on the left. The element operations follow
  // the scalar rules, so 9.6 % 4 is 10 % 4 = 2. Nested arrays recurse: in {1, 2} + {1, {2}} the
  // second pair is 2 + {2}, which gives {4}.
  const BinaryRow rows[] = {
      {Array({1, 2}), &value::Add, Array({10, 20}), L"{11, 22}"},
      {Array({1, 2}), &value::Add, Array({1}), L"E104: Size of arrays is unequal. Cannot apply operator"},
      {Array({1}), &value::Subtract, Array({1, 2}), L"E104: Size of arrays is unequal. Cannot apply operator"},
      {Array({1, 2}), &value::Multiply, Array({1, 2}), L"E102: This is not a valid type for operator '*'"},
      {Array({4, 6}), &value::Divide, Array({2, 3}), L"E102: This is not a valid type for operator '/'"},
      {10, &value::Subtract, Array({1, 2}), L"{9, 8}"},
      {Array({1, 2}), &value::Subtract, 10, L"{-9, -8}"},
      {3, &value::Multiply, Array({1, 2.5}), L"{3, 7.5}"},
      {Array({7, 9.6}), &value::Modulo, 4, L"{3, 2}"},
      {10, &value::Divide, Array({1, 2}), L"E102: This is not a valid type for operator '/'"},
      {10, &value::Modulo, Array({1, 2}), L"E102: This is not a valid type for operator '%'"},
      {Array({1, 2}), &value::Divide, 0, L"E101: Divide by zero on operator '/'"},
      {L"a", &value::Add, Array({1, 2}), L"{a1, a2}"},
      {Array({Array({1, 2}), 3}), &value::Add, 1, L"{{2, 3}, 4}"},
      {Array({1, 2}), &value::Add, Array({1, Array({2})}), L"{2, {4}}"},
      {Array({1, L"x"}), &value::Multiply, 2, L"E102: This is not a valid type for operator '*'"},
      {Array({}), &value::Add, Array({}), L"{ }"},
      {Array({}), &value::Divide, 0, L"{ }"},
      {value(), &value::Add, Array({}), L"{ }"},
      {Array({}), &value::Multiply, Array({}), L"E102: This is not a valid type for operator '*'"},
  };
  // The empty arrays in the table show what is checked before the elements. Dividing one by 0 or
  // adding one to an empty value gives { }, because no element is there to fail, but two arrays
  // under "*" are refused even when both are empty.
  ExpectRows(rows);
}

TEST_F(ValueOperatorsTest, ArrayResultIsANewRegisteredArrayHeldOnlyByTheResult) {
  const value left = Array({1, 2});
  value result;
  value::Subtract(left, value(1), result);
  CScriptObject* array = result.ToObject();
  ASSERT_NE(array, nullptr);
  // The operator must not work in place: the result is another array, and the last check finds the
  // operand unchanged.
  EXPECT_NE(array, left.ToObject());
  // The operator keeps no hold of its own, so the array can be collected as soon as result lets go
  // of it.
  EXPECT_EQ(array->GetRefCount(), 1);
  // Collection finds arrays through the root's register, so an array missing there would never be
  // freed by it.
  EXPECT_EQ(started_.root.FindObject(array->id), array);
  EXPECT_EQ(Describe(left), L"{1, 2}");
}

TEST_F(ValueOperatorsTest, PartlyBuiltArrayOfAFailedOperationIsCollected) {
  // The first two elements can be multiplied and the third cannot, so the operation fails with a
  // result array already begun.
  const value left = Array({1, 2, L"x"});
  // Taken once left exists, so its array is part of the number that must be reached again after
  // the collection.
  const std::size_t registered = started_.root.GetRegisteredCount();
  value result;
  EXPECT_EQ(ErrorText([&] { value::Multiply(left, value(2), result); }),
            L"E102: This is not a valid type for operator '*'");
  // The result was not touched by the failure, so nothing holds the unfinished array and the
  // collection may take it.
  EXPECT_EQ(result.GetType(), value::kEmpty);
  started_.root.SetCollectFlag();
  started_.root.CollectGarbage();
  EXPECT_EQ(started_.root.GetRegisteredCount(), registered);
}

TEST_F(ValueOperatorsTest, ResultIsNeverConstNorAReference) {
  value result = value::MakeReference(nullptr);  // const, as a reference without a target is
  ASSERT_TRUE(result.IsConst());
  value::Add(value(1), value(2), result);
  EXPECT_EQ(Describe(result), L"int 3");

  value variable(7);
  // The operand is a reference this time. The result takes the negated value read through it and
  // does not become a reference itself.
  value::Negate(value::MakeReference(&variable), result);
  EXPECT_EQ(Describe(result), L"int -7");
}

// Two integers take a shorter path; what it leaves must be what the general one leaves, whatever
// the result held before.
TEST_F(ValueOperatorsTest, IntegerResultsReplaceWhateverTheResultHeld) {
  // The results below start as a text, a double and a reference. A short path that stored the
  // number without replacing the old type or content would show in the description.
  value text(L"old");
  value::Less(value(1), value(2), text);
  EXPECT_EQ(Describe(text), L"int 1");
  value number(2.5);
  value::Add(value(2147483647), value(1), number);
  EXPECT_EQ(Describe(number), L"int -2147483648");
  value variable(3);
  value place = value::MakeReference(&variable);
  // The left operand and the result are the same value, so the operand has to be read before the
  // result is overwritten. variable stays 3, because a plain operator replaces its result and does
  // not write through it.
  value::Equal(place, value(3), place);  // the result is the reference itself: it is replaced
  EXPECT_EQ(Describe(place), L"int 1");
  EXPECT_EQ(Describe(variable), L"int 3");

  value counter(2147483647);
  // Here the reference is the target of compound forms, which do write through it, so the checks
  // look at counter and not at the place.
  value counterPlace = value::MakeReference(&counter);
  value::AddInt(counterPlace, 1);
  EXPECT_EQ(Describe(counter), L"int -2147483648");
  // Both sides read the same variable, so INT32_MIN - INT32_MIN gives 0.
  value::SubtractAssign(counterPlace, value::MakeReference(&counter));
  EXPECT_EQ(Describe(counter), L"int 0");
}

TEST_F(ValueOperatorsTest, OperandsAreReadThroughReferences) {
  value variable(Array({1, 2}));
  const value reference = value::MakeReference(&variable);
  // Both operands lead to the same array while the sum goes into a new one, so each element is
  // added to its own old value and variable stays as it was for the comparison below.
  EXPECT_EQ(BinaryOutcome(&value::Add, reference, reference), L"{2, 4}");
  EXPECT_EQ(BinaryOutcome(&value::Equal, reference, variable), L"int 1");
}

TEST_F(ValueOperatorsTest, DeeplyNestedArraysWithinTheBoundStillWork) {
  value nested = Array({1});
  // Makes 41 levels, the innermost array and 40 around it. The depth bound that stops arrays
  // containing themselves has to lie above this.
  for (int i = 0; i < 40; ++i) nested = Array({nested});
  value result;
  value::Add(nested, value(1), result);
  // Equality goes through the levels too, so it must allow the same depth as the addition.
  EXPECT_EQ(BinaryOutcome(&value::Equal, result, result), L"int 1");
}

// --- Comparisons ---------------------------------------------------------------------------------

TEST_F(ValueOperatorsTest, EqualityOfArrays) {
  // With an array on the left, a different size or a scalar on the right means unequal, not an
  // error; with a scalar on the left, an array on the right is an error. Comparing stops at the
  // first unequal pair: {1, a} against {2, 3} differs at 1 and 2, so the text is never compared
  // with 3. An error in a pair names "==" even when the operator was "!=".
  const BinaryRow rows[] = {
      {Array({1, 2}), &value::Equal, Array({1, 2}), L"int 1"},
      {Array({1, 2}), &value::Equal, Array({1, 2, 3}), L"int 0"},
      {Array({1, 2}), &value::Equal, Array({1, 3}), L"int 0"},
      {Array({1, 2}), &value::Equal, 5, L"int 0"},
      {Array({Array({1}), 2.0}), &value::Equal, Array({Array({1}), 2}), L"int 1"},
      {Array({1, 2}), &value::NotEqual, Array({1, 2, 3}), L"int 1"},
      {Array({1, 2}), &value::NotEqual, Array({1, 2}), L"int 0"},
      {5, &value::Equal, Array({1, 2}), L"E102: This is not a valid type for operator '=='"},
      {5, &value::NotEqual, Array({1, 2}), L"E102: This is not a valid type for operator '!='"},
      // Element pairs compare with "==", in order, up to the first unequal pair.
      {Array({1, L"a"}), &value::NotEqual, Array({1, 2}), L"E102: This is not a valid type for operator '=='"},
      {Array({1, L"a"}), &value::Equal, Array({2, 3}), L"int 0"},
  };
  ExpectRows(rows);
}

TEST_F(ValueOperatorsTest, ScalarComparisons) {
  const double nan = std::nan("");
  // Ints and doubles compare by value. Texts compare unit by unit with case, so "B" (66) comes
  // before "a" (97), and a text comes before a longer one that starts with it. U+1F600 starts with
  // the unit D83D, which is less than FF61. Mixed numbers and texts are refused, and so are empty
  // values and objects, even against themselves. Arrays have equality but no order.
  const BinaryRow rows[] = {
      {1, &value::Equal, 1.0, L"int 1"},
      {2, &value::Less, 2.5, L"int 1"},
      {2.5, &value::GreaterEqual, 3, L"int 0"},
      {-1, &value::Greater, -2, L"int 1"},
      {3, &value::LessEqual, 3, L"int 1"},
      {nan, &value::Equal, nan, L"int 0"},
      {nan, &value::NotEqual, nan, L"int 1"},
      {L"abc", &value::Less, L"abd", L"int 1"},
      {L"ab", &value::Less, L"abc", L"int 1"},
      {L"B", &value::Less, L"a", L"int 1"},
      {L"abc", &value::GreaterEqual, L"abd", L"int 0"},
      {L"abc", &value::LessEqual, L"abc", L"int 1"},
      {L"a", &value::Equal, L"a", L"int 1"},
      {L"a", &value::NotEqual, L"A", L"int 1"},
      // Code units of UTF-16: a character beyond U+FFFF is a surrogate pair, below U+FF61.
      {L"\U0001F600", &value::Less, L"\uFF61", L"int 1"},
      {L"1", &value::Equal, 1, L"E102: This is not a valid type for operator '=='"},
      {1, &value::Less, L"a", L"E102: This is not a valid type for operator '<'"},
      {value(), &value::Equal, value(), L"E102: This is not a valid type for operator '=='"},
      {value(&probe_), &value::Equal, value(&probe_), L"E102: This is not a valid type for operator '=='"},
      {Array({1}), &value::Less, Array({2}), L"E102: This is not a valid type for operator '<'"},
      {1, &value::GreaterEqual, Array({2}), L"E102: This is not a valid type for operator '>='"},
  };
  ExpectRows(rows);
}

// --- Bits and logic ------------------------------------------------------------------------------

TEST_F(ValueOperatorsTest, BitAndLogicOperatorsTakeOnlyIntegers) {
  // Shift counts use their low five bits: 33 acts as 1, and 40 acts as 8, so 256 >> 40 is 1.
  // Shifting 3 by 31 keeps just its lowest bit, which becomes the sign. A right shift keeps the
  // sign. The logical operators give 0 or 1, not one of their operands. Doubles are refused even
  // when whole, and arrays are not taken element by element.
  const BinaryRow rows[] = {
      {12, &value::BitAnd, 10, L"int 8"},
      {12, &value::BitOr, 10, L"int 14"},
      {12, &value::BitXor, 10, L"int 6"},
      {1, &value::ShiftLeft, 33, L"int 2"},
      {1, &value::ShiftLeft, 31, L"int -2147483648"},
      {3, &value::ShiftLeft, -1, L"int -2147483648"},  // count 31
      {-8, &value::ShiftRight, 1, L"int -4"},
      {256, &value::ShiftRight, 40, L"int 1"},
      {2, &value::LogicalAnd, 3, L"int 1"},
      {2, &value::LogicalAnd, 0, L"int 0"},
      {0, &value::LogicalOr, 3, L"int 1"},
      {0, &value::LogicalOr, 0, L"int 0"},
      {1, &value::LogicalAnd, 2.0, L"E102: This is not a valid type for operator '&&'"},
      {1.0, &value::LogicalOr, 1, L"E102: This is not a valid type for operator '||'"},
      {1.0, &value::BitAnd, 1, L"E102: This is not a valid type for operator '&'"},
      {L"a", &value::BitOr, 1, L"E102: This is not a valid type for operator '|'"},
      {1, &value::BitXor, value(), L"E102: This is not a valid type for operator '^'"},
      {1, &value::ShiftLeft, 1.0, L"E102: This is not a valid type for operator '<<'"},
      {Array({8}), &value::ShiftRight, 1, L"E102: This is not a valid type for operator '>>'"},
  };
  ExpectRows(rows);
}

// --- Unary operators -----------------------------------------------------------------------------

TEST_F(ValueOperatorsTest, UnaryOperators) {
  // Negating INT32_MIN wraps to itself, because its positive is out of range. "-" goes into arrays
  // and gives { } for an empty one, while "!" refuses arrays, empty or not. "!" accepts doubles
  // and "~" does not.
  const struct {
    UnaryOp op;
    value operand;
    const wchar_t* expected;
  } rows[] = {
      {&value::Negate, 5, L"int -5"},
      {&value::Negate, INT32_MIN, L"int -2147483648"},
      {&value::Negate, 2.5, L"dbl -2.5"},
      {&value::Negate, Array({1, Array({2.5})}), L"{-1, {-2.5}}"},
      {&value::Negate, Array({}), L"{ }"},
      {&value::Negate, L"a", L"E102: This is not a valid type for operator '-'"},
      {&value::Negate, Array({1, L"a"}), L"E102: This is not a valid type for operator '-'"},
      {&value::Not, 0, L"int 1"},
      {&value::Not, 3, L"int 0"},
      {&value::Not, 0.0, L"int 1"},
      {&value::Not, 0.5, L"int 0"},
      {&value::Not, L"", L"E102: This is not a valid type for operator '!'"},
      {&value::Not, L"a", L"E102: This is not a valid type for operator '!'"},
      {&value::Not, Array({}), L"E102: This is not a valid type for operator '!'"},
      {&value::Not, value(), L"E102: This is not a valid type for operator '!'"},
      {&value::BitNot, 0, L"int -1"},
      {&value::BitNot, 1.0, L"E102: This is not a valid type for operator '~'"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    value result;
    // The result is described after the call, so a row expects either the new value or the error
    // in the same column.
    EXPECT_EQ(Outcome(result, [&] { rows[i].op(rows[i].operand, result); }), rows[i].expected) << "row " << i;
  }
}

// --- Compound assignments ------------------------------------------------------------------------

struct CompoundRow {
  // Kept as the starting value. The runner applies the operator to a copy, so the table stays as
  // written.
  value target;
  CompoundOp op;
  value right;
  const wchar_t* expected;  // what the target then holds, or the error
};

void ExpectCompoundRows(const CompoundRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The operator changes its target, and the failure message needs the starting value. The copy
    // protects plain values; a copied array value would still refer to the same array.
    value target = rows[i].target;
    EXPECT_EQ(Outcome(target, [&] { rows[i].op(target, rows[i].right); }), rows[i].expected)
        << "row " << i << ": " << Describe(rows[i].target) << " with " << Describe(rows[i].right);
  }
}

TEST_F(ValueOperatorsTest, CompoundAssignmentsChangePlainValuesInPlace) {
  // The target takes the type of the result: 5 /= 2.0 leaves a double, 5 /= 2 an int. Errors name
  // the compound operator. A text target is wider than with plain "+": it appends {1, 2} or the
  // "?" of an empty value as text, where "+" would go element by element or refuse.
  const CompoundRow rows[] = {
      {5, &value::DivideAssign, 2.0, L"dbl 2.5"},
      {5, &value::DivideAssign, 2, L"int 2"},
      {5, &value::MultiplyAssign, 2.0, L"dbl 10"},
      {2.5, &value::MultiplyAssign, 2, L"dbl 5"},
      {5, &value::SubtractAssign, 1.5, L"dbl 3.5"},
      {2147483647, &value::AddAssign, 1, L"int -2147483648"},
      {INT32_MIN, &value::DivideAssign, -1, L"int -2147483648"},
      {5, &value::DivideAssign, 0.0, L"E101: Divide by zero on operator '/='"},
      {2.5, &value::DivideAssign, 0, L"E101: Divide by zero on operator '/='"},
      {L"a", &value::MultiplyAssign, 2, L"E102: This is not a valid type for operator '*='"},
      {5, &value::MultiplyAssign, L"a", L"E102: This is not a valid type for operator '*='"},
      {L"a", &value::SubtractAssign, 1, L"E102: This is not a valid type for operator '-='"},
      {value(), &value::AddAssign, 1, L"E102: This is not a valid type for operator '+='"},
      {value(&probe_), &value::AddAssign, 1, L"E102: This is not a valid type for operator '+='"},
      // A text target appends the text of any right operand.
      {L"a", &value::AddAssign, 5, L"txt a5"},
      {L"a", &value::AddAssign, Array({1, 2}), L"txt a{1, 2}"},
      {L"a", &value::AddAssign, value(), L"txt a?"},
      {5, &value::AddAssign, L"a", L"E102: This is not a valid type for operator '+='"},
      // A plain target does not go element by element.
      {5, &value::AddAssign, Array({1, 2}), L"E102: This is not a valid type for operator '+='"},
  };
  ExpectCompoundRows(rows, std::size(rows));
}

TEST_F(ValueOperatorsTest, ModuloAssignEmptiesTargetsOfUnrelatedTypes) {
  // Two numbers are rounded to int first, so 2.4 acts as 2, and 0.4 acts as 0 and is refused.
  // Operands of unlike types with at least one that is not a number raise no error but leave the
  // target empty. Two texts or two objects raise the type error, and then the target keeps its
  // value.
  const CompoundRow rows[] = {
      {7.6, &value::ModuloAssign, 2, L"int 0"},  // 7.6 rounds to 8
      {7, &value::ModuloAssign, 2.4, L"int 1"},
      {INT32_MIN, &value::ModuloAssign, -1, L"int 0"},
      {L"abc", &value::ModuloAssign, 2, L"empty"},
      {5, &value::ModuloAssign, L"abc", L"empty"},
      {5, &value::ModuloAssign, value(), L"empty"},
      {5, &value::ModuloAssign, Array({1, 2}), L"empty"},
      {value(&probe_), &value::ModuloAssign, 2, L"empty"},
      {L"abc", &value::ModuloAssign, L"x", L"E102: This is not a valid type for operator '%='"},
      {value(&probe_), &value::ModuloAssign, value(&probe_), L"E102: This is not a valid type for operator '%='"},
      {5, &value::ModuloAssign, 0, L"E101: Divide by zero on operator '%='"},
      {5, &value::ModuloAssign, 0.4, L"E101: Divide by zero on operator '%='"},
  };
  ExpectCompoundRows(rows, std::size(rows));
}

TEST_F(ValueOperatorsTest, IncrementAndDecrementReportAsAddAssign) {
  // The right operand is unused, so the rows pass an empty value. A text is refused here, although
  // "+=" with the number 5 would append to it.
  const CompoundRow rows[] = {
      {5, &Increment, value(), L"int 6"},
      {2.5, &Decrement, value(), L"dbl 1.5"},
      {2147483647, &Increment, value(), L"int -2147483648"},
      {L"a", &Increment, value(), L"E102: This is not a valid type for operator '+='"},
      {L"a", &Decrement, value(), L"E102: This is not a valid type for operator '+='"},
      {value(), &Increment, value(), L"E102: This is not a valid type for operator '+='"},
  };
  ExpectCompoundRows(rows, std::size(rows));
}

TEST_F(ValueOperatorsTest, CompoundAssignmentWritesThroughAReference) {
  value variable(5);
  value place = value::MakeReference(&variable);
  value::DivideAssign(place, value(2.0));
  // The place must stay a reference while the variable behind it changes its type from int to
  // double.
  EXPECT_TRUE(place.IsReference());
  EXPECT_EQ(Describe(variable), L"dbl 2.5");
  // A number with a text is the case that empties the target. It is the variable that becomes
  // empty, not the place that leads to it.
  value::ModuloAssign(place, value(L"x"));
  EXPECT_TRUE(place.IsReference());
  EXPECT_EQ(Describe(variable), L"empty");
}

TEST_F(ValueOperatorsTest, ConstTargetRefusesEveryCompoundAssignment) {
  const struct {
    CompoundOp op;
    const wchar_t* text;
  } rows[] = {
      {&value::MultiplyAssign, L"*="}, {&value::DivideAssign, L"/="}, {&value::ModuloAssign, L"%="},
      {&value::AddAssign, L"+="},      {&value::SubtractAssign, L"-="}, {&Increment, L"+="},
      {&Decrement, L"+="},
  };
  for (const auto& row : rows) {
    // A reference without a target is const. The expected error is E103 and not the type error
    // E102, so constness has to be checked before the operand types.
    value target = value::MakeReference(nullptr);  // const
    EXPECT_EQ(ErrorText([&] { row.op(target, value(1)); }),
              std::wstring(L"E103: Value is const, cannot perform operator '") + row.text + L"'");
  }
}

TEST_F(ValueOperatorsTest, CompoundAssignmentsOnArraysChangeTheElementsInPlace) {
  // A scalar on the right is applied to each element, and an array on the right is taken pairwise
  // under "+=" and "-=". An unequal size, or an array under "*=" or "%=", is found before any
  // element changes, so the array keeps {1, 2}. A failure at an element comes later: {a, 1} += x
  // has already made the first element "ax" when the second is refused.
  const struct {
    ValueList elements;
    CompoundOp op;
    value right;
    const wchar_t* error;  // null when none
    const wchar_t* after;  // the array afterwards
  } rows[] = {
      {{1, 2.5}, &Increment, value(), nullptr, L"{2, 3.5}"},
      {{1, 2}, &Decrement, value(), nullptr, L"{0, 1}"},
      {{1, 2}, &value::AddAssign, Array({10, 20}), nullptr, L"{11, 22}"},
      {{1, 2}, &value::SubtractAssign, 1.5, nullptr, L"{-0.5, 0.5}"},
      {{4, 6}, &value::DivideAssign, 2, nullptr, L"{2, 3}"},
      {{7, 7.5}, &value::ModuloAssign, 2, nullptr, L"{1, 0}"},
      {{L"a", 1}, &value::ModuloAssign, L"x", L"E102: This is not a valid type for operator '%='", L"{a, 1}"},
      {{L"a", 1}, &value::AddAssign, L"x", L"E102: This is not a valid type for operator '+='", L"{ax, 1}"},
      {{Array({1}), 2}, &value::AddAssign, 1, nullptr, L"{{2}, 3}"},
      {{1, 2}, &value::SubtractAssign, Array({1}), L"E104: Size of arrays is unequal. Cannot apply operator",
       L"{1, 2}"},
      {{1, 2}, &value::MultiplyAssign, Array({1, 2}), L"E102: This is not a valid type for operator '*='",
       L"{1, 2}"},
      {{1, 2}, &value::ModuloAssign, Array({1, 2}), L"E102: This is not a valid type for operator '%='",
       L"{1, 2}"},
      // Elements changed before the failing one keep their new values.
      {{1, L"a", 3}, &value::MultiplyAssign, 2, L"E102: This is not a valid type for operator '*='", L"{2, a, 3}"},
      {{1, L"a", 3}, &Increment, value(), L"E102: This is not a valid type for operator '+='", L"{2, a, 3}"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // Each row gets a new array, because the operator changes the one it is given.
    value variable = Array(rows[i].elements);
    CScriptObject* array = variable.ToObject();
    const std::wstring error = ErrorText([&] { rows[i].op(variable, rows[i].right); });
    EXPECT_EQ(error, rows[i].error ? rows[i].error : L"<no error>") << "row " << i;
    // The variable must still hold the same array object, even after an error, so that other
    // holders of that array see the change.
    EXPECT_EQ(variable.ToObject(), array) << "row " << i;
    EXPECT_EQ(Describe(variable), rows[i].after) << "row " << i;
  }
}

// --- Properties ----------------------------------------------------------------------------------

// A probe that also counts reads of its mass and remembers how the setter was called.
class CCountingProbe : public CProbeObject {
public:
  value& GetMass(value& result) override {
    ++massGets;
    // Counts first and leaves the reading to the probe, so the operators work with its real value.
    return CProbeObject::GetMass(result);
  }
  value& SetMass(value& result, const value& newValue, bool binding) override {
    lastBinding = binding;
    return CProbeObject::SetMass(result, newValue, binding);
  }
  int massGets = 0;
  // Starts as true, so a false afterwards proves that the setter ran and was told so.
  bool lastBinding = true;
};

class PropertyCompoundTest : public ValueOperatorsTest {
protected:
  PropertyCompoundTest() {
    // Written straight to the field, so the setter does not double it and the property really
    // reads 3.
    body_.mass = 3.0;
    // The reference carries the object together with its getter and setter, which is what lets a
    // compound assignment read, compute and write back without knowing the property.
    place_.SetMemberRef(CMemberRef::Property(&body_, &CScriptObject::GetMass, &CScriptObject::SetMass));
  }
  // Must be declared before place_, which holds a count on it and is therefore destroyed first.
  CCountingProbe body_;
  value place_;
};

TEST_F(PropertyCompoundTest, ReadsOnceWritesOnceAndKeepsTheSettersResult) {
  // The getter gives 3, the product 6 goes to the setter, and the setter stores 12. place_ then
  // takes what the setter returned, so it ends as a plain double and no longer as a member
  // reference.
  value::MultiplyAssign(place_, value(2));
  EXPECT_EQ(body_.massGets, 1);
  EXPECT_EQ(body_.massSets, 1);
  EXPECT_FALSE(body_.lastBinding);
  EXPECT_EQ(body_.mass, 12.0);  // the probe's setter doubles what it is given (6)
  EXPECT_EQ(Describe(place_), L"dbl 12");
  EXPECT_EQ(body_.GetRefCount(), 0);  // the member reference's hold went with it
}

TEST_F(PropertyCompoundTest, IncrementGoesThroughGetterAndSetter) {
  value::AddInt(place_, 1);
  EXPECT_EQ(body_.massGets, 1);
  EXPECT_EQ(body_.massSets, 1);
  // 3 + 1 = 4 goes to the setter, which doubles it to 8.
  EXPECT_EQ(body_.mass, 8.0);
}

TEST_F(PropertyCompoundTest, FailedOperationDoesNotCallTheSetter) {
  // A number does not take a text, and this is found before anything is written. place_ remains
  // the member reference, so it can still be used after the error.
  EXPECT_EQ(ErrorText([&] { value::AddAssign(place_, value(L"kg")); }),
            L"E102: This is not a valid type for operator '+='");
  EXPECT_EQ(body_.massSets, 0);
  EXPECT_EQ(place_.GetType(), value::kMemberRef);
}

TEST_F(PropertyCompoundTest, PropertyWithoutSetterIsNoNumber) {
  // A result could not be stored without a setter, so the operand is refused as a wrong type
  // before the getter runs.
  value readOnly(CMemberRef::Property(&body_, &CScriptObject::GetMass, nullptr));
  EXPECT_EQ(ErrorText([&] { value::MultiplyAssign(readOnly, value(2)); }),
            L"E102: This is not a valid type for operator '*='");
  EXPECT_EQ(body_.massGets, 0);
}

// --- Arrays that contain themselves --------------------------------------------------------------

class SelfContainingOperandTest : public ValueOperatorsTest {
protected:
  // Makes an array of 1 and itself, so a walk through its elements has no natural end. The root
  // from the base class is already running when Array registers the new object.
  SelfContainingOperandTest() : array_(Array({1})) { ElementsOf(array_).push_back(array_); }
  // Breaks the cycle, which no collection could.
  ~SelfContainingOperandTest() override { ElementsOf(array_).clear(); }
  value array_;
};

TEST_F(SelfContainingOperandTest, ElementWiseOperatorsStopWithATypeError) {
  // The depth bound ends the recursion and reports it as the operator's ordinary type error;
  // without it the calls would use up the stack. Equality has no shortcut for an array compared
  // with itself, so it meets the bound as well.
  EXPECT_EQ(BinaryOutcome(&value::Add, array_, array_), L"E102: This is not a valid type for operator '+'");
  EXPECT_EQ(BinaryOutcome(&value::Multiply, array_, value(2)), L"E102: This is not a valid type for operator '*'");
  EXPECT_EQ(BinaryOutcome(&value::Equal, array_, array_), L"E102: This is not a valid type for operator '=='");
  value result;
  EXPECT_EQ(ErrorText([&] { value::Negate(array_, result); }), L"E102: This is not a valid type for operator '-'");
  // An increment changes elements in place and builds no new arrays, but it is bounded in the same
  // way.
  EXPECT_EQ(ErrorText([&] { value::AddInt(array_, 1); }), L"E102: This is not a valid type for operator '+='");
}

}  // namespace

// "+=" on a text grows the text where it is only when no other value shares it: every copy keeps
// the text it had.
TEST(TextAppend, SharedTextsKeepTheirTextAndOwnTextsGrow) {
  // Makes texts and no arrays, so this test needs no fixture and no running root.
  value text(L"ab");
  const value copy = text;
  // copy shares the text at this point, so growing it in place would turn copy into "abc" too.
  value::AddAssign(text, value(L"c"));
  EXPECT_EQ(text.ToString(), L"abc");
  EXPECT_EQ(copy.ToString(), L"ab");
  const value second = text;
  // This first append has to part text from second. After it no other value shares the text, so
  // the next two can grow it where it is. They add "0.5" and the "?" of an empty value.
  value::AddAssign(text, value(7));
  value::AddAssign(text, value(0.5));
  value::AddAssign(text, value());
  EXPECT_EQ(text.ToString(), L"abc70.5?");
  EXPECT_EQ(second.ToString(), L"abc");
  // A text appended to itself reads its operand before it grows.
  value self(L"xy");
  value::AddAssign(self, self);
  EXPECT_EQ(self.ToString(), L"xyxy");
}
