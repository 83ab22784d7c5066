/*
 * Turns a script's call, member access or indexing on a value into work on the object or function
 * behind it. CMemberRef::Call is the common dispatcher: value::Call, CallOwnedCallee and
 * CPropertyWriteBack::Apply all end there. Indexing a built-in property takes two steps in a fixed
 * order: value::Index reads the container through the getter and records it, then Apply hands that
 * container to the setter.
 */
#include "script/member_ref.h"

#include "script/callable.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/script_object.h"
#include "script/value.h"

std::int32_t g_callDepth = 0;

void CCallDepth::TooDeep() {
  // A constructor that throws gets no destructor call, so the level is given back before the
  // throw.
  --g_callDepth;
  throw CError(kMsgStackOverflow);
}

// Borrows the callable, so something else must keep it alive; the shared_ptr constructor below
// does that itself. A null callable counts as having no parameters.
CMemberRef::CMemberRef(CCallable* callable_, CScriptObject* object_)
    : paramCount(callable_ ? callable_->GetParameterCount() : 0), object(object_), callable(callable_),
      kind(kUserFunction) {}

CMemberRef::CMemberRef(std::shared_ptr<CCallable> function, CScriptObject* object_)
    : CMemberRef(function.get(), object_) {
  callableOwner = std::move(function);
}

CMemberRef::CMemberRef(Kind kind_, CScriptObject* object_, std::int32_t dispId_, const InterfaceId& eventIid_)
    : object(object_), dispId(dispId_), eventIid(eventIid_), kind(kind_) {}

CMemberRef::CMemberRef(CScriptObject* object_, PropertyGetter getter_)
    : object(object_), getter(getter_), kind(kStateValue) {}

CMemberRef CMemberRef::Property(CScriptObject* object, PropertyGetter getter, PropertySetter setter) {
  CMemberRef ref;
  ref.object = object;
  ref.getter = getter;
  ref.setter = setter;
  ref.kind = kBuiltInProperty;
  return ref;
}

CScriptObject* CMemberRef::FindRegistered() const {
  return g_rootContext ? g_rootContext->FindObject(objectId) : nullptr;
}

std::wstring CMemberRef::GetText() const {
  CScriptObject* target = FindObject();
  if (!target) return callable ? L"(User defined function)" : L"";
  switch (kind) {
    case kBuiltInProperty:
    case kStateValue: {
      if (!getter) return target->AsTypeName();
      value current;
      return (target->*getter)(current).ToString();
    }
    case kUserFunction: return target->AsTypeName() + L"::(User defined method)";
    case kComMethod: return target->AsTypeName() + L"::(COM defined method)";
    case kComEvent: return target->AsTypeName() + L"::(COM defined event)";
    case kComProperty: return target->AsTypeName() + L"::(COM defined property)";
    default: return target->AsTypeName();
  }
}

value& CMemberRef::Call(const ValueList& args, const CMemberRef& member, value& result, CContext* callingScope) {
  const CCallDepth depth;

  CScriptObject* target = member.FindObject();
  if (!target) {
    // An object that has gone makes the call yield a reset result, not an error; only a reference
    // without an identifier goes on to its plain function.
    if (member.objectId != 0) {  // named by identifier and no longer registered
      result.Reset();
      return result;
    }
    if (!member.callable) throw CError(kMsgNotAFunction);
    return member.callable->Call(result, callingScope, args);
  }
  switch (member.kind) {
    case kBuiltInProperty:
      // One argument makes the call a write: p(5) passes 5 to the setter. A missing setter or
      // another argument count reaches the error at the end. The local out keeps result unchanged
      // if the setter throws.
      if (member.setter && args.size() == 1) {
        value out;
        (target->*member.setter)(out, args[0], false);
        out.CopyTo(result);
        return result;
      }
      break;
    case kStateValue:
      if (member.getter && args.empty()) {
        value out;
        (target->*member.getter)(out);
        out.CopyTo(result);
        return result;
      }
      break;
    case kUserFunction: return target->CallFunction(result, callingScope, member.callable, args);
    case kComMethod: return target->CallMember(result, callingScope, member.dispId, args, false);
    case kComProperty:
      if (args.size() == 1) return target->CallMember(result, callingScope, member.dispId, args, true);
      break;
    default: break;
  }
  throw CError(kMsgNotAMethod);
}

value& value::Call(CContext* callingScope, value& result, const value& callee, const ValueList& args) {
  // The callee's own copy keeps its member reference alive even when the call assigns the variable
  // that the callee was read from.
  const value held(callee.Resolved());
  return CMemberRef::Call(args, held.PeekMemberRef(), result, callingScope);
}

value& CMemberRef::CallOwnedCallee(const ValueList& args, const value& callee, value& result,
                                   CContext* callingScope) {
  // A reference leads to a place a script can assign while the call runs.
  if (callee.IsReference()) return value::Call(callingScope, result, callee, args);
  // No copy is taken on this path, so the caller must keep callee alive throughout the call.
  return Call(args, callee.PeekMemberRef(), result, callingScope);
}

bool value::GetMember(const value& object, const std::wstring& name, value& out, int mode) {
  CScriptObject* target = object.ToObject();
  if (!target) throw CError(kMsgNotAnObjectForMember, name);
  return target->FindMember(name, out, mode, true);
}

value& value::Index(const value& index, CPropertyWriteBack* writeBack, const value& indexed, value& result, int mode) {
  // An indexed property: the getter's container, kept alive by the temporary until we return.
  value container;
  const CMemberRef& member = indexed.PeekMemberRef();
  // Both accessors are required, since the container has to go back through the setter; a property
  // lacking either is indexed like an ordinary value.
  const bool viaProperty = indexed.type_ == kMemberRef && member.kind == CMemberRef::kBuiltInProperty &&
                           member.object && member.getter && member.setter;
  if (viaProperty) (member.object->*member.getter)(container);
  CScriptObject* target = viaProperty ? container.ToObject() : indexed.ToObject();
  if (!target) throw CError(kMsgIndexNonObject);
  if (viaProperty && writeBack) {
    // For obj.p[2], this records p and the object its getter returned, so that Apply can pass the
    // same object on. Other indexed values leave writeBack untouched.
    writeBack->property = member;
    writeBack->container->SetObject(target);
  }
  return target->Index(result, index, mode);
}

CPropertyWriteBack::CPropertyWriteBack() : container(std::make_unique<value>()) {}
// Defined here, where value is a complete type, as the deleter of unique_ptr requires.
CPropertyWriteBack::~CPropertyWriteBack() = default;

void CPropertyWriteBack::Apply(CPropertyWriteBack& writeBack, CContext* callingScope) {
  value ignored;
  // The list of exactly one argument is what makes Call choose the setter. Index must have filled
  // writeBack before this, and the setter's answer is dropped.
  CMemberRef::Call(ValueList{*writeBack.container}, writeBack.property, ignored, callingScope);
}
