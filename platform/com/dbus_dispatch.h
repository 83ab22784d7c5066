// Late binding over D-Bus, the counterpart of IDispatch: an object named by a bus name and an
// object path whose members are found through its introspection and called by id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/dbus_member_table.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace platform {

class DBusLink;
class CSignalReceiver;

class CDBusDispatch : public IAutomationObject, public std::enable_shared_from_this<CDBusDispatch> {
public:
  // createObject: location "" is the session bus, else a bus address opened as a private
  // connection (RPC_E_SERVER_UNAVAILABLE when it cannot be opened). The ProgID names a bus name;
  // the object path is "/" + the ProgID with '.' as '/', or explicit in "bus.name:/object/path".
  // A name neither owned nor activatable, or not a valid name, gives REGDB_E_CLASSNOTREG.
  static std::shared_ptr<CDBusDispatch> Create(const std::wstring& progId, const std::wstring& location, ComError& error);
  // The ProgID lookup alone (the "registry" check), on the session bus: true when owned or activatable.
  static bool LookupProgId(const std::wstring& progId, ComError& error);
  // Every ProgID the session bus knows (owned or activatable), sorted; false with the error when
  // there is no session bus or it could not be asked.
  static bool ListProgIds(std::vector<std::wstring>& progIds, ComError& error);
  // getObject: "bus.name" or "bus.name:/path" on the session bus; any other form gives
  // MK_E_SYNTAX, an unknown name the mapped error of the bus.
  static std::shared_ptr<CDBusDispatch> Bind(const std::wstring& name, ComError& error);
  // The object at a path of a peer, as received in a value; introspected when first asked.
  static std::shared_ptr<CDBusDispatch> AtPath(std::shared_ptr<DBusLink> link, const std::wstring& busName,
                                               const std::wstring& objectPath);

  CDBusDispatch(const CDBusDispatch&) = delete;
  CDBusDispatch& operator=(const CDBusDispatch&) = delete;
  // Ends every event subscription.
  ~CDBusDispatch() override;

  // The first interface of the introspection that is not a standard one; "" when introspection failed.
  std::wstring TypeName() const override;
  // Whether introspection succeeded (the counterpart of "has a type library").
  bool HasTypeInfo() const;
  // Methods and properties by name, interfaces searched in introspection order (the first wins);
  // an exact match before one that differs in case only, as late-bound names are case-blind.
  // Unknown names (and every name without introspection) give DISP_E_UNKNOWNNAME.
  bool GetIdOfName(const std::wstring& name, std::int32_t& id, ComError& error) const;
  // A signal by name (matched as GetIdOfName does): its id and its interface name; false when there is none.
  bool FindEvent(const std::wstring& name, std::int32_t& id, std::wstring& interfaceName) const;
  // A method call with the arguments in script order, converted to the declared in-types (fewer
  // than declared are sent as given, more give E_INVALIDARG), or for a property a read (no
  // arguments allowed). The result: VT_EMPTY without out-arguments, the value of one, an array
  // of several. Blocks until the reply; callable from any thread, with or without an event loop.
  bool Invoke(std::int32_t id, const std::vector<CVariant>& args, CVariant& result, ComError& error);
  // Writes a property, the value converted to its declared type. DISP_E_MEMBERNOTFOUND for an id
  // that is not a property.
  bool PutProperty(std::int32_t id, const CVariant& value, ComError& error);

  // Called on the thread of the application's event loop, once per signal of the advised interface
  // from this object, with the signal's id and its converted arguments.
  using EventHandler = std::function<void(std::int32_t id, const std::vector<CVariant>& args)>;
  // Subscribes to the signals of an interface; a cookie > 0, or 0 when the interface has no
  // signals or there is no application event loop to deliver them.
  int Advise(const std::wstring& interfaceName, EventHandler handler);
  // Unsubscribes. No delivery starts after it returns, also for a signal already queued; a
  // handler already running on the event-loop thread when another thread calls this finishes.
  void Unadvise(int cookie);

  // All members in introspection order (for the inspect pane).
  std::vector<MemberInfo> Members() const;

  // The bus name and object path the object was reached by.
  const std::wstring& BusName() const { return busName_; }
  const std::wstring& ObjectPath() const { return objectPath_; }

private:
  struct Subscription;

  CDBusDispatch(std::shared_ptr<DBusLink> link, std::wstring busName, std::wstring objectPath);
  // Reaches and introspects a named object for Create and Bind: checks that the name is known,
  // then that the object answers.
  static std::shared_ptr<CDBusDispatch> Reach(std::shared_ptr<DBusLink> link, const std::wstring& busName,
                                              const std::wstring& objectPath, ComError& error);
  // Introspects once; the error of the introspection call (S_OK when it succeeded).
  const ComError& Introspect() const;
  const IntrospectedMember* FindMember(std::int32_t id) const;
  // The first member of one of the kinds whose name matches, exactly or else ignoring case.
  const IntrospectedMember* FindByName(const std::wstring& name, bool wantSignals) const;

  std::shared_ptr<DBusLink> link_;
  std::wstring busName_;
  std::wstring objectPath_;

  mutable std::mutex introspectionMutex_;
  mutable bool introspected_ = false;
  mutable ComError introspectionError_;
  mutable Introspection introspection_;

  std::mutex subscriptionsMutex_;
  int nextCookie_ = 1;
  std::map<int, std::shared_ptr<Subscription>> subscriptions_;
};

}  // namespace platform
