/*
 * Calls, reads, writes and listens to a D-Bus object whose members are only known at run time.
 * Create and Bind split a name, pick a link and go through Reach, while AtPath builds the object
 * without any bus traffic. Introspect fetches the member table once; the lookups, Invoke,
 * PutProperty and Advise all work from that cached table, so an id stays good for the life of the
 * object. Calls go out through link_ and wait for the reply, and signals come in through a
 * receiver on the application's thread. Separate mutexes guard the introspection and the
 * subscriptions.
 */
#include "platform/com/dbus_dispatch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <utility>

#include "platform/com/dbus_link.h"
#include "platform/com/dbus_names.h"
#include "platform/com/dbus_signal_receiver.h"
#include "platform/com/dbus_variant.h"

namespace platform {

namespace {

const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// QDBusConnection::connect takes the slot as text, so a signature that differs from the receiver's
// slot only shows at run time, as a failed connect and a 0 from Advise. The QDBusMessage parameter
// hands the slot the whole signal message.
const char* const kDeliverSlot = SLOT(Deliver(QDBusMessage));

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

bool NamesMatch(const std::wstring& a, const std::wstring& b, bool exact) {
  if (exact) return a == b;
  return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The state is shared with the receiver because the receiver can outlive this entry until its own
// thread deletes it.
struct CDBusDispatch::Subscription {
  std::shared_ptr<SignalSubscription> state;
  CSignalReceiver* receiver = nullptr;  // lives on the event-loop thread; freed with deleteLater
};

CDBusDispatch::CDBusDispatch(std::shared_ptr<DBusLink> link, std::wstring busName, std::wstring objectPath)
    : link_(std::move(link)), busName_(std::move(busName)), objectPath_(std::move(objectPath)) {}

// The cookies are copied first because Unadvise locks the same non-recursive mutex and erases from
// the map being walked.
CDBusDispatch::~CDBusDispatch() {
  std::vector<int> cookies;
  {
    std::lock_guard lock(subscriptionsMutex_);
    for (const auto& entry : subscriptions_) cookies.push_back(entry.first);
  }
  for (int cookie : cookies) Unadvise(cookie);
}

// Uses plain new because the constructor is private and out of reach for make_shared.
std::shared_ptr<CDBusDispatch> CDBusDispatch::AtPath(std::shared_ptr<DBusLink> link, const std::wstring& busName,
                                                     const std::wstring& objectPath) {
  return std::shared_ptr<CDBusDispatch>(new CDBusDispatch(std::move(link), busName, objectPath));
}

std::shared_ptr<CDBusDispatch> CDBusDispatch::Reach(std::shared_ptr<DBusLink> link, const std::wstring& busName,
                                                    const std::wstring& objectPath, ComError& error) {
  bool known = false;
  // The return value says whether the bus could be asked, and known holds its answer; only a plain
  // "no" becomes REGDB_E_CLASSNOTREG here.
  if (!link->IsNameKnown(Q(busName), known, error)) return nullptr;
  if (!known) {
    error = MakeComError(REGDB_E_CLASSNOTREG);
    return nullptr;
  }
  std::shared_ptr<CDBusDispatch> object = AtPath(std::move(link), busName, objectPath);
  // An object that does not describe itself can still be called; one that does not answer
  // (its service failed to start or is gone) cannot.
  const ComError& introspection = object->Introspect();
  // This first Introspect also fills the cache, so later lookups on the object cost no further
  // introspection call.
  if (Failed(introspection.hr) && introspection.hr != DISP_E_UNKNOWNNAME) {
    error = introspection;
    return nullptr;
  }
  return object;
}

std::shared_ptr<CDBusDispatch> CDBusDispatch::Create(const std::wstring& progId, const std::wstring& location,
                                                     ComError& error) {
  std::wstring busName, objectPath;
  if (!SplitObjectName(progId, busName, objectPath)) {
    error = MakeComError(REGDB_E_CLASSNOTREG);
    return nullptr;
  }
  std::shared_ptr<DBusLink> link = location.empty() ? DBusLink::Session(error) : DBusLink::Open(location, error);
  if (!link) return nullptr;
  return Reach(std::move(link), busName, objectPath, error);
}

// Asks about the bus name only: the object path is split off but not used, and the object itself
// is not contacted.
bool CDBusDispatch::LookupProgId(const std::wstring& progId, ComError& error) {
  std::wstring busName, objectPath;
  if (!SplitObjectName(progId, busName, objectPath)) {
    error = MakeComError(REGDB_E_CLASSNOTREG);
    return false;
  }
  std::shared_ptr<DBusLink> link = DBusLink::Session(error);
  bool known = false;
  if (!link || !link->IsNameKnown(Q(busName), known, error)) return false;
  if (!known) error = MakeComError(REGDB_E_CLASSNOTREG);
  return known;
}

bool CDBusDispatch::ListProgIds(std::vector<std::wstring>& progIds, ComError& error) {
  progIds.clear();
  std::shared_ptr<DBusLink> link = DBusLink::Session(error);
  QStringList names;
  if (!link) return false;
  const bool listed = link->ListKnownNames(names, error);
  for (const QString& name : names) progIds.push_back(name.toStdWString());
  return listed;
}

// Differs from Create in the error for a name that cannot be split. A well-formed name the bus
// does not know gets REGDB_E_CLASSNOTREG from Reach, as in Create.
std::shared_ptr<CDBusDispatch> CDBusDispatch::Bind(const std::wstring& name, ComError& error) {
  std::wstring busName, objectPath;
  if (!SplitObjectName(name, busName, objectPath)) {
    error = MakeComError(MK_E_SYNTAX);
    return nullptr;
  }
  std::shared_ptr<DBusLink> link = DBusLink::Session(error);
  if (!link) return nullptr;
  return Reach(std::move(link), busName, objectPath, error);
}

// The lock is held during the bus call, so threads that ask at the same time wait for the one
// result. Nothing writes these fields after that first run, which is why other methods may read
// introspection_ without the lock and hand out pointers into it.
const ComError& CDBusDispatch::Introspect() const {
  std::lock_guard lock(introspectionMutex_);
  if (introspected_) return introspectionError_;
  // Set before the call so that a failure is remembered as well: an object that did not answer
  // once is not asked again by this instance.
  introspected_ = true;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(Q(busName_), Q(objectPath_), kIntrospectable, QStringLiteral("Introspect"));
  const QDBusMessage reply = link_->Call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    introspectionError_ = ErrorOfReply(reply);
  } else if (!ParseIntrospection(reply.arguments().value(0).toString(), introspection_)) {
    // The object answered but its description is unreadable: callable, without type information.
    introspectionError_ = MakeComError(DISP_E_UNKNOWNNAME);
  }
  return introspectionError_;
}

// Also empty when the object describes nothing but standard interfaces.
std::wstring CDBusDispatch::TypeName() const {
  if (!HasTypeInfo()) return {};
  for (const std::wstring& name : introspection_.interfaces) {
    if (!IsStandardInterface(name)) return name;
  }
  return {};
}

bool CDBusDispatch::HasTypeInfo() const { return Introspect().hr == S_OK; }

const IntrospectedMember* CDBusDispatch::FindMember(std::int32_t id) const {
  // Ids are positions in the member table counted from 1: with five members, id 1 is members[0],
  // id 5 is members[4], and 0 or 6 gives null. HasTypeInfo comes first because it is what fills
  // the table.
  if (!HasTypeInfo() || id < 1 || static_cast<std::size_t>(id) > introspection_.members.size()) return nullptr;
  return &introspection_.members[static_cast<std::size_t>(id) - 1];
}

const IntrospectedMember* CDBusDispatch::FindByName(const std::wstring& name, bool wantSignals) const {
  if (!HasTypeInfo()) return nullptr;
  // Two full passes, so an exact match late in the table beats a case-blind one earlier: with
  // "getvalue" before "GetValue", asking for "GetValue" finds the second.
  for (bool exact : {true, false}) {
    for (const IntrospectedMember& member : introspection_.members) {
      const bool isSignal = member.info.kind == MemberKind::Signal;
      if (isSignal == wantSignals && NamesMatch(member.info.name, name, exact)) return &member;
    }
  }
  return nullptr;
}

// Signals are left out, so a name that only a signal has counts as unknown here; FindEvent is the
// way to those.
bool CDBusDispatch::GetIdOfName(const std::wstring& name, std::int32_t& id, ComError& error) const {
  const IntrospectedMember* member = FindByName(name, false);
  if (!member) {
    error = MakeComError(DISP_E_UNKNOWNNAME);
    return false;
  }
  id = member->info.id;
  return true;
}

// The interface name it returns is the one to pass to Advise, which compares it exactly.
bool CDBusDispatch::FindEvent(const std::wstring& name, std::int32_t& id, std::wstring& interfaceName) const {
  const IntrospectedMember* member = FindByName(name, true);
  if (!member) return false;
  id = member->info.id;
  interfaceName = member->info.interfaceName;
  return true;
}

// Properties become a Get call on the standard properties interface and methods a direct call;
// both then share the same sending and reply handling.
bool CDBusDispatch::Invoke(std::int32_t id, const std::vector<CVariant>& args, CVariant& result, ComError& error) {
  const IntrospectedMember* member = FindMember(id);
  if (!member || member->info.kind == MemberKind::Signal) {
    error = MakeComError(DISP_E_MEMBERNOTFOUND);
    return false;
  }
  QDBusMessage call;
  if (member->info.kind == MemberKind::Property) {
    if (!args.empty()) {
      error = MakeComError(E_INVALIDARG);
      return false;
    }
    call = QDBusMessage::createMethodCall(Q(busName_), Q(objectPath_), kProperties, QStringLiteral("Get"));
    // Get expects the interface name first and then the property name.
    call << Q(member->info.interfaceName) << Q(member->info.name);
  } else {
    if (args.size() > member->inTypes.size()) {
      error = MakeComError(E_INVALIDARG);
      return false;
    }
    QList<QVariant> arguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
      QVariant argument;
      // The first argument that does not convert ends the call before anything is sent, so the
      // object never sees a partial argument list.
      if (!ToDBusArgument(args[i], member->inTypes[i], argument, error)) return false;
      arguments.push_back(argument);
    }
    call = QDBusMessage::createMethodCall(Q(busName_), Q(objectPath_), Q(member->info.interfaceName),
                                          Q(member->info.name));
    call.setArguments(arguments);
  }
  const QDBusMessage reply = link_->Call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    error = ErrorOfReply(reply);
    return false;
  }
  // Gives the conversion the link and bus name, so that objects named in the reply can be reached
  // at the same peer.
  const DBusPeer peer{link_, busName_};
  std::vector<CVariant> outs = FromDBusArguments(reply.arguments(), &peer);
  if (outs.empty()) {
    result = CVariant();
  } else if (outs.size() == 1) {
    // A single value is passed on unwrapped, so one out-argument that is itself an array arrives
    // as that array; two out-arguments arrive as a two-element VT_VARIANT array.
    result = std::move(outs.front());
  } else {
    result = CVariant::Array(VT_VARIANT, std::move(outs));
  }
  return true;
}

