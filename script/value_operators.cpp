// The script's operators on values: arithmetic, comparisons, bit and logic operators, the unary
// operators and the compound assignments. Arrays take part element by element.
#include "script/value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/int_operations.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/script_object.h"

namespace {

enum class Arith { kAdd, kSubtract, kMultiply, kDivide, kModulo };
enum class Relation { kEqual, kLess, kGreater, kLessEqual, kGreaterEqual };
enum class Bits { kAnd, kOr, kXor, kShiftLeft, kShiftRight, kLogicalAnd, kLogicalOr };
// The compound assignments; kAddInt is "++" and "--".
enum class Compound { kMultiply, kDivide, kModulo, kAdd, kSubtract, kAddInt };

// Arrays nest at most this deep inside one element-wise operation. An array may hold itself, and
// an operation on it would otherwise recurse until the stack overflows.
constexpr int kMaxArrayNesting = 64;

[[noreturn]] void ThrowInvalidType(const wchar_t* opText) { throw CError(kMsgInvalidOperandType, opText); }

// Counts the array levels that element-wise operations on this thread are inside. Going deeper
// than kMaxArrayNesting raises E102 with the operator's text: these operations run inside a
// script statement, which reports it like any operand that the operator cannot take.
class NestingGuard {
public:
  explicit NestingGuard(const wchar_t* opText) {
    if (Depth() >= kMaxArrayNesting) ThrowInvalidType(opText);
    ++Depth();
  }
  ~NestingGuard() { --Depth(); }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

private:
  static int& Depth() {
    thread_local int depth = 0;
    return depth;
  }
};

bool IsNumber(value::Type type) { return type == value::kInt || type == value::kDouble; }

// The elements of the array that the value resolves to, or null when it is no array.
ValueList* ElementsOf(const value& v) {
  CScriptObject* object = v.ToObject();
  return object ? object->GetArrayValues() : nullptr;
}

using int_operations::Bits32;
using int_operations::Wrap;

// The element-wise driver of every operator that yields an array: a new array registered with
// the root whose element i is elementOf(i). A started root is required: without one there is
// nowhere to register the array, and the result is empty.
template <class ElementOf>
value NewArray(std::size_t count, const wchar_t* opText, ElementOf elementOf) {
  const NestingGuard nesting(opText);
  value result;
  {
    // Uncounted until a value holds it, the new array must not meet a garbage collection.
    const CMutexLock lock(g_sceneMutex);
    CScriptObject* array = NewArrayObject();
    if (!array) return result;
    result = value(array);
  }
  // On an error the partly built array is dropped with result; the collection deletes it.
  ValueList& elements = *result.ToObject()->GetArrayValues();
  elements.reserve(count);
  for (std::size_t i = 0; i < count; ++i) elements.push_back(elementOf(i));
  return result;
}

// --- Arithmetic ----------------------------------------------------------------------------------

value IntArithmetic(Arith op, std::int32_t a, std::int32_t b, const wchar_t* opText) {
  switch (op) {
    case Arith::kAdd: return value(int_operations::Sum(a, b));
    case Arith::kSubtract: return value(int_operations::Difference(a, b));
    case Arith::kMultiply: return value(int_operations::Product(a, b));
    case Arith::kDivide: return value(int_operations::Quotient(a, b, opText));
    default: return value(int_operations::Remainder(a, b, opText));
  }
}

value DoubleArithmetic(Arith op, double a, double b, const wchar_t* opText) {
  switch (op) {
    case Arith::kAdd: return value(a + b);
    case Arith::kSubtract: return value(a - b);
    case Arith::kMultiply: return value(a * b);
    default: break;
  }
  if (b == 0.0) throw CError(kMsgDivideByZero, opText);
  return value(a / b);
}

// One operation on two values that are no arrays: numbers, and a text followed by a number or a
// text for "+".
value ScalarArithmetic(Arith op, const value& left, const value& right, const wchar_t* opText) {
  const value::Type lt = left.GetResolvedType();
  const value::Type rt = right.GetResolvedType();
  if (op == Arith::kAdd && lt == value::kString && (IsNumber(rt) || rt == value::kString))
    return value(left.ToString() + right.ToString());
  if (!IsNumber(lt) || !IsNumber(rt)) ThrowInvalidType(opText);
  // A remainder is always integral: doubles are rounded first by ToInt, which saturates and maps
  // NaN to 0 (a plain cast of an out-of-range double is undefined behaviour).
  if ((lt == value::kInt && rt == value::kInt) || op == Arith::kModulo)
    return IntArithmetic(op, left.ToInt(), right.ToInt(), opText);
  return DoubleArithmetic(op, left.ToDouble(), right.ToDouble(), opText);
}

// "+", "-", "*", "/" and "%", element by element where an operand is an array.
value Arithmetic(Arith op, const value& left, const value& right, const wchar_t* opText) {
  const ValueList* l = ElementsOf(left);
  const ValueList* r = ElementsOf(right);
  if (!l && !r) return ScalarArithmetic(op, left, right, opText);
  const bool additive = op == Arith::kAdd || op == Arith::kSubtract;
  if (l && r) {
    if (!additive) ThrowInvalidType(opText);
    if (l->size() != r->size()) throw CError(kMsgArraySizeUnequal);
    return NewArray(l->size(), opText, [&](std::size_t i) { return Arithmetic(op, (*l)[i], (*r)[i], opText); });
  }
  if (l) return NewArray(l->size(), opText, [&](std::size_t i) { return Arithmetic(op, (*l)[i], right, opText); });
  if (op == Arith::kDivide || op == Arith::kModulo) ThrowInvalidType(opText);
  return NewArray(r->size(), opText, [&](std::size_t i) { return Arithmetic(op, left, (*r)[i], opText); });
}

// --- Comparisons ---------------------------------------------------------------------------------

template <class T>
bool Holds(Relation relation, const T& a, const T& b) {
  switch (relation) {
    case Relation::kEqual: return a == b;
    case Relation::kLess: return a < b;
    case Relation::kGreater: return a > b;
    case Relation::kLessEqual: return a <= b;
    case Relation::kGreaterEqual: return a >= b;
  }
  return false;
}

// Texts order by UTF-16 code units, whatever the width of wchar_t: a character beyond U+FFFF
// counts as its surrogate pair (and so comes before U+E000 to U+FFFF).
std::u16string Utf16Units(const std::wstring& text) {
  std::u16string units;
  units.reserve(text.size());
  for (const wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code <= 0xFFFF) {
      units.push_back(static_cast<char16_t>(code));
    } else if (code <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(u'\uFFFD');
    }
  }
  return units;
}

