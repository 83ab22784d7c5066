/*
 * Builds tagged variants and changes them to text or a double. Each factory sets the tag and the
 * members that tag uses and leaves the others at their defaults, so a reader must check the tag
 * before choosing an accessor. The two ChangeType functions do so: they follow one reference,
 * refuse arrays, then switch on the base tag, sending currency and decimal through their double. A
 * tag they do not list gives nothing.
 */
#include "platform/com/variant.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Days from 1970-01-01 to the date encoding's day 0, 1899-12-30.
constexpr std::int64_t kDateEpochFromUnix = -25569;
constexpr double kSecondsPerDay = 86400.0;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a day count from 1970-01-01 (H. Hinnant's civil_from_days).
CivilDate CivilFromDays(std::int64_t z) {
  // Moves day 0 to 0000-03-01, so that years start in March and the leap day comes last in its
  // year.
  z += 719468;
  // An era is 400 years, or 146097 days. The subtraction for negative z makes the division round
  // down, which keeps doe within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 9 is December and 10 is January, which already belongs to
  // the next civil year.
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// printf-style formatting of one double into a wide text.
std::wstring FormatReal(double d, int significantDigits) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%.*G", significantDigits, d);
  return buffer;
}

}  // namespace

CVariant CVariant::Null() { return CVariant(VT_NULL, 0); }
CVariant CVariant::I1(std::int8_t v) { return CVariant(VT_I1, v); }
CVariant CVariant::UI1(std::uint8_t v) { return CVariant(VT_UI1, v); }
CVariant CVariant::I2(std::int16_t v) { return CVariant(VT_I2, v); }
CVariant CVariant::UI2(std::uint16_t v) { return CVariant(VT_UI2, v); }
CVariant CVariant::I4(std::int32_t v) { return CVariant(VT_I4, v); }
CVariant CVariant::UI4(std::uint32_t v) { return CVariant(VT_UI4, v); }
CVariant CVariant::I8(std::int64_t v) { return CVariant(VT_I8, v); }
// Keeps the same 64 bits in signed form; readers must cast back to unsigned to get large values
// right.
CVariant CVariant::UI8(std::uint64_t v) { return CVariant(VT_UI8, static_cast<std::int64_t>(v)); }
CVariant CVariant::Int(std::int32_t v) { return CVariant(VT_INT, v); }
CVariant CVariant::UInt(std::uint32_t v) { return CVariant(VT_UINT, v); }
CVariant CVariant::HResult(std::int32_t v) { return CVariant(VT_HRESULT, v); }
CVariant CVariant::Cy(std::int64_t scaled) { return CVariant(VT_CY, scaled); }
CVariant CVariant::Bool(bool b) { return CVariant(VT_BOOL, b ? VARIANT_TRUE : VARIANT_FALSE); }
CVariant CVariant::Error(std::int32_t scode) { return CVariant(VT_ERROR, scode); }

CVariant CVariant::R4(float v) {
  CVariant result(VT_R4, 0);
  result.real_ = v;
  return result;
}

CVariant CVariant::R8(double v) {
  CVariant result(VT_R8, 0);
  result.real_ = v;
  return result;
}

CVariant CVariant::Date(double days) {
  CVariant result(VT_DATE, 0);
  result.real_ = days;
  return result;
}

CVariant CVariant::Dec(const Decimal& d) {
  CVariant result(VT_DECIMAL, 0);
  result.decimal_ = d;
  return result;
}

CVariant CVariant::Bstr(const std::wstring& text) {
  CVariant result(VT_BSTR, 0);
  result.text_ = text;
  return result;
}

CVariant CVariant::Dispatch(std::shared_ptr<IAutomationObject> object) {
  CVariant result(VT_DISPATCH, 0);
  result.object_ = std::move(object);
  return result;
}

CVariant CVariant::Unknown(std::shared_ptr<IAutomationObject> object) {
  CVariant result(VT_UNKNOWN, 0);
  result.object_ = std::move(object);
  return result;
}

CVariant CVariant::Array(VarType elementType, std::vector<CVariant> elements, std::int32_t lowerBound) {
  CVariant result(static_cast<VarType>(VT_ARRAY | (elementType & VT_TYPEMASK)), 0);
  result.elements_ = std::move(elements);
  result.lowerBound_ = lowerBound;
  return result;
}

