/*
 * Gives scripts objects of other programs, each wrapped around a CDBusDispatch. The creating
 * functions check their arguments, obtain a dispatch and pass a new wrapper to Adopt for
 * registration. FindMember turns a member name into a value or into a reference that carries the
 * member's id; CallMember and ConnectEvent then work with ids alone. Events come in the other
 * direction: the callback given to Advise looks up the handler by event id in a sink, one per
 * interface. Events may arrive on another thread than the script's, so a sink's map is touched
 * only under its mutex.
 */
#include "script/script_com_object.h"

#include <algorithm>
#include <utility>

#include "platform/com/hresult.h"
#include "script/canvas.h"
#include "script/context.h"
#include "script/error.h"
#include "script/member_ref.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/variant_conversion.h"

using platform::CDBusDispatch;
using platform::ComError;
using platform::CVariant;
using platform::FormatHResultText;
using platform::MemberInfo;
using platform::MemberKind;

namespace {

// Images of the inspect tree for the groups of an automation object.
constexpr int kInspectImageEvent = 13;

// A label and its information tip.
using LabelledTip = std::pair<std::wstring, std::wstring>;

// "name( a, b )", or "name(  )" without parameters.
std::wstring MethodLabel(const MemberInfo& member) {
  std::wstring label = member.name + L"( ";
  for (std::size_t i = 0; i < member.paramNames.size(); ++i) {
    if (i > 0) label += L", ";
    label += member.paramNames[i];
  }
  return label + L" )";
}

// The sorted method and event lists of one interface.
struct MemberLists {
  std::vector<LabelledTip> methods;
  std::vector<LabelledTip> events;
};

// The lists by interface name: built once, kept for the program's lifetime.
std::mutex g_typeInfoMethodCacheMutex;
std::map<std::wstring, MemberLists> g_typeInfoMethodCache;

// The lists of one interface, from the cache or built from the members and cached.
MemberLists MemberListsOf(const std::wstring& interfaceName, const std::vector<MemberInfo>& members) {
  // Held while the lists are built as well, so two threads asking for the same new interface
  // cannot both build it. The result is returned by copy and can be used after the lock is gone.
  std::lock_guard lock(g_typeInfoMethodCacheMutex);
  // The interface name alone is the key: once an interface is cached, the members passed in are
  // not looked at, even when they come from another object.
  if (auto cached = g_typeInfoMethodCache.find(interfaceName); cached != g_typeInfoMethodCache.end())
    return cached->second;
  MemberLists lists;
  for (const MemberInfo& member : members) {
    if (member.interfaceName != interfaceName) continue;
    if (member.kind == MemberKind::Method) lists.methods.emplace_back(MethodLabel(member), member.doc);
    if (member.kind == MemberKind::Signal) lists.events.emplace_back(MethodLabel(member), member.doc);
  }
  // Pairs compare by label first and by tip only between equal labels, so the order shown is
  // alphabetical by method name.
  std::sort(lists.methods.begin(), lists.methods.end());
  std::sort(lists.events.begin(), lists.events.end());
  return g_typeInfoMethodCache[interfaceName] = lists;
}

// Registers the new object with the root and the calling scope, and holds it in a value.
value Adopt(CScriptComObject* object, CContext* scope) {
  value result(object);
  // A scope takes precedence over the root. With neither, the object is registered nowhere and
  // only the returned value refers to it.
  if (scope) {
    scope->AdoptObject(object);
  } else if (g_rootContext) {
    g_rootContext->RegisterObject(object);
  }
  return result;
}

}  // namespace

// --- The event sink ------------------------------------------------------------------------------

void CComEventSink::RemoveHandler(std::int32_t id) {
  // Declared outside the locked block so that the old handler is destroyed after the mutex is
  // released. Its value may hold the last reference to a class instance, and the mutex is not
  // recursive, so a destructor that came back to this sink would deadlock under the lock.
  value removed;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return;
    removed = std::move(it->second);
    handlers_.erase(it);
  }
}

void CComEventSink::SetHandler(std::int32_t id, const value& handler) {
  std::lock_guard lock(mutex_);
  handlers_[id] = handler;
}

