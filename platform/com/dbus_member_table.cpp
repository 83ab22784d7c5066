/*
 * Reads D-Bus introspection XML into a flat member list and a list of interface names.
 * ParseIntrospection walks the root node, ReadInterface makes one member per method, signal or
 * property, and ReadMemberBody adds argument types and docs. They share one forward-only reader,
 * so each must leave it at the end of its own element for the caller's loop to continue correctly.
 */
#include "platform/com/dbus_member_table.h"

#include <QtCore/QXmlStreamReader>

namespace platform {

namespace {

const QString kDocStringAnnotations[] = {QStringLiteral("org.gtk.GDBus.DocString"),
                                         QStringLiteral("org.freedesktop.DBus.DocString")};

bool IsDocStringAnnotation(const QString& name) {
  for (const QString& docString : kDocStringAnnotations) {
    if (name == docString) return true;
  }
  return false;
}

// Reads the children of a method, property or signal element up to its end.
void ReadMemberBody(QXmlStreamReader& xml, IntrospectedMember& member) {
  while (xml.readNextStartElement()) {
    const QXmlStreamAttributes attributes = xml.attributes();
    if (xml.name() == QLatin1String("arg")) {
      const std::string type = attributes.value(QLatin1String("type")).toString().toStdString();
      const QString direction = attributes.value(QLatin1String("direction")).toString();
      // Signal arguments are out-arguments of the emitter; they are what a handler receives.
      const bool in = member.info.kind == MemberKind::Signal || direction != QLatin1String("out");
      // A method argument without a direction counts as in. Types and names are pushed together,
      // even when empty, so index i means the same argument in both lists.
      if (in) {
        member.inTypes.push_back(type);
        member.info.paramNames.push_back(attributes.value(QLatin1String("name")).toString().toStdWString());
      } else {
        member.outTypes.push_back(type);
      }
    } else if (xml.name() == QLatin1String("annotation") &&
               IsDocStringAnnotation(attributes.value(QLatin1String("name")).toString())) {
      // If several doc annotations are present, the last one wins.
      member.info.doc = attributes.value(QLatin1String("value")).toString().toStdWString();
    }
    // Needed even for an empty element: otherwise the next read would meet this child's end tag
    // and end the loop, losing the second argument of a method.
    xml.skipCurrentElement();
  }
}

void ReadInterface(QXmlStreamReader& xml, const std::wstring& interfaceName, bool keep, Introspection& result) {
  while (xml.readNextStartElement()) {
    IntrospectedMember member;
    member.info.interfaceName = interfaceName;
    member.info.name = xml.attributes().value(QLatin1String("name")).toString().toStdWString();
    if (xml.name() == QLatin1String("method")) {
      member.info.kind = MemberKind::Method;
    } else if (xml.name() == QLatin1String("signal")) {
      member.info.kind = MemberKind::Signal;
    } else if (xml.name() == QLatin1String("property")) {
      member.info.kind = MemberKind::Property;
      member.propertyType = xml.attributes().value(QLatin1String("type")).toString().toStdString();
      const QString access = xml.attributes().value(QLatin1String("access")).toString();
      // "readwrite" contains both words and sets both flags; "read" sets only the first.
      member.info.readable = access.contains(QLatin1String("read"));
      member.info.writable = access.contains(QLatin1String("write"));
    } else {
      xml.skipCurrentElement();
      continue;
    }
    ReadMemberBody(xml, member);
    // Skipped members are still read in full, to move the reader past them.
    if (!keep) continue;
    // Ids start at 1 and run on across interfaces: after three kept members the next gets 4.
    member.info.id = static_cast<std::int32_t>(result.members.size()) + 1;
    result.members.push_back(std::move(member));
  }
}

}  // namespace

// The trailing dot matters: "org.freedesktop.DBus.Peer" matches, "org.freedesktop.DBus" alone does
// not.
bool IsStandardInterface(const std::wstring& name) {
  static const std::wstring prefix = L"org.freedesktop.DBus.";
  return name.compare(0, prefix.size(), prefix) == 0;
}

bool ParseIntrospection(const QString& text, Introspection& result) {
  result = Introspection();
  QXmlStreamReader xml(text);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("node")) return false;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("interface")) {
      xml.skipCurrentElement();  // child nodes are objects of their own
      continue;
    }
    const std::wstring name = xml.attributes().value(QLatin1String("name")).toString().toStdWString();
    // Standard interfaces are listed by name too, though their members are not kept.
    result.interfaces.push_back(name);
    ReadInterface(xml, name, !IsStandardInterface(name), result);
  }
  // The loops end alike on a closing tag and on malformed XML, so only this tells them apart. On
  // false, result may hold what was read before the error.
  return !xml.hasError();
}

}  // namespace platform