// Compares two values that are no arrays: integers, numbers as doubles, texts.
bool Compare(Relation relation, const value& left, const value& right, const wchar_t* opText) {
  const value::Type lt = left.GetResolvedType();
  const value::Type rt = right.GetResolvedType();
  if (lt == value::kInt && rt == value::kInt) return Holds(relation, left.ToInt(), right.ToInt());
  if (IsNumber(lt) && IsNumber(rt)) return Holds(relation, left.ToDouble(), right.ToDouble());
  if (lt != value::kString || rt != value::kString) ThrowInvalidType(opText);
  const std::wstring a = left.ToString();
  const std::wstring b = right.ToString();
  // Equality is exact: two lone surrogates must not equal the character they would pair into.
  if (relation == Relation::kEqual) return a == b;
  return Holds(relation, Utf16Units(a), Utf16Units(b));
}

// "==": a left array equals a right array of as many elements whose element pairs are all equal.
bool IsEqual(const value& left, const value& right, const wchar_t* opText) {
  const ValueList* l = ElementsOf(left);
  if (!l) return Compare(Relation::kEqual, left, right, opText);
  const ValueList* r = ElementsOf(right);
  if (!r || r->size() != l->size()) return false;
  const NestingGuard nesting(opText);
  for (std::size_t i = 0; i < l->size(); ++i) {
    if (!IsEqual((*l)[i], (*r)[i], L"==")) return false;
  }
  return true;
}

