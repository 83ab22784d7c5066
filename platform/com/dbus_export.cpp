/*
 * Publishes one described object on a private bus connection and takes a well-known name for it.
 * Start checks the description, connects, registers the object and requests the name, in that
 * order, and stores its fields only once all of it has worked. A set object_ therefore means
 * "started", and the other methods test it. Stop takes the same steps back and may be called at
 * any time, also when nothing runs.
 */
#include "platform/com/dbus_export.h"

#include <QtDBus/QDBusConnection>

#include <atomic>

#include "platform/com/dbus_export_object.h"
#include "platform/com/dbus_link.h"
#include "platform/com/dbus_names.h"

namespace platform {

namespace {

// Makes each connection name unique in the process, because connectToBus returns the existing
// connection when a name is already in use.
std::atomic<int> g_exportCounter{0};

// The bus's answers to RequestName.
constexpr uint kPrimaryOwner = 1;
constexpr uint kInQueue = 2;
constexpr uint kAlreadyOwner = 4;
// This and the next are flags sent with the request, not answers; that 4 also means "already
// owner" above is no link between them.
constexpr uint kDoNotQueue = 4;
constexpr uint kAllowQueueing = 0;

// An empty list passes, so methods and signals without arguments are allowed.
bool AllTypesValid(const std::vector<ExportedArg>& args) {
  for (const ExportedArg& arg : args) {
    if (!IsSingleCompleteType(arg.type)) return false;
  }
  return true;
}

// Whether every name and type of the description is one the bus accepts.
bool IsValidDescription(const std::wstring& busName, const std::wstring& objectPath, const ExportedInterface& iface) {
  // Names starting with ':' are unique names, which the bus assigns itself and nobody can request.
  if (!IsValidBusName(busName) || busName.front() == L':' || !IsValidObjectPath(objectPath)) return false;
  // Interface names follow the rules of bus names except that '-' is not allowed:
  // "org.my-app.Main" can be a bus name but not an interface.
  if (!IsValidBusName(iface.name) || iface.name.find(L'-') != std::wstring::npos) return false;
  for (const ExportedMethod& method : iface.methods) {
    if (method.name.empty() || !AllTypesValid(method.in) || !AllTypesValid(method.out)) return false;
  }
  for (const ExportedProperty& property : iface.properties) {
    if (property.name.empty() || !IsSingleCompleteType(property.type)) return false;
  }
  for (const ExportedSignal& signal : iface.signals_) {
    if (signal.name.empty() || !AllTypesValid(signal.args)) return false;
  }
  return true;
}

}  // namespace

CDBusExport::CDBusExport() = default;

CDBusExport::~CDBusExport() { Stop(); }

bool CDBusExport::Start(const std::wstring& busName, const std::wstring& objectPath, const ExportedInterface& iface,
                        IExportHandler& handler, ComError& error, const std::wstring& address,
                        NameOwnership ownership) {
  // Comes before the checks, so a failed Start leaves nothing running, not even the earlier
  // export.
  Stop();
  if (!IsValidDescription(busName, objectPath, iface)) {
    error = MakeComError(E_INVALIDARG);
    return false;
  }
  // A connection of its own: a client in this process using the shared session connection then
  // reaches the object through the bus like any other client, instead of QtDBus's in-process
  // shortcut, which cannot wait for a reply the handler gives later.
  const QString connectionName = QStringLiteral("orx-export-%1").arg(++g_exportCounter);
  QDBusConnection connection =
      address.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)
                      : QDBusConnection::connectToBus(QString::fromStdWString(address), connectionName);
  if (!connection.isConnected()) {
    // QtDBus keeps the named connection even when connecting failed, so it has to be dropped by
    // name.
    QDBusConnection::disconnectFromBus(connectionName);
    error = MakeComError(RPC_E_SERVER_UNAVAILABLE);
    return false;
  }
  auto object = CExportObject::Make(connection, QString::fromStdWString(objectPath), iface, handler);
  // Registered before the name is requested, so a client that sees the name appear already finds
  // the object behind it.
  if (!connection.registerVirtualObject(QString::fromStdWString(objectPath), object.get())) {
    QDBusConnection::disconnectFromBus(connectionName);
    error = MakeComError(E_FAIL);
    return false;
  }
  QDBusMessage request = BusMethodCall(QStringLiteral("RequestName"));
  const bool queue = ownership == NameOwnership::Queue;
  request << QString::fromStdWString(busName) << (queue ? kAllowQueueing : kDoNotQueue);
  const QDBusMessage reply = connection.call(request);
  const uint result = reply.arguments().value(0).toUInt();
  // Being queued (2) counts as success only if queueing was asked for. An answer of 3, the name
  // having another owner, fails in both modes.
  const bool taken = result == kPrimaryOwner || result == kAlreadyOwner || (queue && result == kInQueue);
  if (reply.type() != QDBusMessage::ReplyMessage || !taken) {
    error = reply.type() == QDBusMessage::ReplyMessage
                ? ComError{E_FAIL, L"The bus name '" + busName + L"' is owned by another program"}
                : ErrorOfReply(reply);
    object->Detach();
    connection.unregisterObject(QString::fromStdWString(objectPath));
    QDBusConnection::disconnectFromBus(connectionName);
    return false;
  }
  object_ = std::move(object);
  busName_ = busName;
  objectPath_ = objectPath;
  connectionName_ = connectionName.toStdWString();
  return true;
}

void CDBusExport::Stop() {
  if (!object_) return;
  QDBusConnection connection = object_->Connection();
  // Detaching comes first, while the connection is still open, so that errors for waiting calls
  // can still be sent.
  object_->Detach();
  connection.unregisterObject(QString::fromStdWString(objectPath_));
  // Giving up the name also leaves the queue if the export was still waiting for it.
  QDBusMessage release = BusMethodCall(QStringLiteral("ReleaseName"));
  release << QString::fromStdWString(busName_);
  connection.call(release);
  QDBusConnection::disconnectFromBus(QString::fromStdWString(connectionName_));
  // Calls still queued find the object detached; one being served keeps it until it replies.
  object_.reset();
}

bool CDBusExport::EmitSignal(const std::wstring& name, const std::vector<CVariant>& args) {
  return object_ && object_->Emit(name, args);
}

// This is the address the bus assigned, such as ":1.42", not the name passed to Start.
std::wstring CDBusExport::UniqueName() const {
  return object_ ? object_->Connection().baseService().toStdWString() : std::wstring();
}

std::size_t CDBusExport::CallerCount() const { return object_ ? object_->CallerCount() : 0; }

}  // namespace platform
