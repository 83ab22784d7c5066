// A D-Bus value whose type is fixed before it is sent. QtDBus derives the type of an argument from
// its C++ type, which cannot express container types chosen at run time ("a(is)", "aav"); a typed
// value carries its signature and writes itself with exactly that signature.
#pragma once

#include <QtCore/QVariant>

#include <string>
#include <vector>

namespace platform {

struct DBusTypedValue {
  std::string signature;             // one complete type
  QVariant basic;                    // a basic type's value, already of the C++ type QtDBus maps to it
  std::vector<DBusTypedValue> items; // array elements, structure fields, dictionary key and value
                                     // alternating, or the one value inside a 'v'
};

// The typed value as a message argument (or as the content of a QDBusVariant). An invalid QVariant
// when the process has used up the container types it can describe (see the .cpp).
QVariant ToMessageArgument(const DBusTypedValue& value);

}  // namespace platform