// Hands the handler out under the lock, so the caller can run it without holding the mutex. When
// there is none, the output argument is left as it was.
bool CComEventSink::Lookup(std::int32_t id, value& handler) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  handler = it->second;
  return true;
}

void CComEventSink::Clear() {
  // The swap empties the map under the lock, and the values are destroyed at the end of the
  // function, after the unlock, for the same reason as in RemoveHandler.
  std::unordered_map<std::int32_t, value> removed;
  {
    std::lock_guard lock(mutex_);
    removed.swap(handlers_);
  }
}

// --- The object ----------------------------------------------------------------------------------

CScriptComObject::CScriptComObject(std::shared_ptr<CDBusDispatch> dispatch)
    : dispatch_(std::move(dispatch)), typeName_(dispatch_ ? dispatch_->TypeName() : std::wstring()) {}

CScriptComObject::~CScriptComObject() { DisconnectEvents(); }

// Only the events are dropped here; the dispatch stays, so members can still be reached and events
// connected again afterwards.
void CScriptComObject::Reset() {
  DisconnectEvents();
  CScriptObject::Reset();
}

std::wstring CScriptComObject::AsTypeName() { return L"Com object " + typeName_; }

// Returns false only for a mode outside 0 to 2. For a valid mode an unknown name throws instead,
// so a caller never sees false for a misspelt member.
bool CScriptComObject::FindMember(const std::wstring& name, value& out, int mode, bool /*searchParents*/) {
  if (mode < 0 || mode > 2) return false;
  std::int32_t memberId = 0;
  ComError error;
  const bool found = dispatch_->GetIdOfName(name, memberId, error);
  if (mode == 0) {
    // Invoking without arguments serves both a property read and a method that takes none. An
    // unknown name and a failed read give the same message, told apart by the text of the error.
    CVariant result;
    if (!found || !dispatch_->Invoke(memberId, {}, result, error))
      throw CError(kMsgComMemberNotFound, AsTypeName(), name, FormatHResultText(error));
    FromVariant(result).CopyTo(out);
    return true;
  }
  if (mode == 1) {
    // A name that GetIdOfName resolves wins; an event of the same name is sought only when that
    // lookup fails.
    if (found) {
      value(CMemberRef(CMemberRef::kComProperty, this, memberId, InterfaceId())).CopyTo(out);
      return true;
    }
    std::wstring interfaceName;
    if (dispatch_->FindEvent(name, memberId, interfaceName)) {
      // The interface name travels with the id because sinks are kept per interface, and an id
      // alone would not tell which sink is meant.
      value(CMemberRef(CMemberRef::kComEvent, this, memberId, interfaceName)).CopyTo(out);
      return true;
    }
    // The error text is still the one from GetIdOfName, as FindEvent reports none.
    throw CError(kMsgComMemberNotFound, AsTypeName(), name, FormatHResultText(error));
  }
  if (!found) throw CError(kMsgComMemberNotFound, AsTypeName(), name, FormatHResultText(error));
  value(CMemberRef(CMemberRef::kComMethod, this, memberId, InterfaceId())).CopyTo(out);
  return true;
}

value& CScriptComObject::CallMember(value& result, CContext* /*callingScope*/, std::int32_t dispId,
                                    const ValueList& args, bool put) {
  ComError error;
  if (put) {
    // A put with no argument or with several sends nothing to the object and gives an empty value.
    if (args.size() != 1) {
      value().CopyTo(result);
      return result;
    }
    // A put that fails must not look like one that worked.
    if (!dispatch_->PutProperty(dispId, ToVariant(args[0]), error))
      throw CError(kMsgComFailed, AsTypeName(), FormatHResultText(error));
    // The result is the assigned value, not one read back: if the object rounds 5.4 to 5, the
    // assignment still yields 5.4.
    args[0].Deref().CopyTo(result);
    return result;
  }
  CVariant returned;
  if (!dispatch_->Invoke(dispId, ToVariants(args), returned, error))
    throw CError(kMsgComFailed, AsTypeName(), FormatHResultText(error));
  FromVariant(returned).CopyTo(result);
  return result;
}