// --- Bits and logic ------------------------------------------------------------------------------

std::int32_t BitOperation(Bits op, const value& left, const value& right, const wchar_t* opText) {
  if (left.GetResolvedType() != value::kInt || right.GetResolvedType() != value::kInt) ThrowInvalidType(opText);
  const std::int32_t a = left.ToInt();
  const std::int32_t b = right.ToInt();
  // A shift by the width or more is undefined in C++: the count goes modulo 32. A left shift
  // works on the bits so that they leave at the top instead of overflowing.
  const int count = b & 31;
  switch (op) {
    case Bits::kAnd: return a & b;
    case Bits::kOr: return a | b;
    case Bits::kXor: return a ^ b;
    case Bits::kShiftLeft: return Wrap(Bits32(a) << count);
    case Bits::kShiftRight: return a >> count;  // arithmetic: the sign is kept
    case Bits::kLogicalAnd: return a != 0 && b != 0;
    case Bits::kLogicalOr: return a != 0 || b != 0;
  }
  return 0;
}

// --- Unary operators -----------------------------------------------------------------------------

value Negation(const value& operand) {
  switch (operand.GetResolvedType()) {
    case value::kInt: return value(Wrap(0u - Bits32(operand.ToInt())));
    case value::kDouble: return value(-operand.ToDouble());
    default: break;
  }
  const ValueList* elements = ElementsOf(operand);
  if (!elements) ThrowInvalidType(L"-");
  return NewArray(elements->size(), L"-", [&](std::size_t i) { return Negation((*elements)[i]); });
}

// --- Compound assignments ------------------------------------------------------------------------

Arith ArithmeticOf(Compound op) {
  switch (op) {
    case Compound::kMultiply: return Arith::kMultiply;
    case Compound::kDivide: return Arith::kDivide;
    case Compound::kModulo: return Arith::kModulo;
    case Compound::kSubtract: return Arith::kSubtract;
    default: return Arith::kAdd;
  }
}

value& CompoundAssign(Compound op, value& target, const value& right, const wchar_t* opText);

// A built-in property that can be read and written through its member reference.
bool IsReadWriteProperty(const value& target) {
  if (target.GetType() != value::kMemberRef) return false;
  const CMemberRef member = target.GetMemberRef();
  return member.kind == CMemberRef::kBuiltInProperty && member.object && member.getter && member.setter;
}

// Reads the property once, changes the plain value and writes it back once; the target then holds
// what the setter answered, the value of the assignment expression.
void AssignThroughProperty(Compound op, value& target, const value& right, const wchar_t* opText) {
  const CMemberRef property = target.GetMemberRef();
  value current;
  (property.object->*property.getter)(current);
  CompoundAssign(op, current, right, opText);
  value stored;
  (property.object->*property.setter)(stored, current, false);
  target.Reset();
  stored.CopyTo(target);
}

// Changes every element in place; elements changed before a failing one keep their new values.
void AssignElements(Compound op, ValueList& elements, const value& right, const wchar_t* opText) {
  const NestingGuard nesting(opText);
  const ValueList* r = ElementsOf(right);
  if (r) {
    if (op != Compound::kAdd && op != Compound::kSubtract) ThrowInvalidType(opText);
    if (r->size() != elements.size()) throw CError(kMsgArraySizeUnequal);
  }
  // By index with the sizes read again: a setter or a display text reached from an element runs
  // script-object code.
  for (std::size_t i = 0; i < elements.size() && (!r || i < r->size()); ++i)
    CompoundAssign(op, elements[i], r ? (*r)[i] : right, opText);
}

// The shared text left with right's text after it, as a text of its own, built where it will
// stay: a text built with += (a line to print, a label) is most often shared at its first `+=`
// (with the literal it started as), and its own text then grows in place, with room to spare
// after this append for the next ones.
value JoinedText(const value& left, const value& right) {
  value joined(L"");
  joined.AppendTextOf(left);
  joined.AppendTextOf(right);
  return joined;
}