CVariant CVariant::ByRef(CVariant* target) {
  // The target is read here, so it must not be null. Its VT_ARRAY flag is kept: a reference to an
  // array of VT_UI1 has the tag 0x6011.
  CVariant result(static_cast<VarType>(VT_BYREF | (target->Type() & ~VT_BYREF)), 0);
  result.ref_ = target;
  return result;
}

double CurrencyToDouble(std::int64_t scaled) { return static_cast<double>(scaled) / 10000.0; }

double DecimalToDouble(const Decimal& d) {
  const double mantissa = static_cast<double>(d.high) * 18446744073709551616.0 + static_cast<double>(d.low);
  double divisor = 1.0;
  for (int i = 0; i < d.scale; ++i) divisor *= 10.0;  // exact up to 10^22
  const double magnitude = mantissa / divisor;
  return d.negative ? -magnitude : magnitude;
}

std::optional<std::wstring> DateToIso8601(double days) {
  if (!std::isfinite(days)) return std::nullopt;
  // The whole part counts days; the fraction is the time of that day, also when days < 0.
  double wholeDays = std::trunc(days);
  // Bounds the value before the cast to an integer below, which is undefined for a double outside
  // the 64-bit range.
  if (std::fabs(wholeDays) > 1e7) return std::nullopt;  // far outside the years 100..9999
  // The fraction's sign is dropped: -1.25 is day -1 at 06:00, since 0.25 * 86400 gives 21600
  // seconds.
  auto seconds = static_cast<std::int64_t>(std::floor(std::fabs(days - wholeDays) * kSecondsPerDay + 0.5));
  auto dayCount = static_cast<std::int64_t>(wholeDays);
  // Rounding can reach a full day: 0.999999 is 86399.91 seconds, which rounds to 86400 and becomes
  // 00:00:00 of day 1.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++dayCount;
  }
  const CivilDate date = CivilFromDays(dayCount + kDateEpochFromUnix);
  // Checked after the carry, because rounding up the last half second of 9999 lands in year 10000.
  if (date.year < 100 || date.year > 9999) return std::nullopt;
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year), date.month, date.day,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return std::wstring(buffer);
}

std::optional<std::wstring> ChangeTypeToText(const CVariant& variant) {
  const CVariant& v = *variant.RefTarget();
  if (v.IsArray()) return std::nullopt;
  switch (v.BaseType()) {
    case VT_EMPTY: return std::wstring();
    case VT_BSTR: return v.Text();
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_BOOL:
      return std::to_wstring(v.Integer());
    // Without the cast a value with the top bit set would print as negative: 2^64 - 1 would give
    // "-1".
    case VT_UI8: return std::to_wstring(static_cast<std::uint64_t>(v.Integer()));
    // Seven digits hide the float's binary tail: 0.1f widens to about 0.10000000149 and still
    // prints as "0.1".
    case VT_R4: return FormatReal(v.Real(), 7);
    case VT_R8: return FormatReal(v.Real(), 15);
    case VT_CY: return FormatReal(CurrencyToDouble(v.Currency()), 15);
    case VT_DECIMAL: return FormatReal(DecimalToDouble(v.GetDecimal()), 15);
    case VT_DATE: return DateToIso8601(v.Real());
    default: return std::nullopt;
  }
}

std::optional<double> ChangeTypeToDouble(const CVariant& variant) {
  const CVariant& v = *variant.RefTarget();
  if (v.IsArray()) return std::nullopt;
  switch (v.BaseType()) {
    case VT_EMPTY: return 0.0;
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_BOOL:
      return static_cast<double>(v.Integer());
    case VT_UI8: return static_cast<double>(static_cast<std::uint64_t>(v.Integer()));
    case VT_R4: case VT_R8: case VT_DATE: return v.Real();
    case VT_CY: return CurrencyToDouble(v.Currency());
    case VT_DECIMAL: return DecimalToDouble(v.GetDecimal());
    // Texts land here too, even those holding a number, so a caller that accepts numeric texts
    // must parse them itself.
    default: return std::nullopt;
  }
}

}  // namespace platform
