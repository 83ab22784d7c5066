// Reading an object's introspection data: the members a late-bound caller can name, with their
// ids, argument types and documentation.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class MemberKind { Method, Property, Signal };

// One member of an automation object as the caller sees it.
struct MemberInfo {
  std::int32_t id = 0;  // stable for this object, unique over all its members
  MemberKind kind = MemberKind::Method;
  std::wstring interfaceName;
  std::wstring name;
  std::vector<std::wstring> paramNames;  // in-arguments of a method, arguments of a signal (names may be "")
  std::wstring doc;                      // the member's DocString annotation, "" when none
  bool readable = false, writable = false;  // properties
};

// A member with the D-Bus types a call of it needs.
struct IntrospectedMember {
  MemberInfo info;
  std::vector<std::string> inTypes;   // in-arguments of a method, arguments of a signal
  std::vector<std::string> outTypes;  // out-arguments of a method
  std::string propertyType;           // a property's type
};

// The parsed introspection of one object.
struct Introspection {
  std::vector<std::wstring> interfaces;       // all interfaces in document order, standard ones included
  std::vector<IntrospectedMember> members;    // members of the non-standard interfaces, ids from 1
};

// Whether an interface is one of the bus's standard ones (org.freedesktop.DBus.*), which every
// object answers and which therefore say nothing about its type.
bool IsStandardInterface(const std::wstring& name);
// Parses introspection XML; false when it is not well-formed.
bool ParseIntrospection(const QString& xml, Introspection& result);

}  // namespace platform
