/*
 * Puts a handler behind one D-Bus object path. handleMessage only queues a call; Serve later sorts
 * it by interface, and the method and property branches ask the handler, convert its values in
 * ConvertReply and finish in Reply. A handler may run nested event loops, so Detach or the release
 * of the export can happen in the middle of a call: code after a handler call must not assume
 * handler_ is still set. NoteSender and SenderLeft keep senders_ and the bus watch in step, so
 * that a caller's departure is reported once.
 */
#include "platform/com/dbus_export_object.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>

#include <exception>
#include <utility>

#include "platform/com/dbus_link.h"
#include "platform/com/dbus_variant.h"

namespace platform {

namespace {

// The interfaces Serve recognises besides the exported one.
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPeer = QStringLiteral("org.freedesktop.DBus.Peer");
// Error names for calls this object refuses itself. An error name returned by the handler passes
// through ConvertReply unchanged.
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kPropertyReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// How many Serve calls are on the event-loop thread's stack: an object released inside one is
// still running its queued call and must be deleted later, not from under itself.
int g_serveDepth = 0;

// Names and docs land inside double-quoted XML attributes, so angle brackets, ampersands and
// double quotes must become entities or the document would not parse.
QString Escaped(const std::wstring& text) { return Q(text).toHtmlEscaped(); }

QString DocAnnotation(const std::wstring& doc, const QString& indent) {
  if (doc.empty()) return {};
  return indent + QStringLiteral("<annotation name=\"org.gtk.GDBus.DocString\" value=\"%1\"/>\n").arg(Escaped(doc));
}

// An empty direction leaves the attribute out, as signal arguments need. An in-argument "count" of
// type "i" gives name="count" type="i" direction="in".
QString ArgXml(const ExportedArg& arg, const QString& direction) {
  QString xml = QStringLiteral("      <arg name=\"%1\" type=\"%2\"").arg(Escaped(arg.name), QString::fromStdString(arg.type));
  if (!direction.isEmpty()) xml += QStringLiteral(" direction=\"%1\"").arg(direction);
  return xml + QStringLiteral("/>\n");
}

QString InterfaceXml(const ExportedInterface& iface) {
  QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(Escaped(iface.name));
  for (const ExportedMethod& method : iface.methods) {
    xml += QStringLiteral("    <method name=\"%1\">\n").arg(Escaped(method.name));
    for (const ExportedArg& arg : method.in) xml += ArgXml(arg, QStringLiteral("in"));
    for (const ExportedArg& arg : method.out) xml += ArgXml(arg, QStringLiteral("out"));
    xml += DocAnnotation(method.doc, QStringLiteral("      ")) + QStringLiteral("    </method>\n");
  }
  for (const ExportedProperty& property : iface.properties) {
    // The three-argument form of arg fills all places in one pass, so a "%2" inside a name is not
    // taken for a placeholder. Access is "read" or "readwrite"; there is no write-only form.
    xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
               .arg(Escaped(property.name), QString::fromStdString(property.type),
                    property.writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
    xml += DocAnnotation(property.doc, QStringLiteral("      ")) + QStringLiteral("    </property>\n");
  }
  for (const ExportedSignal& signal : iface.signals_) {
    xml += QStringLiteral("    <signal name=\"%1\">\n").arg(Escaped(signal.name));
    for (const ExportedArg& arg : signal.args) xml += ArgXml(arg, QString());
    xml += DocAnnotation(signal.doc, QStringLiteral("      ")) + QStringLiteral("    </signal>\n");
  }
  return xml + QStringLiteral("  </interface>\n");
}

// Must agree with what ServeStandard and ServeProperties answer: a method added to either belongs
// here too, or clients that rely on introspection will not find it.
const char kStandardInterfacesXml[] =
    "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
    "  </interface>\n"
    "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
    "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
    "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
    "  </interface>\n"
    "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
    "    <method name=\"Ping\"/>\n"
    "    <method name=\"GetMachineId\"><arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/></method>\n"
    "  </interface>\n";

// Linear search; with duplicate names the first one wins. The result points into the vector, so it
// holds only while the vector is unchanged. The lookups in iface_ rely on this, as they use the
// pointer after the handler has run.
template <typename T>
const T* FindByName(const std::vector<T>& items, const QString& name) {
  for (const T& item : items) {
    if (Q(item.name) == name) return &item;
  }
  return nullptr;
}

}  // namespace

QString ExportIntrospectionXml(const ExportedInterface& iface) {
  return QStringLiteral(
             "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
         InterfaceXml(iface) + QLatin1String(kStandardInterfacesXml) + QStringLiteral("</node>\n");
}

// Members are initialised in the order the class declares them: iface_ has to come before xml_,
// which is built from the member because the parameter has been moved from, and connection_ before
// link_ and watcher_. The borrowed link has no close name, so destroying it leaves the connection
// open.
CExportObject::CExportObject(QDBusConnection connection, QString objectPath, ExportedInterface iface,
                             IExportHandler& handler)
    : connection_(std::move(connection)),
      objectPath_(std::move(objectPath)),
      iface_(std::move(iface)),
      xml_(ExportIntrospectionXml(iface_)),
      handler_(&handler),
      link_(DBusLink::Borrow(connection_)),
      watcher_(new QDBusServiceWatcher(QString(), connection_, QDBusServiceWatcher::WatchForUnregistration, this)) {
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) { SenderLeft(name); });
}

CExportObject::~CExportObject() = default;

// Just the interface element, without the node wrapper and standard interfaces that the full
// document in xml_ has.
QString CExportObject::introspect(const QString&) const { return InterfaceXml(iface_); }

bool CExportObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  // Always queued: the handler must run on this object's (the event loop's) thread, and not
  // inside QtDBus's dispatch, so that it may run nested event loops that serve further calls.
  std::weak_ptr<CExportObject> self = weak_from_this();
  QMetaObject::invokeMethod(
      this,
      [self, message] {
        // The queued call holds only a weak pointer, so waiting in the queue does not prolong the
        // object's life. Once locked, the object stays alive through Serve even if the handler
        // drops the export. The reset must come before the decrement: if this is the last
        // reference, the deleter then sees a depth of at least 1 and defers the deletion.
        std::shared_ptr<CExportObject> object = self.lock();
        if (!object) return;
        ++g_serveDepth;
        object->Serve(message);
        object.reset();
        --g_serveDepth;
      },
      Qt::QueuedConnection);
  // True tells QtDBus the call is taken, so it sends no error of its own and answering is now up
  // to Serve.
  return true;
}

