// The exported object itself: answers introspection, the property interface and the methods of
// the exported interface by handing each call to the handler on the event-loop thread, and
// replies when the handler returns (so the handler may run nested event loops meanwhile).
#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com/dbus_export.h"

class QDBusServiceWatcher;

namespace platform {

class DBusLink;

// The introspection document of an exported interface, with the standard interfaces and the
// members' DocString annotations.
QString ExportIntrospectionXml(const ExportedInterface& iface);

class CExportObject : public QDBusVirtualObject, public std::enable_shared_from_this<CExportObject> {
public:
  // A new object, kept alive by the calls it is serving as well as by its export.
  static std::shared_ptr<CExportObject> Make(QDBusConnection connection, QString objectPath, ExportedInterface iface,
                                             IExportHandler& handler);
  ~CExportObject() override;

  // The interface fragment (QtDBus asks when listing nodes).
  QString introspect(const QString& path) const override;
  // Called by QtDBus, possibly on its own thread: queues the message for the event-loop thread.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  // Emits a signal of the interface; false when unknown or an argument does not convert.
  bool Emit(const std::wstring& name, const std::vector<CVariant>& args);
  // Detaches the handler: later calls are refused, vanished clients no longer reported.
  void Detach();
  const QDBusConnection& Connection() const { return connection_; }
  // The callers still on the bus.
  std::size_t CallerCount() const { return senders_.size(); }

private:
  CExportObject(QDBusConnection connection, QString objectPath, ExportedInterface iface, IExportHandler& handler);

  // Serves one message on the event-loop thread.
  void Serve(const QDBusMessage& message);
  void ServeMethod(const QDBusMessage& message);
  void ServeProperties(const QDBusMessage& message);
  void ServeStandard(const QDBusMessage& message);
  // The property of the interface named in a Properties call, or an error reply sent.
  const ExportedProperty* PropertyOf(const QDBusMessage& message, const QString& interfaceName, const QString& name);
  // Converts a handler's reply into message arguments of the declared types; false with the error reply sent.
  bool ConvertReply(const QDBusMessage& message, const ExportReply& reply, const std::vector<ExportedArg>& types,
                    QList<QVariant>& out);
  void SendError(const QDBusMessage& message, const QString& name, const QString& text);
  // Sends the reply to a call unless the caller asked for none.
  void Reply(const QDBusMessage& message, const QDBusMessage& reply);
  // Starts watching a caller so that its leaving the bus is reported.
  void NoteSender(const QString& sender);
  void SenderLeft(const QString& sender);

  QDBusConnection connection_;
  QString objectPath_;
  ExportedInterface iface_;
  QString xml_;
  IExportHandler* handler_;  // null once detached
  std::shared_ptr<DBusLink> link_;  // for objects clients pass as paths
  QDBusServiceWatcher* watcher_;    // a child of this object
  std::set<QString> senders_;
};

}  // namespace platform