// Changes a resolved value that is no array in place.
void AssignScalar(Compound op, value& place, const value& right, const wchar_t* opText) {
  const value::Type type = place.GetType();
  if (op == Compound::kAdd && type == value::kString) {
    // Any right operand; empty appends "?". A text no other value shares grows where it is.
    if (!place.AppendTextOf(right)) place = JoinedText(place, right);
    return;
  }
  // "%=" between a number and a non-number, or with an empty side, empties the target silently.
  if (op == Compound::kModulo && (type & right.GetResolvedType()) == 0) {
    place.Reset();
    return;
  }
  if (op == Compound::kAddInt && !IsNumber(type)) ThrowInvalidType(opText);
  place = ScalarArithmetic(ArithmeticOf(op), place, right, opText);
}

// The compound-assignment driver: const check, the property path, arrays and plain values in place.
value& CompoundAssign(Compound op, value& target, const value& right, const wchar_t* opText) {
  if (target.IsConst() || target.Resolved().IsConst()) throw CError(kMsgValueIsConst, opText);
  if (IsReadWriteProperty(target)) {
    AssignThroughProperty(op, target, right, opText);
    return target;
  }
  // A copy, as the right operand may be the target or one of its elements.
  const value r = right.Deref();
  if (ValueList* elements = ElementsOf(target)) {
    AssignElements(op, *elements, r, opText);
  } else {
    AssignScalar(op, target.Resolved(), r, opText);
  }
  return target;
}

// Results are new values: they replace whatever the result value held, its const flag included.
value& Store(value& result, value computed) {
  result = std::move(computed);
  return result;
}

// --- Integer fast paths --------------------------------------------------------------------------
// Two integers (through references) take none of the general machinery: each path below gives
// exactly what the general one gives for them.

bool BothInt(const value& left, const value& right, std::int32_t& a, std::int32_t& b) {
  const value& l = left.Resolved();
  if (l.GetType() != value::kInt) return false;
  const value& r = right.Resolved();
  if (r.GetType() != value::kInt) return false;
  a = l.ToInt();
  b = r.ToInt();
  return true;
}

// Store of an integer; a result that holds nothing counted and is not const is written in place.
value& StoreInt(value& result, std::int32_t i) {
  if (result.GetType() <= value::kDouble && !result.IsConst()) {
    result.SetInt(i);
    return result;
  }
  return Store(result, value(i));
}

// A compound assignment of an integer to a plain integer variable or element: what AssignScalar
// does for it, after CompoundAssign's const check.
bool AddIntInPlace(value& target, const value& right, bool subtract) {
  value& place = target.Resolved();
  if (place.GetType() != value::kInt || place.IsConst() || target.IsConst()) return false;
  const value& r = right.Resolved();
  if (r.GetType() != value::kInt) return false;
  place.SetInt(subtract ? int_operations::Difference(place.ToInt(), r.ToInt())
                        : int_operations::Sum(place.ToInt(), r.ToInt()));
  return true;
}

}  // namespace

// --- Comparisons ---------------------------------------------------------------------------------

value& value::Equal(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, (a == b));
  return Store(result, value(IsEqual(left, right, L"==")));
}
value& value::NotEqual(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, !(a == b));
  return Store(result, value(!IsEqual(left, right, L"!=")));
}
value& value::Less(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, Holds(Relation::kLess, a, b));
  return Store(result, value(Compare(Relation::kLess, left, right, L"<")));
}
value& value::Greater(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, Holds(Relation::kGreater, a, b));
  return Store(result, value(Compare(Relation::kGreater, left, right, L">")));
}
value& value::LessEqual(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, Holds(Relation::kLessEqual, a, b));
  return Store(result, value(Compare(Relation::kLessEqual, left, right, L"<=")));
}
value& value::GreaterEqual(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return StoreInt(result, Holds(Relation::kGreaterEqual, a, b));
  return Store(result, value(Compare(Relation::kGreaterEqual, left, right, L">=")));
}