std::shared_ptr<CExportObject> CExportObject::Make(QDBusConnection connection, QString objectPath,
                                                   ExportedInterface iface, IExportHandler& handler) {
  // The custom deleter is why the pointer is built by hand. With a nested loop serving a second
  // call the depth is 2, and a release there still goes through deleteLater; at depth 0 no Serve
  // is on the stack and a plain delete will do.
  return std::shared_ptr<CExportObject>(
      new CExportObject(std::move(connection), std::move(objectPath), std::move(iface), handler),
      [](CExportObject* object) {
        if (g_serveDepth > 0) {
          object->deleteLater();
        } else {
          delete object;
        }
      });
}

void CExportObject::Serve(const QDBusMessage& message) {
  // A call queued before Detach can still arrive here afterwards; it gets an error reply instead
  // of reaching the old handler.
  if (!handler_) {
    SendError(message, kUnknownObject, QStringLiteral("The object is no longer exported"));
    return;
  }
  const QString interfaceName = message.interface();
  try {
    if (interfaceName == kIntrospectable || interfaceName == kPeer) {
      ServeStandard(message);
    } else if (interfaceName == kProperties) {
      // Callers are noted before the handler runs, so one that leaves during its own call is
      // noticed. Introspection and peer calls never reach the handler and are not tracked.
      NoteSender(message.service());
      ServeProperties(message);
    } else if (interfaceName.isEmpty() || interfaceName == Q(iface_.name)) {
      NoteSender(message.service());
      ServeMethod(message);
    } else {
      SendError(message, kUnknownInterface, QStringLiteral("No such interface '%1'").arg(interfaceName));
    }
  } catch (const std::exception& e) {
    // Turns the exception into a reply, so that it does not unwind through Qt's event dispatch and
    // skip the decrement of g_serveDepth.
    SendError(message, kFailed, QString::fromLocal8Bit(e.what()));
  }
}

