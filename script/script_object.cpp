#include "script/script_object.h"

#include "script/error.h"
#include "script/messages.h"

CScriptObject::~CScriptObject() { bindings.clear(); }

void CScriptObject::Destroy() { delete this; }

void CScriptObject::Reset() { bindings.clear(); }

bool CScriptObject::FindMember(const std::wstring& /*name*/, value& /*out*/, int /*mode*/, bool /*searchParents*/) {
  return false;
}

value& CScriptObject::CallFunction(value& /*result*/, CContext* /*callingScope*/, CCallable* /*function*/,
                                   const ValueList& /*args*/) {
  throw CError(kMsgNoMethods, AsTypeName());
}

value& CScriptObject::CallMember(value& /*result*/, CContext* /*callingScope*/, std::int32_t /*dispId*/,
                                 const ValueList& /*args*/, bool /*put*/) {
  throw CError(kMsgNoMethods, AsTypeName());
}

Vector3& CScriptObject::GetPositionVector(Vector3& out) {
  out = Vector3{0.0, 0.0, 0.0};
  return out;
}

Vector3& CScriptObject::GetDirectionVector(Vector3& out) {
  out = Vector3{0.0, 0.0, 1.0};
  return out;
}

value& CScriptObject::rotateAround(value& result, CContext* callingScope, const ValueList& args) {
  return DefaultCall(L"rotateAround", result, callingScope, args);
}

value& CScriptObject::mirror(value& result, CContext* callingScope, const ValueList& args) {
  return DefaultCall(L"mirror", result, callingScope, args);
}

InspectItem CScriptObject::AddInspectItems(IInspectTree& /*tree*/, InspectItem parent, const std::wstring& /*name*/,
                                           std::vector<CScriptObject*>& /*expanding*/, int /*category*/,
                                           bool /*display*/) {
  return parent;
}

value& CScriptObject::Index(value& /*result*/, const value& /*index*/, int /*mode*/) {
  throw CError(kMsgNoIndexOperator, AsTypeName());
}

std::int32_t CScriptObject::Release() {
  // One atomic step on the common path. A count that was already 0 is put back: a collector
  // that looks in between sees a count below 1, as it would have seen 0, and either way the
  // object was collectable.
  const std::int32_t before = refCount.fetch_sub(1, std::memory_order_acq_rel);
  if (before > 0) return before - 1;
  refCount.fetch_add(1, std::memory_order_relaxed);
  throw CError(kMsgDerefUnreferenced, AsTypeName());
}

value& CScriptObject::DefaultCall(const wchar_t* name, value& result, CContext* callingScope, const ValueList& args) {
  value callee;
  if (!FindMember(name, callee, kCall, false)) throw CNeglectableError(kMsgMethodNotSupported, AsTypeName(), name);
  return value::Call(callingScope, result, callee, args);
}

value& CScriptObject::DefaultGet(const wchar_t* name, value& result) {
  result.Clear(false);
  if (!FindMember(name, result, kRead, false)) throw CNeglectableError(kMsgPropertyNotSupported, AsTypeName(), name);
  return result;
}

value& CScriptObject::DefaultPut(const wchar_t* name, value& result, const value& newValue) {
  value member;
  if (!FindMember(name, member, kAssign, false)) throw CNeglectableError(kMsgPropertyNotSupported, AsTypeName(), name);
  member.Assign(newValue);
  result.SetObject(this);
  return result;
}