bool CDBusDispatch::PutProperty(std::int32_t id, const CVariant& value, ComError& error) {
  const IntrospectedMember* member = FindMember(id);
  if (!member || member->info.kind != MemberKind::Property) {
    error = MakeComError(DISP_E_MEMBERNOTFOUND);
    return false;
  }
  QVariant converted;
  if (!ToDBusArgument(value, member->propertyType, converted, error)) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(Q(busName_), Q(objectPath_), kProperties, QStringLiteral("Set"));
  // Set takes its value as a D-Bus variant. Without the QDBusVariant wrapper the value would go
  // out under its bare type, and the message would not match the signature of Set.
  call << Q(member->info.interfaceName) << Q(member->info.name) << QVariant::fromValue(QDBusVariant(converted));
  const QDBusMessage reply = link_->Call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    error = ErrorOfReply(reply);
    return false;
  }
  return true;
}

// Builds the table of signal names to ids, connects the receiver once per signal, and only then
// records the subscription under a new cookie. The mutex is taken just for that last step, not
// while talking to the bus.
int CDBusDispatch::Advise(const std::wstring& interfaceName, EventHandler handler) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || !handler || !HasTypeInfo()) return 0;
  auto state = std::make_shared<SignalSubscription>();
  state->handler = std::move(handler);
  state->interfaceName = Q(interfaceName);
  state->peer = DBusPeer{link_, busName_};
  for (const IntrospectedMember& member : introspection_.members) {
    if (member.info.kind == MemberKind::Signal && member.info.interfaceName == interfaceName) {
      state->idOfSignal.emplace(Q(member.info.name), member.info.id);
    }
  }
  if (state->idOfSignal.empty()) return 0;

  auto subscription = std::make_shared<Subscription>();
  subscription->state = state;
  subscription->receiver = new CSignalReceiver(state);
  // Deliveries happen where the application's event loop runs, whichever thread advises.
  subscription->receiver->moveToThread(application->thread());
  QDBusConnection connection = link_->Connection();
  for (const auto& entry : state->idOfSignal) {
    if (!connection.connect(Q(busName_), Q(objectPath_), state->interfaceName, entry.first, subscription->receiver,
                            kDeliverSlot)) {
      // Undoes a partial subscription: the walk repeats the order of the outer loop and stops at
      // the entry that failed. If the third of three signals fails, the first two are
      // disconnected.
      for (const auto& done : state->idOfSignal) {
        if (done.first == entry.first) break;
        connection.disconnect(Q(busName_), Q(objectPath_), state->interfaceName, done.first, subscription->receiver,
                              kDeliverSlot);
      }
      subscription->receiver->deleteLater();
      return 0;
    }
  }
  std::lock_guard lock(subscriptionsMutex_);
  // Cookies start at 1 and are not reused, which leaves 0 free to mean failure.
  const int cookie = nextCookie_++;
  subscriptions_.emplace(cookie, std::move(subscription));
  return cookie;
}

