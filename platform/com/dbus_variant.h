// Variants to and from D-Bus values. Received values map by their D-Bus type; values sent are
// coerced to the type the peer declared, as late-bound automation coerces arguments.
//
// D-Bus to variant: y UI1, b BOOL, n I2, q UI2, i I4, u UI4, x I8, t UI8, d R8, s and g BSTR,
// h UI4 (the descriptor's number), v its content, an array VT_ARRAY|VT_VARIANT of its converted
// elements, a structure the array of its fields, a dictionary the array of {key, value} arrays,
// an object path an object (VT_DISPATCH) on the same connection and bus name at that path.
//
// Variant to a declared type:
// - integers (y n q i u x t): from integers, booleans (true is -1, or all bits set for unsigned
//   types), VT_EMPTY (0), reals, currency, decimal and dates rounded to the nearest integer with
//   halves to even (2.5 gives 2, 3.5 gives 4, 1.7 gives 2), and texts holding a number; a value
//   outside the type's range fails;
// - b: zero is false, any other number true; texts "true"/"false" in any case or a number;
// - d: every number, VT_EMPTY as 0, texts holding a number;
// - s: the variant's text (ChangeTypeToText: dates as ISO 8601, booleans "-1"/"0");
// - o: a text that is an object path, or an object reached over D-Bus (its path);
// - g: a text that is a valid signature; h: never (descriptors are not passed);
// - arrays, structures and dictionaries: from an array, element by element (a structure needs as
//   many elements as it has fields, a dictionary entry an array {key, value}); VT_EMPTY gives an
//   empty array or dictionary;
// - v: the variant's own type: I1 and I2 n, UI1 y, UI2 q, I4, INT, ERROR and HRESULT i, UI4 and
//   UINT u, I8 x, UI8 t, R4, R8, CY and DECIMAL d, BOOL b, BSTR s, DATE s (ISO 8601), VT_EMPTY
//   and VT_NULL the empty text s "" (D-Bus has no empty value), an object over D-Bus o, an array
//   av (each element by its own type).
// By-reference variants are read through their target. Whatever does not convert fails with
// E_INVALIDARG.
#pragma once

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dbus_typed_value.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace platform {

class DBusLink;

// Where received object paths lead: objects on this connection and bus name.
struct DBusPeer {
  std::shared_ptr<DBusLink> link;
  std::wstring busName;
};

// A received value (as QtDBus delivers it) as a variant. Without a peer an object path becomes
// its text.
CVariant FromDBusValue(const QVariant& value, const DBusPeer* peer = nullptr);
// Every argument of a received message.
std::vector<CVariant> FromDBusArguments(const QList<QVariant>& arguments, const DBusPeer* peer = nullptr);

// The variant as a value of the declared type (one complete type); E_INVALIDARG when it does not convert.
bool ToDBusTyped(const CVariant& value, const std::string& signature, DBusTypedValue& out, ComError& error);
// The same, ready to be a message argument.
bool ToDBusArgument(const CVariant& value, const std::string& signature, QVariant& out, ComError& error);
// The type a variant takes where the declared type is 'v'; false for what D-Bus cannot carry.
bool OwnDBusType(const CVariant& value, std::string& signature);

}  // namespace platform
