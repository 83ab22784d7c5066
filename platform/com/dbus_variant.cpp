/*
 * Converts values between the form QtDBus delivers or sends and automation variants. Incoming
 * values are turned into variants recursively, with arrays, structures and dictionaries all
 * becoming variant arrays and object paths becoming dispatch objects when a peer is known.
 * Outgoing variants are driven by a D-Bus signature: the signature is validated first, then
 * followed type by type to build a tree of typed values, which is finally turned into a message
 * argument. Numbers pass through one intermediate form, so that range checks and rounding are the
 * same for all integer types. A value that does not fit its declared type fails the whole
 * conversion.
 */
#include "platform/com/dbus_variant.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtDBus/QDBusVariant>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <optional>

#include "platform/com/dbus_dispatch.h"
#include "platform/com/dbus_names.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// Received values

CVariant FromArgument(const QDBusArgument& arg, const DBusPeer* peer);

// Received containers share this one shape, so a structure and an array with the same contents can
// no longer be told apart by the caller.
CVariant ArrayOf(std::vector<CVariant> elements) { return CVariant::Array(VT_VARIANT, std::move(elements)); }

// Without a peer that has a link there is nothing to call the object through, so the path is
// handed over as plain text.
CVariant FromObjectPath(const QString& path, const DBusPeer* peer) {
  if (!peer || !peer->link) return CVariant::Bstr(path.toStdWString());
  return CVariant::Dispatch(CDBusDispatch::AtPath(peer->link, peer->busName, path.toStdWString()));
}

// Reads the elements of a container the argument stands at, up to its end.
std::vector<CVariant> ReadElements(const QDBusArgument& arg, const DBusPeer* peer) {
  // Each asVariant call also moves the argument past the element it read, which is what brings the
  // loop to its end. A nested container comes back as another QDBusArgument and reaches
  // FromArgument again through FromDBusValue.
  std::vector<CVariant> elements;
  while (!arg.atEnd()) elements.push_back(FromDBusValue(arg.asVariant(), peer));
  return elements;
}

// Every begin call must be matched by its end call, since that returns the reader from the
// container to the level around it.
CVariant FromArgument(const QDBusArgument& arg, const DBusPeer* peer) {
  std::vector<CVariant> elements;
  switch (arg.currentType()) {
    case QDBusArgument::ArrayType:
      arg.beginArray();
      elements = ReadElements(arg, peer);
      arg.endArray();
      break;
    case QDBusArgument::StructureType:
      arg.beginStructure();
      elements = ReadElements(arg, peer);
      arg.endStructure();
      break;
    case QDBusArgument::MapType:
      arg.beginMap();
      while (!arg.atEnd()) {
        arg.beginMapEntry();
        // An entry becomes a two-element array of key and value, the same shape ConvertDictionary
        // expects. A received dictionary {"a": 1} is thus an array holding the one array ["a", 1].
        elements.push_back(ArrayOf(ReadElements(arg, peer)));
        arg.endMapEntry();
      }
      arg.endMap();
      break;
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
      return FromDBusValue(arg.asVariant(), peer);
    default:
      return CVariant();
  }
  return ArrayOf(std::move(elements));
}

// ---------------------------------------------------------------------------------------------
// Numbers for the declared integer and real types

// A number read from a variant: exact integers stay integers, the rest is a double.
struct Number {
  // The kind tells which one of the three value fields below counts; the others stay zero.
  enum class Kind { Signed, Unsigned, Real } kind = Kind::Signed;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0.0;
};