void CExportObject::ServeStandard(const QDBusMessage& message) {
  const QString member = message.member();
  if (message.interface() == kIntrospectable && member == QLatin1String("Introspect")) {
    Reply(message, message.createReply(xml_));
  } else if (message.interface() == kPeer && member == QLatin1String("Ping")) {
    Reply(message, message.createReply());
  } else if (message.interface() == kPeer && member == QLatin1String("GetMachineId")) {
    Reply(message, message.createReply(QString::fromLatin1(QDBusConnection::localMachineId())));
  } else {
    SendError(message, kUnknownMethod, QStringLiteral("No such method '%1'").arg(member));
  }
}

void CExportObject::ServeMethod(const QDBusMessage& message) {
  const ExportedMethod* method = FindByName(iface_.methods, message.member());
  if (!method) {
    SendError(message, kUnknownMethod,
              QStringLiteral("No such method '%1' in interface '%2'").arg(message.member(), Q(iface_.name)));
    return;
  }
  // Pairs the connection with the caller's bus name, so that an object path among the arguments
  // can be tied to the process that sent it.
  const DBusPeer peer{link_, message.service().toStdWString()};
  const std::vector<CVariant> args = FromDBusArguments(message.arguments(), &peer);
  // The handler may detach this object before it returns. Nothing below uses handler_, and method
  // stays valid because iface_ is not changed.
  const ExportReply reply = handler_->Call(message.service().toStdWString(), method->name, args);
  QList<QVariant> out;
  if (ConvertReply(message, reply, method->out, out)) Reply(message, message.createReply(out));
}

const ExportedProperty* CExportObject::PropertyOf(const QDBusMessage& message, const QString& interfaceName,
                                                  const QString& name) {
  if (interfaceName != Q(iface_.name)) {
    SendError(message, kUnknownInterface, QStringLiteral("No such interface '%1'").arg(interfaceName));
    return nullptr;
  }
  const ExportedProperty* property = FindByName(iface_.properties, name);
  // Each null result has already been answered with an error, so callers must return without
  // replying again.
  if (!property) SendError(message, kUnknownProperty, QStringLiteral("No such property '%1'").arg(name));
  return property;
}

void CExportObject::ServeProperties(const QDBusMessage& message) {
  const QString member = message.member();
  const QList<QVariant> args = message.arguments();
  const std::wstring sender = message.service().toStdWString();
  // The signature test guarantees two string arguments, which makes the indexing of args valid.
  // The other branches rely on theirs in the same way.
  if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
    const ExportedProperty* property = PropertyOf(message, args[0].toString(), args[1].toString());
    if (!property) return;
    QList<QVariant> out;
    // The property is passed as a single declared value, so the first value takes the property's
    // type. Any further values are converted too, but only the first is sent.
    if (!ConvertReply(message, handler_->GetProperty(sender, property->name), {{property->name, property->type}}, out)) {
      return;
    }
    if (out.isEmpty()) {
      SendError(message, kFailed, QStringLiteral("Property '%1' has no value").arg(Q(property->name)));
    } else {
      // Get is declared to return a variant. Without the QDBusVariant wrapper an "i" property
      // would be answered with signature "i" instead of "v".
      Reply(message, message.createReply(QVariant::fromValue(QDBusVariant(out.front()))));
    }
  } else if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
    const ExportedProperty* property = PropertyOf(message, args[0].toString(), args[1].toString());
    if (!property) return;
    if (!property->writable) {
      SendError(message, kPropertyReadOnly, QStringLiteral("Property '%1' is read-only").arg(Q(property->name)));
      return;
    }
    const DBusPeer peer{link_, sender};
    QList<QVariant> out;
    // Set returns nothing, so no types are declared and converted values are dropped; the call
    // still serves to pass on the handler's error.
    if (ConvertReply(message, handler_->SetProperty(sender, property->name, FromDBusValue(args[2], &peer)), {}, out)) {
      Reply(message, message.createReply());
    }
  } else if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
    if (args[0].toString() != Q(iface_.name)) {
      SendError(message, kUnknownInterface, QStringLiteral("No such interface '%1'").arg(args[0].toString()));
      return;
    }
    QVariantMap values;
    for (const ExportedProperty& property : iface_.properties) {
      if (!handler_) break;  // the export stopped inside a read
      const ExportReply reply = handler_->GetProperty(sender, property.name);
      QVariant value;
      ComError error;
      // A property that cannot be read now is left out rather than failing the whole answer.
      if (reply.errorName.empty() && !reply.out.empty() && ToDBusArgument(reply.out[0], property.type, value, error)) {
        values.insert(Q(property.name), value);
      }
    }
    // A map from string to QVariant goes out as "a{sv}", the declared type of GetAll. It is empty
    // if no property could be read.
    Reply(message, message.createReply(QVariant::fromValue(values)));
  } else {
    // A known member gets here only with the wrong signature: Get with "s" yields InvalidArgs,
    // while an unlisted member yields UnknownMethod.
    SendError(message, member == QLatin1String("Get") || member == QLatin1String("Set") || member == QLatin1String("GetAll")
                           ? kInvalidArgs : kUnknownMethod,
              QStringLiteral("Invalid call of '%1'").arg(member));
  }
}

