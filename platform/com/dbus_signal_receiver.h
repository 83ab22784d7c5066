// Receives the signals of one advised interface on the thread of the application's event loop
// and hands them to the subscriber's handler.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusMessage>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/com/dbus_dispatch.h"
#include "platform/com/dbus_variant.h"

namespace platform {

// What a delivery needs, shared by the subscriber and the receiver so that either may go first.
struct SignalSubscription {
  std::mutex mutex;
  bool active = true;  // cleared by Unadvise; guarded by mutex
  CDBusDispatch::EventHandler handler;
  QString interfaceName;
  std::map<QString, std::int32_t> idOfSignal;
  DBusPeer peer;  // where object paths in the arguments lead
};

class CSignalReceiver : public QObject {
  Q_OBJECT
public:
  explicit CSignalReceiver(std::shared_ptr<SignalSubscription> subscription);

public Q_SLOTS:
  // One signal of the object; runs on the receiver's thread.
  void Deliver(const QDBusMessage& message);

private:
  std::shared_ptr<SignalSubscription> subscription_;
};

}  // namespace platform
