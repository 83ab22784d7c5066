// A connection to a message bus shared by the automation objects made through it: the session
// bus, or a private connection to a bus address that stays open while any object uses it.
#pragma once

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <string>

#include "platform/com/hresult.h"

namespace platform {

class DBusLink {
public:
  // The session bus; RPC_E_SERVER_UNAVAILABLE when there is none.
  static std::shared_ptr<DBusLink> Session(ComError& error);
  // A private connection to the bus at address ("unix:path=...", "tcp:host=...,port=..."), shared
  // with the other objects made through the same address; RPC_E_SERVER_UNAVAILABLE on failure.
  static std::shared_ptr<DBusLink> Open(const std::wstring& address, ComError& error);
  // A connection someone else owns and closes (an export's connection, for the objects its
  // clients pass).
  static std::shared_ptr<DBusLink> Borrow(const QDBusConnection& connection);

  DBusLink(const DBusLink&) = delete;
  DBusLink& operator=(const DBusLink&) = delete;
  // Closes a private connection.
  ~DBusLink();

  // The connection (copies share it).
  QDBusConnection Connection() const;
  // A blocking call on this connection; usable from threads without an event loop. On the
  // event loop's thread the loop runs while it waits (events are delivered meanwhile).
  QDBusMessage Call(const QDBusMessage& message) const;
  // Whether the bus name is owned on this bus or can be started by it. False with the mapped
  // error when the bus could not be asked.
  bool IsNameKnown(const QString& busName, bool& known, ComError& error) const;
  // The well-known names owned on this bus and those it can start, sorted and each once; unique
  // (":") names and the bus's own name are left out. False with the mapped error when the bus
  // could not be asked (names then holds what was gathered so far).
  bool ListKnownNames(QStringList& names, ComError& error) const;

private:
  DBusLink(bool session, QString closeName, QDBusConnection connection);

  // The session bus is not held: Qt owns it, and holding it past the application's end would
  // outlive Qt's connection manager.
  bool session_;
  QString closeName_;           // the name of a private connection this link closes, else empty
  QDBusConnection connection_;  // unused for the session bus
};

// The error of a failed reply, mapped.
ComError ErrorOfReply(const QDBusMessage& reply);
// A call of the bus itself (org.freedesktop.DBus).
QDBusMessage BusMethodCall(const QString& method);

}  // namespace platform