void CScriptComObject::ConnectEvent(const InterfaceId& eventIid, std::int32_t dispId, const value& handler) {
  const std::shared_ptr<CComEventSink> sink = GetEventSink(eventIid);
  if (!sink) return;
  // The old handler goes before the new one is checked. It therefore stays disconnected when the
  // check below throws, and SetHandler finds no old value that it would have to destroy under the
  // lock.
  sink->RemoveHandler(dispId);
  const value& resolved = handler.Resolved();
  // A plain value, such as a number, ends here and so just disconnects the event; a reference to
  // something other than a script function is an error.
  if (resolved.GetType() != value::kMemberRef) return;
  if (resolved.GetMemberRef().kind != CMemberRef::kUserFunction) throw CError(kMsgEventHandlerNotScript);
  sink->SetHandler(dispId, resolved);
}

std::shared_ptr<CComEventSink> CScriptComObject::GetEventSink(const std::wstring& interfaceName) {
  if (!dispatch_->HasTypeInfo() || !g_rootContext) return nullptr;
  if (auto it = events_.find(interfaceName); it != events_.end()) return it->second;
  auto sink = std::make_shared<CComEventSink>();
  // The callback keeps this plain pointer, so the services must outlive the subscription.
  IRunServices* services = &g_rootContext->GetServices();
  // The callback holds the sink weakly: an event that arrives after the sink was dropped finds
  // nothing and is ignored. While a call runs, the locked pointer keeps the sink alive.
  std::weak_ptr<CComEventSink> weakSink = sink;
  sink->cookie = dispatch_->Advise(interfaceName, [services, weakSink](std::int32_t eventId, const std::vector<CVariant>& args) {
    const std::shared_ptr<CComEventSink> target = weakSink.lock();
    if (!target) return;
    // The lookup is passed as a function rather than done here, so a handler replaced or removed
    // while the event waits for the interpreter is respected.
    services->CallEventHandler([&target, eventId](value& handler) { return target->Lookup(eventId, handler); }, args);
  });
  // A refused subscription is not stored, so the next connection attempt subscribes anew.
  if (sink->cookie == 0) return nullptr;
  events_.emplace(interfaceName, sink);
  return sink;
}

void CScriptComObject::DisconnectEvents() {
  for (auto& [interfaceName, sink] : events_) {
    dispatch_->Unadvise(sink->cookie);
    sink->cookie = 0;
    // Cleared explicitly, since a callback in progress may still own the sink; its lookup then
    // finds no handler. A second call of this method finds no sinks and does nothing, as when the
    // destructor follows Reset.
    sink->Clear();
  }
  events_.clear();
}

// --- The inspect pane ----------------------------------------------------------------------------

InspectItem CScriptComObject::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                              std::vector<CScriptObject*>& /*expanding*/, int category,
                                              bool /*display*/) {
  if ((category != 0 && category != 1) || name.empty()) return parent;
  const InspectItem item = tree.InsertItem(name + L" = " + AsTypeName(), kInspectImageClass, kInspectImageClass, 0, parent);
  if (item == 0 || !dispatch_->HasTypeInfo()) return item == 0 ? parent : item;

  const std::vector<MemberInfo> members = dispatch_->Members();
  // Interfaces in introspection order, each with its own groups.
  std::vector<std::wstring> interfaces;
  // The linear search keeps the order of first appearance, which a sorted set would lose: members
  // of B, A, B give B, A.
  for (const MemberInfo& member : members)
    if (std::find(interfaces.begin(), interfaces.end(), member.interfaceName) == interfaces.end())
      interfaces.push_back(member.interfaceName);

  const auto addGroup = [&tree, item](const wchar_t* label, int image, const std::vector<LabelledTip>& entries) {
    // An empty group gets no row, so an interface without events shows no "events" heading.
    if (entries.empty()) return;
    const InspectItem group = tree.InsertItem(label, image, image, 0, item);
    for (const auto& [entryLabel, tip] : entries) tree.InsertItemWithTip(tip, entryLabel, image, group);
  };
  for (const std::wstring& interfaceName : interfaces) {
    // Property values are read anew every time.
    std::vector<LabelledTip> properties;
    for (const MemberInfo& member : members) {
      if (member.interfaceName != interfaceName || member.kind != MemberKind::Property || !member.readable) continue;
      std::wstring label = member.name;
      CVariant current;
      ComError error;
      // A failed read is not reported: the property appears with its bare name. A value that has
      // no text form appears as the name followed by " = " and nothing more.
      if (dispatch_->Invoke(member.id, {}, current, error))
        label += L" = " + platform::ChangeTypeToText(current).value_or(std::wstring());
      properties.emplace_back(std::move(label), member.doc);
    }
    std::sort(properties.begin(), properties.end());
    addGroup(L"properties", kInspectImageValue, properties);

    // Method and event lists are kept per interface: reading them is slow for large interfaces.
    const MemberLists lists = MemberListsOf(interfaceName, members);
    addGroup(L"methods", kInspectImageFunction, lists.methods);
    addGroup(L"events", kInspectImageEvent, lists.events);
  }
  return item;
}