// Trailing blanks have to go because ParseNumber accepts an integer only when parsing stops
// exactly at the end of the text. Text made up of blanks alone becomes empty.
std::wstring Trimmed(const std::wstring& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::iswspace(text[first])) ++first;
  while (last > first && std::iswspace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A text holding a decimal integer or a floating-point number (the C locale's form).
std::optional<Number> ParseNumber(const std::wstring& text) {
  const std::wstring s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  const wchar_t* begin = s.c_str();
  const wchar_t* end = begin + s.size();
  wchar_t* stop = nullptr;
  // The wcsto functions report overflow only through errno and do not clear it on success, so it
  // is reset before each attempt. "9223372036854775808" overflows here and is then read as
  // unsigned, while "3.5" stops at the dot and ends up as a double.
  errno = 0;
  const long long asSigned = std::wcstoll(begin, &stop, 10);
  if (stop == end && errno == 0) return Number{Number::Kind::Signed, asSigned, 0, 0.0};
  // wcstoull accepts a minus sign and wraps the result around, so negative text must not reach it.
  // A negative integer below the 64-bit range is read as a double instead.
  if (s.front() != L'-') {
    errno = 0;
    const unsigned long long asUnsigned = std::wcstoull(begin, &stop, 10);
    if (stop == end && errno == 0) return Number{Number::Kind::Unsigned, 0, asUnsigned, 0.0};
  }
  bool ok = false;
  const double real = QString::fromStdWString(s).toDouble(&ok);
  if (!ok) return std::nullopt;
  return Number{Number::Kind::Real, 0, 0, real};
}

// The variant as a number; booleans are -1 and 0 as the variant stores them.
std::optional<Number> NumberOf(const CVariant& v) {
  if (v.IsArray()) return std::nullopt;
  switch (v.BaseType()) {
    // An empty variant counts as zero, whereas VT_NULL falls to the default and has no number.
    case VT_EMPTY: return Number{};
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_BOOL: case VT_HRESULT:
      return Number{Number::Kind::Signed, v.Integer(), 0, 0.0};
    case VT_UI8: return Number{Number::Kind::Unsigned, 0, static_cast<std::uint64_t>(v.Integer()), 0.0};
    case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_DECIMAL:
      return Number{Number::Kind::Real, 0, 0, *ChangeTypeToDouble(v)};
    case VT_BSTR: return ParseNumber(v.Text());
    default: return std::nullopt;
  }
}

// Rounds to the nearest integer, halves to even, as automation's coercion does.
double RoundHalfEven(double d) {
  // The floor is the lower neighbour for negative numbers too. 2.5 has the even floor 2 and stays
  // there, 3.5 goes up to 4, and -2.5 has the odd floor -3 and goes up to -2.
  const double floor = std::floor(d);
  const double diff = d - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// Gives nothing when the value lies outside min to max, rather than clamping or wrapping it. The
// bound must not be negative for max, because it is compared as unsigned with unsigned input.
std::optional<std::int64_t> ToSigned(const CVariant& v, std::int64_t min, std::int64_t max) {
  const std::optional<Number> n = NumberOf(v);
  if (!n) return std::nullopt;
  switch (n->kind) {
    case Number::Kind::Signed:
      if (n->i < min || n->i > max) return std::nullopt;
      return n->i;
    case Number::Kind::Unsigned:
      if (n->u > static_cast<std::uint64_t>(max)) return std::nullopt;
      return static_cast<std::int64_t>(n->u);
    case Number::Kind::Real: {
      if (!std::isfinite(n->d)) return std::nullopt;
      // The range is checked after rounding, so for 'n' the value 32767.4 passes as 32767, while
      // 32767.5 rounds to 32768 and is refused.
      const double r = RoundHalfEven(n->d);
      // max + 1 is a power of two, exact as a double even for 64 bits.
      if (r < static_cast<double>(min) || r >= static_cast<double>(max) + 1.0) return std::nullopt;
      return static_cast<std::int64_t>(r);
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ToUnsigned(const CVariant& v, std::uint64_t max) {
  // True becomes the value with all bits set, for example 255 for 'y', matching the stored -1.
  // Without this case the -1 would be refused below as negative.
  if (!v.IsArray() && v.BaseType() == VT_BOOL) return v.Integer() != 0 ? max : 0;
  const std::optional<Number> n = NumberOf(v);
  if (!n) return std::nullopt;
  switch (n->kind) {
    case Number::Kind::Signed:
      if (n->i < 0 || static_cast<std::uint64_t>(n->i) > max) return std::nullopt;
      return static_cast<std::uint64_t>(n->i);
    case Number::Kind::Unsigned:
      if (n->u > max) return std::nullopt;
      return n->u;
    case Number::Kind::Real: {
      if (!std::isfinite(n->d)) return std::nullopt;
      const double r = RoundHalfEven(n->d);
      // Small negative numbers may still pass, since rounding comes first: -0.5 rounds to zero and
      // is accepted, -0.6 rounds to -1 and is refused.
      if (r < 0.0 || r >= static_cast<double>(max) + 1.0) return std::nullopt;
      return static_cast<std::uint64_t>(r);
    }
  }
  return std::nullopt;
}

// There is no range check, and integers beyond 2^53 may lose their lowest digits in a double.
std::optional<double> ToReal(const CVariant& v) {
  const std::optional<Number> n = NumberOf(v);
  if (!n) return std::nullopt;
  switch (n->kind) {
    case Number::Kind::Signed: return static_cast<double>(n->i);
    case Number::Kind::Unsigned: return static_cast<double>(n->u);
    case Number::Kind::Real: return n->d;
  }
  return std::nullopt;
}

// The words are tried first because they are not numbers. Other text must parse as a number, so
// "2" is true, "0" is false and empty text is refused.
std::optional<bool> ToBoolean(const CVariant& v) {
  if (!v.IsArray() && v.BaseType() == VT_BSTR) {
    const QString text = QString::fromStdWString(Trimmed(v.Text()));
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  }
  const std::optional<double> d = ToReal(v);
  if (!d || std::isnan(*d)) return std::nullopt;
  return *d != 0.0;
}

// ---------------------------------------------------------------------------------------------
// Variant to a declared type

template <typename T>
bool SetBasic(DBusTypedValue& out, const std::optional<T>& value) {
  if (!value) return false;
  // The C++ type of the value decides the D-Bus type QtDBus writes, so T must be exactly the type
  // that belongs to the type code.
  out.basic = QVariant::fromValue(*value);
  return true;
}

// The cast does no check of its own; the limits given to ToSigned or ToUnsigned must already fit
// the target type.
template <typename Target, typename Source>
std::optional<Target> Narrowed(const std::optional<Source>& value) {
  if (!value) return std::nullopt;
  return static_cast<Target>(*value);
}

bool ConvertBasic(const CVariant& v, char code, DBusTypedValue& out) {
  using Limits32 = std::numeric_limits<std::int32_t>;
  using Limits64 = std::numeric_limits<std::int64_t>;
  switch (code) {
    case 'y': return SetBasic(out, Narrowed<uchar>(ToUnsigned(v, 0xFFu)));
    case 'n': return SetBasic(out, Narrowed<short>(ToSigned(v, -32768, 32767)));
    case 'q': return SetBasic(out, Narrowed<ushort>(ToUnsigned(v, 0xFFFFu)));
    case 'i': return SetBasic(out, Narrowed<int>(ToSigned(v, Limits32::min(), Limits32::max())));
    case 'u': return SetBasic(out, Narrowed<uint>(ToUnsigned(v, 0xFFFFFFFFu)));
    case 'x': return SetBasic(out, Narrowed<qlonglong>(ToSigned(v, Limits64::min(), Limits64::max())));
    case 't': return SetBasic(out, Narrowed<qulonglong>(ToUnsigned(v, std::numeric_limits<std::uint64_t>::max())));
    case 'd': return SetBasic(out, ToReal(v));
    case 'b': return SetBasic(out, ToBoolean(v));
    case 's': {
      const std::optional<std::wstring> text = ChangeTypeToText(v);
      if (!text) return false;
      out.basic = QString::fromStdWString(*text);
      return true;
    }
    case 'o': {
      std::wstring path;
      if (!v.IsArray() && v.BaseType() == VT_BSTR) {
        path = v.Text();
      } else if (!v.IsArray() && (v.BaseType() == VT_DISPATCH || v.BaseType() == VT_UNKNOWN)) {
        // Only an object of this bus layer knows its path. Any other object, or a null one, leaves
        // path empty, which the check below refuses.
        const auto* object = dynamic_cast<const CDBusDispatch*>(v.Object().get());
        if (object) path = object->ObjectPath();
      }
      if (!IsValidObjectPath(path)) return false;
      out.basic = QVariant::fromValue(QDBusObjectPath(QString::fromStdWString(path)));
      return true;
    }
    case 'g': {
      std::vector<std::string> types;
      if (v.IsArray() || v.BaseType() != VT_BSTR) return false;
      const QString text = QString::fromStdWString(v.Text());
      // The split serves only as a validity check here; the list of types is dropped.
      if (!SplitSignature(text.toStdString(), types)) return false;
      out.basic = QVariant::fromValue(QDBusSignature(text));
      return true;
    }
    default:
      return false;  // 'h': descriptors are not passed
  }
}

// The elements of an array variant, or none for VT_EMPTY; false for anything else.
bool ElementsOf(const CVariant& v, std::vector<CVariant>& elements) {
  if (v.IsArray()) {
    elements = v.Elements();
    return true;
  }
  // An empty variant stands for an empty array or dictionary. VT_NULL does not, and structures do
  // not come through here, so they need a real array.
  if (v.BaseType() == VT_EMPTY) {
    elements.clear();
    return true;
  }
  return false;
}

bool Convert(const CVariant& variant, const std::string& signature, DBusTypedValue& out);

bool ConvertStructure(const CVariant& v, const std::string& signature, DBusTypedValue& out) {
  std::vector<std::string> fields;
  if (!v.IsArray() || !SplitSignature(signature.substr(1, signature.size() - 2), fields)) return false;
  // Fields are matched by position, so the count must agree: "(is)" takes exactly two elements,
  // the first for 'i' and the second for 's'.
  if (v.Elements().size() != fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.items.emplace_back();
    if (!Convert(v.Elements()[i], fields[i], out.items.back())) return false;
  }
  return true;
}

bool ConvertDictionary(const CVariant& v, const std::string& signature, DBusTypedValue& out) {
  std::vector<CVariant> entries;
  if (!ElementsOf(v, entries)) return false;
  // A key is always a single character, so the value type runs from index 3 up to the closing
  // brace. For "a{sas}" the key is "s" and the value takes 6 - 4 = 2 characters, "as".
  const std::string key = signature.substr(2, 1);
  const std::string value = signature.substr(3, signature.size() - 4);
  for (const CVariant& entryVariant : entries) {
    // The entry's shape is examined before Convert sees its parts, so a reference has to be
    // followed here already.
    const CVariant& entry = *entryVariant.RefTarget();
    if (!entry.IsArray() || entry.Elements().size() != 2) return false;
    // Keys and values go alternately into one flat list, the order the writer in
    // dbus_typed_value.cpp steps through in pairs. The reference from back() stays valid during
    // Convert, which adds only to the new item's own list.
    out.items.emplace_back();
    if (!Convert(entry.Elements()[0], key, out.items.back())) return false;
    out.items.emplace_back();
    if (!Convert(entry.Elements()[1], value, out.items.back())) return false;
  }
  return true;
}

bool ConvertArray(const CVariant& v, const std::string& signature, DBusTypedValue& out) {
  std::vector<CVariant> elements;
  if (!ElementsOf(v, elements)) return false;
  const std::string element = signature.substr(1);
  for (const CVariant& e : elements) {
    out.items.emplace_back();
    if (!Convert(e, element, out.items.back())) return false;
  }
  return true;
}

// Fills the one item inside a 'v' with the type the variant itself suggests. An array becomes
// "av", so each of its elements comes back here and picks its own type.
bool ConvertOwn(const CVariant& v, DBusTypedValue& out) {
  std::string own;
  if (!OwnDBusType(v, own)) return false;
  out.items.emplace_back();
  if (v.IsArray() || (v.BaseType() != VT_EMPTY && v.BaseType() != VT_NULL)) return Convert(v, own, out.items.back());
  // D-Bus has no null value, so an empty or null variant travels as an empty string.
  out.items.back().signature = "s";
  out.items.back().basic = QString();
  return true;
}

// The signature must be one valid complete type, because front() and signature[1] are read without
// a length check. ToDBusTyped makes sure of that at the top, and the recursion passes on only
// complete parts of it. On failure out may be partly filled.
bool Convert(const CVariant& variant, const std::string& signature, DBusTypedValue& out) {
  const CVariant& v = *variant.RefTarget();
  out = DBusTypedValue();
  out.signature = signature;
  const char code = signature.front();
  if (code == 'v') return ConvertOwn(v, out);
  if (code == '(') return ConvertStructure(v, signature, out);
  if (code == 'a' && signature[1] == '{') return ConvertDictionary(v, signature, out);
  if (code == 'a') return ConvertArray(v, signature, out);
  return ConvertBasic(v, code, out);
}

}  // namespace

// An invalid QVariant or an unknown type gives an empty variant, not an error. The QtDBus types
// are compared after the switch because their ids are assigned at run time and cannot be case
// labels.
CVariant FromDBusValue(const QVariant& value, const DBusPeer* peer) {
  const QMetaType type = value.metaType();
  switch (type.id()) {
    case QMetaType::Bool: return CVariant::Bool(value.toBool());
    case QMetaType::UChar: return CVariant::UI1(value.value<uchar>());
    case QMetaType::Short: return CVariant::I2(value.value<short>());
    case QMetaType::UShort: return CVariant::UI2(value.value<ushort>());
    case QMetaType::Int: return CVariant::I4(value.toInt());
    case QMetaType::UInt: return CVariant::UI4(value.toUInt());
    case QMetaType::LongLong: return CVariant::I8(value.toLongLong());
    case QMetaType::ULongLong: return CVariant::UI8(value.toULongLong());
    case QMetaType::Double: return CVariant::R8(value.toDouble());
    case QMetaType::QString: return CVariant::Bstr(value.toString().toStdWString());
    case QMetaType::QByteArray: {
      std::vector<CVariant> elements;
      for (char byte : value.toByteArray()) elements.push_back(CVariant::UI1(static_cast<std::uint8_t>(byte)));
      return ArrayOf(std::move(elements));
    }
    case QMetaType::QStringList: {
      std::vector<CVariant> elements;
      for (const QString& text : value.toStringList()) elements.push_back(CVariant::Bstr(text.toStdWString()));
      return ArrayOf(std::move(elements));
    }
    case QMetaType::QVariantList: {
      std::vector<CVariant> elements;
      for (const QVariant& element : value.toList()) elements.push_back(FromDBusValue(element, peer));
      return ArrayOf(std::move(elements));
    }
    case QMetaType::QVariantMap: {
      std::vector<CVariant> entries;
      const QVariantMap map = value.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Builds the same key and value pairs as FromArgument does for a map, so callers see one
        // form for both.
        entries.push_back(ArrayOf({CVariant::Bstr(it.key().toStdWString()), FromDBusValue(it.value(), peer)}));
      }
      return ArrayOf(std::move(entries));
    }
    default: break;
  }
  if (type == QMetaType::fromType<QDBusVariant>()) return FromDBusValue(value.value<QDBusVariant>().variant(), peer);
  if (type == QMetaType::fromType<QDBusObjectPath>()) return FromObjectPath(value.value<QDBusObjectPath>().path(), peer);
  if (type == QMetaType::fromType<QDBusSignature>()) return CVariant::Bstr(value.value<QDBusSignature>().signature().toStdWString());
  if (type == QMetaType::fromType<QDBusUnixFileDescriptor>()) {
    return CVariant::UI4(static_cast<std::uint32_t>(value.value<QDBusUnixFileDescriptor>().fileDescriptor()));
  }
  if (type == QMetaType::fromType<QDBusArgument>()) return FromArgument(value.value<QDBusArgument>(), peer);
  return CVariant();
}

std::vector<CVariant> FromDBusArguments(const QList<QVariant>& arguments, const DBusPeer* peer) {
  std::vector<CVariant> result;
  result.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QVariant& argument : arguments) result.push_back(FromDBusValue(argument, peer));
  return result;
}

bool OwnDBusType(const CVariant& variant, std::string& signature) {
  const CVariant& v = *variant.RefTarget();
  if (v.IsArray()) {
    signature = "av";
    return true;
  }
  switch (v.BaseType()) {
    case VT_EMPTY: case VT_NULL: case VT_BSTR: case VT_DATE: signature = "s"; break;
    // D-Bus has no signed 8-bit type, so VT_I1 is widened to 16 bits.
    case VT_I1: case VT_I2: signature = "n"; break;
    case VT_UI1: signature = "y"; break;
    case VT_UI2: signature = "q"; break;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: signature = "i"; break;
    case VT_UI4: case VT_UINT: signature = "u"; break;
    case VT_I8: signature = "x"; break;
    case VT_UI8: signature = "t"; break;
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: signature = "d"; break;
    case VT_BOOL: signature = "b"; break;
    case VT_DISPATCH: case VT_UNKNOWN:
      // Other objects have no path on the bus that could be sent.
      if (!dynamic_cast<const CDBusDispatch*>(v.Object().get())) return false;
      signature = "o";
      break;
    default: return false;
  }
  return true;
}

// Sets error only on failure, with the same code for a bad signature and for a value that does not
// fit it.
bool ToDBusTyped(const CVariant& value, const std::string& signature, DBusTypedValue& out, ComError& error) {
  if (!IsSingleCompleteType(signature) || !Convert(value, signature, out)) {
    error = MakeComError(E_INVALIDARG);
    return false;
  }
  return true;
}

bool ToDBusArgument(const CVariant& value, const std::string& signature, QVariant& out, ComError& error) {
  DBusTypedValue typed;
  if (!ToDBusTyped(value, signature, typed, error)) return false;
  out = ToMessageArgument(typed);
  // ToMessageArgument gives an invalid QVariant when the process has no container types left to
  // describe the value, so a convertible value can still fail here.
  if (!out.isValid()) {
    error = MakeComError(E_INVALIDARG);
    return false;
  }
  return true;
}

}  // namespace platform
