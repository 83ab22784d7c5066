#include "platform/com/dbus_link.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// Private connections by address, shared while objects use them.
std::mutex g_linksMutex;
std::map<std::wstring, std::weak_ptr<DBusLink>> g_privateLinks;
std::atomic<int> g_linkCounter{0};

}  // namespace

QDBusMessage BusMethodCall(const QString& method) {
  return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
}

ComError ErrorOfReply(const QDBusMessage& reply) {
  return MapDBusError(reply.errorName().toStdWString(), reply.errorMessage().toStdWString());
}

DBusLink::DBusLink(bool session, QString closeName, QDBusConnection connection)
    : session_(session), closeName_(std::move(closeName)), connection_(std::move(connection)) {}

DBusLink::~DBusLink() {
  if (!closeName_.isEmpty()) QDBusConnection::disconnectFromBus(closeName_);
}

std::shared_ptr<DBusLink> DBusLink::Borrow(const QDBusConnection& connection) {
  return std::shared_ptr<DBusLink>(new DBusLink(false, QString(), connection));
}

std::shared_ptr<DBusLink> DBusLink::Session(ComError& error) {
  static const std::shared_ptr<DBusLink> session(new DBusLink(true, QString(), QDBusConnection(QString())));
  if (!QDBusConnection::sessionBus().isConnected()) {
    error = MakeComError(RPC_E_SERVER_UNAVAILABLE);
    return nullptr;
  }
  return session;
}

std::shared_ptr<DBusLink> DBusLink::Open(const std::wstring& address, ComError& error) {
  std::lock_guard lock(g_linksMutex);
  if (auto existing = g_privateLinks[address].lock()) return existing;
  const QString name = QStringLiteral("orx-link-%1").arg(++g_linkCounter);
  QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdWString(address), name);
  if (!connection.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    error = MakeComError(RPC_E_SERVER_UNAVAILABLE);
    return nullptr;
  }
  std::shared_ptr<DBusLink> link(new DBusLink(false, name, connection));
  g_privateLinks[address] = link;
  return link;
}

QDBusConnection DBusLink::Connection() const {
  return session_ ? QDBusConnection::sessionBus() : connection_;
}

QDBusMessage DBusLink::Call(const QDBusMessage& message) const {
  // On the event loop's thread the wait runs the loop, as a single-threaded apartment pumps
  // messages during an outgoing call: an object this process exports is served there and would
  // otherwise never answer. Other threads simply block.
  const QCoreApplication* application = QCoreApplication::instance();
  const bool onEventLoopThread = application && QThread::currentThread() == application->thread();
  if (!onEventLoopThread) return Connection().call(message, QDBus::Block);
  // Qt's own wait that runs the loop (QDBus::BlockWithGui) can miss a reply that arrives before
  // its loop is ready, and then waits for ever. A watcher takes the call's lock as it is made,
  // and one that is made after the reply still reports it; the loop then ends when it does.
  const QDBusPendingCall pending = Connection().asyncCall(message);
  QDBusPendingCallWatcher watcher(pending);
  if (!watcher.isFinished()) {
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  }
  return pending.reply();
}

bool DBusLink::IsNameKnown(const QString& busName, bool& known, ComError& error) const {
  QDBusMessage owned = BusMethodCall(QStringLiteral("NameHasOwner"));
  owned << busName;
  const QDBusMessage ownedReply = Call(owned);
  if (ownedReply.type() != QDBusMessage::ReplyMessage) {
    error = ErrorOfReply(ownedReply);
    return false;
  }
  known = ownedReply.arguments().value(0).toBool();
  if (known) return true;
  const QDBusMessage activatable = Call(BusMethodCall(QStringLiteral("ListActivatableNames")));
  if (activatable.type() != QDBusMessage::ReplyMessage) {
    error = ErrorOfReply(activatable);
    return false;
  }
  known = activatable.arguments().value(0).toStringList().contains(busName);
  return true;
}

bool DBusLink::ListKnownNames(QStringList& names, ComError& error) const {
  names.clear();
  for (const char* method : {"ListNames", "ListActivatableNames"}) {
    const QDBusMessage reply = Call(BusMethodCall(QString::fromLatin1(method)));
    if (reply.type() != QDBusMessage::ReplyMessage) {
      error = ErrorOfReply(reply);
      return false;
    }
    // Unique names are connections, not services anyone could name; the bus is always there.
    for (const QString& name : reply.arguments().value(0).toStringList())
      if (!name.startsWith(QLatin1Char(':')) && name != kBusService) names.append(name);
  }
  names.sort();
  names.removeDuplicates();
  return true;
}

}  // namespace platform
