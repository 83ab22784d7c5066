// The automation variant: a tagged value with the OLE Automation type tags, the currency, date
// and decimal encodings, arrays and object handles, so that values cross the automation interface
// with the same meaning they had there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The type tags. The base tags live in the low 12 bits; VT_ARRAY and VT_BYREF are flags on top.
using VarType = std::uint16_t;
inline constexpr VarType VT_EMPTY = 0;
inline constexpr VarType VT_NULL = 1;
inline constexpr VarType VT_I2 = 2;
inline constexpr VarType VT_I4 = 3;
inline constexpr VarType VT_R4 = 4;
inline constexpr VarType VT_R8 = 5;
inline constexpr VarType VT_CY = 6;
inline constexpr VarType VT_DATE = 7;
inline constexpr VarType VT_BSTR = 8;
inline constexpr VarType VT_DISPATCH = 9;
inline constexpr VarType VT_ERROR = 10;
inline constexpr VarType VT_BOOL = 11;
inline constexpr VarType VT_VARIANT = 12;
inline constexpr VarType VT_UNKNOWN = 13;
inline constexpr VarType VT_DECIMAL = 14;
inline constexpr VarType VT_I1 = 16;
inline constexpr VarType VT_UI1 = 17;
inline constexpr VarType VT_UI2 = 18;
inline constexpr VarType VT_UI4 = 19;
inline constexpr VarType VT_I8 = 20;
inline constexpr VarType VT_UI8 = 21;
inline constexpr VarType VT_INT = 22;
inline constexpr VarType VT_UINT = 23;
inline constexpr VarType VT_VOID = 24;
inline constexpr VarType VT_HRESULT = 25;
inline constexpr VarType VT_ARRAY = 0x2000;
inline constexpr VarType VT_BYREF = 0x4000;
// Masks the flags off a tag.
inline constexpr VarType VT_TYPEMASK = 0x0fff;

// The boolean encodings of a variant.
inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

// An object reachable through the automation interface; the object layer implements it.
class IAutomationObject {
public:
  virtual ~IAutomationObject() = default;
  // The object's type name, for display.
  virtual std::wstring TypeName() const = 0;
};

// A decimal number: a 96-bit unsigned mantissa divided by 10^scale (scale 0 to 28), and a sign.
struct Decimal {
  std::uint32_t high = 0;  // bits 64..95 of the mantissa
  std::uint64_t low = 0;   // bits 0..63 of the mantissa
  std::uint8_t scale = 0;
  bool negative = false;
};

// One variant. Copies are deep for texts and arrays and share objects; a by-reference variant
// points at a variant that its creator keeps alive.
class CVariant {
public:
  // VT_EMPTY.
  CVariant() = default;

  // --- Construction, one factory per tag ---
  static CVariant Null();
  static CVariant I1(std::int8_t v);
  static CVariant UI1(std::uint8_t v);
  static CVariant I2(std::int16_t v);
  static CVariant UI2(std::uint16_t v);
  static CVariant I4(std::int32_t v);
  static CVariant UI4(std::uint32_t v);
  static CVariant I8(std::int64_t v);
  static CVariant UI8(std::uint64_t v);
  static CVariant Int(std::int32_t v);
  static CVariant UInt(std::uint32_t v);
  static CVariant HResult(std::int32_t v);
  static CVariant R4(float v);
  static CVariant R8(double v);
  // Currency in units of 1/10000.
  static CVariant Cy(std::int64_t scaled);
  // Days since 1899-12-30 00:00; the fraction is the time of day (also for negative days).
  static CVariant Date(double days);
  static CVariant Dec(const Decimal& d);
  static CVariant Bstr(const std::wstring& text);
  // Stored as VARIANT_TRUE or VARIANT_FALSE.
  static CVariant Bool(bool b);
  // An error code (SCODE).
  static CVariant Error(std::int32_t scode);
  static CVariant Dispatch(std::shared_ptr<IAutomationObject> object);
  static CVariant Unknown(std::shared_ptr<IAutomationObject> object);
  // VT_ARRAY combined with elementType; every element carries that tag (any tag for VT_VARIANT).
  static CVariant Array(VarType elementType, std::vector<CVariant> elements, std::int32_t lowerBound = 0);
  // VT_BYREF combined with the target's tag; target must outlive the variant.
  static CVariant ByRef(CVariant* target);

  // --- Reading ---
  // The whole tag, flags included.
  VarType Type() const { return type_; }
  // The tag without VT_ARRAY and VT_BYREF.
  VarType BaseType() const { return type_ & VT_TYPEMASK; }
  bool IsArray() const { return (type_ & VT_ARRAY) != 0; }
  bool IsByRef() const { return (type_ & VT_BYREF) != 0; }
  // The variant a by-reference variant points at (this one otherwise); one step.
  const CVariant* RefTarget() const { return IsByRef() ? ref_ : this; }
  // The integer of the integer tags, VT_BOOL, VT_ERROR and VT_HRESULT, extended from its width.
  std::int64_t Integer() const { return integer_; }
  // The floating value of VT_R4, VT_R8 and VT_DATE.
  double Real() const { return real_; }
  // The scaled currency of VT_CY.
  std::int64_t Currency() const { return integer_; }
  const Decimal& GetDecimal() const { return decimal_; }
  const std::wstring& Text() const { return text_; }
  const std::shared_ptr<IAutomationObject>& Object() const { return object_; }
  const std::vector<CVariant>& Elements() const { return elements_; }
  std::int32_t LowerBound() const { return lowerBound_; }

private:
  CVariant(VarType type, std::int64_t integer) : type_(type), integer_(integer) {}

  VarType type_ = VT_EMPTY;
  std::int64_t integer_ = 0;
  double real_ = 0.0;
  Decimal decimal_;
  std::wstring text_;
  std::shared_ptr<IAutomationObject> object_;
  std::vector<CVariant> elements_;
  std::int32_t lowerBound_ = 0;
  CVariant* ref_ = nullptr;
};

// The currency's value (scaled / 10000, rounded once to the nearest double).
double CurrencyToDouble(std::int64_t scaled);
// The decimal's value: the mantissa rounded to a double, divided by 10^scale (two roundings at
// most; exact inputs below 2^53 with scale up to 22 round once).
double DecimalToDouble(const Decimal& d);
// "YYYY-MM-DDThh:mm:ss" for a date, rounded to the nearest second (half a second rounds up, and
// 23:59:59.5 carries into the next day). Nothing for NaN, infinities and dates outside the years
// 100 to 9999, which the date encoding does not cover.
std::optional<std::wstring> DateToIso8601(double days);

// The variant changed to text, following one by-reference step: texts as they are, integers in
// decimal, booleans "-1"/"0", doubles with 15 significant digits, floats with 7, currency and
// decimal through their double, dates as ISO 8601, VT_EMPTY as the empty text. Nothing for what
// has no text (VT_NULL, VT_ERROR, objects, arrays, unrepresentable dates).
std::optional<std::wstring> ChangeTypeToText(const CVariant& v);
// The variant changed to a double (numbers, booleans, currency, decimal, dates, VT_EMPTY as 0);
// nothing for the other tags.
std::optional<double> ChangeTypeToDouble(const CVariant& v);

}  // namespace platform
