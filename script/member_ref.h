// A member reference: an object together with one of its members (a built-in property, a function
// or method written in the script, a COM method, property or event), so that it can be called,
// read or assigned later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/value_list.h"

class CScriptObject;
class CCallable;
class CContext;

// Handles of the getter and setter operations of a built-in property: pointers to the virtual
// operations of CScriptObject, so calling one through an object reaches the derived class.
using PropertyGetter = value& (CScriptObject::*)(value& result);
using PropertySetter = value& (CScriptObject::*)(value& result, const value& newValue, bool binding);

// The event interface of an automation object: its interface name.
using InterfaceId = std::wstring;

class CMemberRef {
public:
  enum Kind : std::int32_t {
    kNone = 0,
    kBuiltInProperty = 1,  // object by pointer, getter and setter
    kStateValue = 2,       // the `value` property of a State used as a binding source
    kUserFunction = 4,     // a function, method or class value written in the script
    kComMethod = 5,
    kComEvent = 6,
    kComProperty = 7,
  };

  // An empty member reference (kind 0).
  CMemberRef() = default;
  // A function, method (object = the instance) or class value (object = the class value itself).
  CMemberRef(CCallable* callable, CScriptObject* object);
  // A function or method written in the script, kept alive by the reference: a value may outlive
  // the reset that drops the script's functions.
  CMemberRef(std::shared_ptr<CCallable> function, CScriptObject* object);
  // A COM method, event or property.
  CMemberRef(Kind kind, CScriptObject* object, std::int32_t dispId, const InterfaceId& eventIid);
  // A State's value getter as a binding source.
  CMemberRef(CScriptObject* object, PropertyGetter getter);
  // A built-in property of an object as an assignable place.
  static CMemberRef Property(CScriptObject* object, PropertyGetter getter, PropertySetter setter);

  // The display text: the object's type text with the kind's suffix, the current value of a
  // property, "(User defined function)" for a plain function, else empty.
  std::wstring GetText() const;
  // Calls the member with the arguments in the calling scope; result receives what it gives.
  // Nested calls are limited (E125); a member whose object is gone gives an empty result.
  static value& Call(const ValueList& args, const CMemberRef& member, value& result, CContext* callingScope);
  // Call for the member reference of a callee value that is the caller's own (a temporary no
  // script code can reach or assign): that value's hold keeps the member reference alive for the
  // call, so none is taken here. Any other callee goes through value::Call, which holds a copy.
  static value& CallOwnedCallee(const ValueList& args, const value& callee, value& result, CContext* callingScope);
  // The object: held by pointer, else looked up by identifier (null when no longer registered).
  CScriptObject* FindObject() const { return object ? object : objectId != 0 ? FindRegistered() : nullptr; }

  std::int32_t paramCount = 0;
  CScriptObject* object = nullptr;  // counted by the value that holds this reference
  CCallable* callable = nullptr;    // not owned (see callableOwner)
  std::shared_ptr<CCallable> callableOwner;  // keeps a script function alive; null for class values
  PropertyGetter getter = nullptr;
  PropertySetter setter = nullptr;
  std::int32_t objectId = 0;        // names the object by identifier (uncounted) when not 0
  std::int32_t dispId = 0;
  InterfaceId eventIid{};
  std::int32_t kind = kNone;

private:
  // The registered object of the identifier, null when there is none.
  CScriptObject* FindRegistered() const;
};

// Member-reference calls and evals in progress on the thread that runs script code (one runs at a
// time).
[[gnu::visibility("hidden")]] extern std::int32_t g_callDepth;

// Counts one nested call (or eval) for as long as it lives, whichever way it ends; the one that
// would nest past the limit raises E125 instead of going on to exhaust the thread's stack.
class CCallDepth {
public:
  CCallDepth() {
    if (g_callDepth++ > kMaxCallDepth) TooDeep();
  }
  ~CCallDepth() { --g_callDepth; }
  CCallDepth(const CCallDepth&) = delete;
  CCallDepth& operator=(const CCallDepth&) = delete;

private:
  // Calls nest at most this deep; the next one is a stack overflow.
  static constexpr std::int32_t kMaxCallDepth = 20;
  // Takes back the count and raises E125.
  [[noreturn]] static void TooDeep();
};

// An assignment into an element of an indexed property (obj.position[1] = 5) changes the
// container that the getter gave; applying the write-back hands the whole container to the
// property's setter once.
class CPropertyWriteBack {
public:
  CPropertyWriteBack();
  ~CPropertyWriteBack();
  // Calls the property's setter with the container.
  static void Apply(CPropertyWriteBack& writeBack, CContext* callingScope);

  CMemberRef property;
  std::unique_ptr<value> container;  // holds the container read through the getter
};