void CDBusDispatch::Unadvise(int cookie) {
  std::shared_ptr<Subscription> subscription;
  {
    std::lock_guard lock(subscriptionsMutex_);
    auto found = subscriptions_.find(cookie);
    if (found == subscriptions_.end()) return;
    // Taking the entry out under the lock lets only one caller do the cleanup; a second Unadvise
    // with the same cookie finds nothing and returns. The lock is released before the state's own
    // mutex is taken.
    subscription = std::move(found->second);
    subscriptions_.erase(found);
  }
  {
    std::lock_guard lock(subscription->state->mutex);
    // Cleared before disconnecting because a disconnect does not withdraw a call already queued to
    // the receiver.
    subscription->state->active = false;
  }
  QDBusConnection connection = link_->Connection();
  for (const auto& entry : subscription->state->idOfSignal) {
    connection.disconnect(Q(busName_), Q(objectPath_), subscription->state->interfaceName, entry.first,
                          subscription->receiver, kDeliverSlot);
  }
  // The receiver belongs to the event-loop thread and may be running its slot now, perhaps as the
  // very caller of Unadvise, so a direct delete could pull it away mid-call.
  subscription->receiver->deleteLater();
}

// Returns copies, whose ids can be used with Invoke and PutProperty.
std::vector<MemberInfo> CDBusDispatch::Members() const {
  std::vector<MemberInfo> members;
  if (!HasTypeInfo()) return members;
  for (const IntrospectedMember& member : introspection_.members) members.push_back(member.info);
  return members;
}

}  // namespace platform
