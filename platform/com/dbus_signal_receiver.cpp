#include "platform/com/dbus_signal_receiver.h"

#include <exception>
#include <utility>
#include <vector>

namespace platform {

CSignalReceiver::CSignalReceiver(std::shared_ptr<SignalSubscription> subscription)
    : subscription_(std::move(subscription)) {}

void CSignalReceiver::Deliver(const QDBusMessage& message) {
  SignalSubscription& s = *subscription_;
  if (message.interface() != s.interfaceName) return;
  const auto found = s.idOfSignal.find(message.member());
  if (found == s.idOfSignal.end()) return;
  const std::vector<CVariant> args = FromDBusArguments(message.arguments(), &s.peer);
  CDBusDispatch::EventHandler handler;
  {
    std::lock_guard lock(s.mutex);
    if (!s.active) return;
    handler = s.handler;
  }
  // An exception must not unwind through the event loop; the handler reports its own errors.
  try {
    handler(found->second, args);
  } catch (const std::exception&) {
  }
}

}  // namespace platform