bool CExportObject::ConvertReply(const QDBusMessage& message, const ExportReply& reply,
                                 const std::vector<ExportedArg>& types, QList<QVariant>& out) {
  if (!reply.errorName.empty()) {
    SendError(message, Q(reply.errorName), Q(reply.errorMessage));
    return false;
  }
  for (std::size_t i = 0; i < reply.out.size(); ++i) {
    // Values beyond the declared ones go by their own type.
    std::string type;
    // With one declared type and three values, value 0 uses the declared type and values 1 and 2
    // their own. A value with no D-Bus type of its own is tried as a string. On failure out may
    // already hold earlier values, so callers use it only after true.
    if (i < types.size()) {
      type = types[i].type;
    } else if (!OwnDBusType(reply.out[i], type)) {
      type.assign(1, 's');
    }
    QVariant value;
    ComError error;
    if (!ToDBusArgument(reply.out[i], type, value, error)) {
      SendError(message, kFailed, QStringLiteral("Reply value %1 does not convert to '%2'").arg(i).arg(QString::fromStdString(type)));
      return false;
    }
    out.push_back(value);
  }
  return true;
}

// Goes through Reply, so a caller that wanted no reply gets no error either.
void CExportObject::SendError(const QDBusMessage& message, const QString& name, const QString& text) {
  Reply(message, message.createErrorReply(name, text));
}

void CExportObject::Reply(const QDBusMessage& message, const QDBusMessage& reply) {
  // A caller that asked for no reply would have the bus refuse it as unexpected.
  if (message.isReplyRequired()) connection_.send(reply);
}

bool CExportObject::Emit(const std::wstring& name, const std::vector<CVariant>& args) {
  const ExportedSignal* signal = FindByName(iface_.signals_, Q(name));
  // Unlike a reply, a signal must match its declared argument count exactly. All arguments are
  // converted before the message is built, so a failure sends nothing.
  if (!signal || args.size() != signal->args.size()) return false;
  QList<QVariant> converted;
  for (std::size_t i = 0; i < args.size(); ++i) {
    QVariant value;
    ComError error;
    if (!ToDBusArgument(args[i], signal->args[i].type, value, error)) return false;
    converted.push_back(value);
  }
  QDBusMessage message = QDBusMessage::createSignal(objectPath_, Q(iface_.name), Q(name));
  message.setArguments(converted);
  return connection_.send(message);
}

// handler_ is a plain pointer, so this must run before the handler is destroyed. Clearing senders_
// also makes a NameHasOwner answer still on its way harmless: SenderLeft no longer finds the name.
void CExportObject::Detach() {
  handler_ = nullptr;
  watcher_->setWatchedServices({});
  senders_.clear();
}

void CExportObject::NoteSender(const QString& sender) {
  // A failed insert means the caller is already watched, so the bus is asked once per caller, not
  // once per call. An empty sender has no name to watch.
  if (sender.isEmpty() || !senders_.insert(sender).second) return;
  watcher_->addWatchedService(sender);
  // The caller may have left before the watch was in place; the bus answers in order, so asking
  // now closes that gap.
  QDBusMessage ask = BusMethodCall(QStringLiteral("NameHasOwner"));
  ask << sender;
  auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(ask), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<bool> owned = *call;
    // If the query itself fails, the caller stays noted and the watch alone reports its departure.
    if (owned.isValid() && !owned.value()) SenderLeft(sender);
  });
}

void CExportObject::SenderLeft(const QString& sender) {
  // The watch and the NameHasOwner answer can both report the same departure; the first erases the
  // name and the second stops here. The name is gone before the handler hears of it, so
  // CallerCount no longer includes it.
  if (senders_.erase(sender) == 0) return;
  watcher_->removeWatchedService(sender);
  if (handler_) handler_->ClientVanished(sender.toStdWString());
}

}  // namespace platform
