// Automation objects in scripts: an object of another program reached over the session bus,
// late-bound. Reading a member reads a property (or calls a method without arguments), assigning
// puts a property, calling calls a method, and assigning a script function to the name of a
// signal connects it as the handler of that event.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/dbus_dispatch.h"
#include "script/script_object.h"
#include "script/value.h"

class CCanvas;
class CContext;

// The handlers of one event interface of one object, by member id. The map is read on the thread
// that delivers the events and changed by script code, hence its own lock.
class CComEventSink {
public:
  // Forgets the handler of that id, if any.
  void RemoveHandler(std::int32_t id);
  // Makes handler (a script function) the one for that id.
  void SetHandler(std::int32_t id, const value& handler);
  // The handler of that id; false when the event has none.
  bool Lookup(std::int32_t id, value& handler) const;
  // Drops every handler (the values may hold the last reference to a class instance).
  void Clear();

  int cookie = 0;  // the subscription on the bus; 0 when not connected

private:
  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, value> handlers_;
};

class CScriptComObject : public CScriptObject {
public:
  // Wraps an object of the automation layer; reads its type name.
  explicit CScriptComObject(std::shared_ptr<platform::CDBusDispatch> dispatch);
  ~CScriptComObject() override;

  // Disconnects every event.
  void Reset() override;
  // "Com object " and the type name.
  std::wstring AsTypeName() override;
  // Mode 0 reads the member, 1 gives a property (or event) reference, 2 a method reference.
  bool FindMember(const std::wstring& name, value& out, int mode, bool searchParents) override;
  // Calls a method (put false) or puts a property (put true, exactly one argument).
  value& CallMember(value& result, CContext* callingScope, std::int32_t dispId, const ValueList& args,
                    bool put) override;
  // Connects a script function to the event; anything else that is no function disconnects it.
  void ConnectEvent(const InterfaceId& eventIid, std::int32_t dispId, const value& handler) override;
  // The object, its properties with their values, its methods and its events.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  const std::shared_ptr<platform::CDBusDispatch>& Dispatch() const { return dispatch_; }

private:
  // The sink of that interface, subscribed when first asked; null when the object has no events.
  std::shared_ptr<CComEventSink> GetEventSink(const std::wstring& interfaceName);
  // Unsubscribes and forgets every sink.
  void DisconnectEvents();

  std::map<std::wstring, std::shared_ptr<CComEventSink>> events_;  // by interface name
  std::shared_ptr<platform::CDBusDispatch> dispatch_;
  std::wstring typeName_;
};

// `createObject(ProgID [, location])`; with a canvas, a control inside its window, which this
// platform cannot host. The new object is registered in the scope.
value ScriptCreateObject(CCanvas* canvas, const ValueList& args, CContext* scope);
// `getObject(name)`: the object a bus name (and path) names, registered in the scope.
value ScriptGetObject(const ValueList& args, CContext* scope);
// A script object for an automation object that came back from a call or an event; registered
// with the current root (empty value without one).
value WrapAutomationObject(const std::shared_ptr<platform::IAutomationObject>& object);