// --- Arithmetic ----------------------------------------------------------------------------------

value& value::Add(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return Store(result, IntArithmetic(Arith::kAdd, a, b, L"+"));
  return Store(result, Arithmetic(Arith::kAdd, left, right, L"+"));
}
value& value::Subtract(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return Store(result, IntArithmetic(Arith::kSubtract, a, b, L"-"));
  return Store(result, Arithmetic(Arith::kSubtract, left, right, L"-"));
}
value& value::Multiply(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return Store(result, IntArithmetic(Arith::kMultiply, a, b, L"*"));
  return Store(result, Arithmetic(Arith::kMultiply, left, right, L"*"));
}
value& value::Divide(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return Store(result, IntArithmetic(Arith::kDivide, a, b, L"/"));
  return Store(result, Arithmetic(Arith::kDivide, left, right, L"/"));
}
value& value::Modulo(const value& left, const value& right, value& result) {
  std::int32_t a, b;
  if (BothInt(left, right, a, b)) return Store(result, IntArithmetic(Arith::kModulo, a, b, L"%"));
  return Store(result, Arithmetic(Arith::kModulo, left, right, L"%"));
}

// --- Bits and logic ------------------------------------------------------------------------------

value& value::BitAnd(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kAnd, left, right, L"&")));
}
value& value::BitOr(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kOr, left, right, L"|")));
}
value& value::BitXor(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kXor, left, right, L"^")));
}
value& value::ShiftLeft(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kShiftLeft, left, right, L"<<")));
}
value& value::ShiftRight(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kShiftRight, left, right, L">>")));
}
value& value::LogicalAnd(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kLogicalAnd, left, right, L"&&")));
}
value& value::LogicalOr(const value& left, const value& right, value& result) {
  return Store(result, value(BitOperation(Bits::kLogicalOr, left, right, L"||")));
}

// --- Unary operators -----------------------------------------------------------------------------

value& value::Negate(const value& operand, value& result) { return Store(result, Negation(operand)); }

value& value::Not(const value& operand, value& result) {
  switch (operand.GetResolvedType()) {
    case kInt: return Store(result, value(operand.ToInt() == 0));
    case kDouble: return Store(result, value(operand.ToDouble() == 0.0));
    default: ThrowInvalidType(L"!");
  }
}

value& value::BitNot(const value& operand, value& result) {
  if (operand.GetResolvedType() != kInt) ThrowInvalidType(L"~");
  return Store(result, value(~operand.ToInt()));
}

// --- Compound assignments ------------------------------------------------------------------------

value& value::MultiplyAssign(value& target, const value& right) {
  return CompoundAssign(Compound::kMultiply, target, right, L"*=");
}
value& value::DivideAssign(value& target, const value& right) {
  return CompoundAssign(Compound::kDivide, target, right, L"/=");
}
value& value::ModuloAssign(value& target, const value& right) {
  return CompoundAssign(Compound::kModulo, target, right, L"%=");
}
value& value::AddAssign(value& target, const value& right) {
  if (AddIntInPlace(target, right, false)) return target;
  return CompoundAssign(Compound::kAdd, target, right, L"+=");
}
value& value::SubtractAssign(value& target, const value& right) {
  if (AddIntInPlace(target, right, true)) return target;
  return CompoundAssign(Compound::kSubtract, target, right, L"-=");
}
value& value::AddInt(value& target, std::int32_t n) {
  value& place = target.Resolved();
  if (place.GetType() == value::kInt && !place.IsConst() && !target.IsConst()) {
    place.SetInt(int_operations::Sum(place.ToInt(), n));
    return target;
  }
  return CompoundAssign(Compound::kAddInt, target, value(n), L"+=");
}

void int_operations::DivideByZero(const wchar_t* opText) { throw CError(kMsgDivideByZero, opText); }