// --- Creation ------------------------------------------------------------------------------------

namespace {

// A control on a canvas: the canvas must still have its pane, and then the control cannot be made
// all the same, as controls live inside windows of another toolkit's kind that nothing here hosts.
[[noreturn]] void RefuseControl(const CCanvas& canvas, const std::wstring& progId) {
  if (!canvas.HasWindow()) throw CError(kMsgInvalidCanvasWindow);
  throw CError(kMsgComCannotCreate, progId, L"ActiveX controls are not supported on this platform");
}

}  // namespace

value ScriptCreateObject(CCanvas* canvas, const ValueList& args, CContext* scope) {
  if (args.empty() || args.size() > 2) throw CError(kMsgArgumentCountRange, L"createObject", 1, 2);
  const std::wstring progId = args[0].ToString();
  if (progId.empty()) throw CError(kMsgArgumentNotText, L"createObject", 1);
  const std::wstring location = args.size() > 1 ? args[1].ToString() : std::wstring();
  ComError error;
  // A location names another bus: the name is looked up there, as part of the creation. A
  // control on a canvas is looked up here, whatever the location, which it does not use.
  if ((canvas || location.empty()) && !CDBusDispatch::LookupProgId(progId, error))
    throw CError(kMsgComNotRegistered, progId, FormatHResultText(error));
  // Does not return, so the code below deals only with free-standing objects. For a control, an
  // unregistered name is thus reported first, then a canvas without a window, then the platform's
  // refusal.
  if (canvas) RefuseControl(*canvas, progId);
  std::shared_ptr<CDBusDispatch> dispatch = CDBusDispatch::Create(progId, location, error);
  if (!dispatch) {
    if (location.empty()) throw CError(kMsgComCannotCreate, progId, FormatHResultText(error));
    throw CError(kMsgComCannotCreateAt, progId, location, FormatHResultText(error));
  }
  return Adopt(new CScriptComObject(std::move(dispatch)), scope);
}

value ScriptGetObject(const ValueList& args, CContext* scope) {
  if (args.size() != 1) throw CError(kMsgOneArgumentExpected, L"GetObject");
  const std::wstring name = args[0].ToString();
  if (name.empty()) throw CError(kMsgArgumentNotText, L"GetObject", 1);
  ComError error;
  std::shared_ptr<CDBusDispatch> dispatch = CDBusDispatch::Bind(name, error);
  if (!dispatch) throw CError(kMsgComCannotBind, name, FormatHResultText(error));
  return Adopt(new CScriptComObject(std::move(dispatch)), scope);
}

// Gives an empty value for null, for an object that is no CDBusDispatch and when there is no root.
// Each call makes a new wrapper, so the same object wrapped twice has two separate sets of event
// handlers.
value WrapAutomationObject(const std::shared_ptr<platform::IAutomationObject>& object) {
  auto dispatch = std::dynamic_pointer_cast<CDBusDispatch>(object);
  if (!dispatch || !g_rootContext) return value();
  return Adopt(new CScriptComObject(std::move(dispatch)), nullptr);
}
