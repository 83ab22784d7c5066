#include "script/factory.h"

#include "script/context.h"
#include "script/error.h"
#include "script/root_context.h"
#include "script/run_services.h"

namespace {

// A plain copy of the resolved value: a record must never refer to a variable that may be gone
// when the record is replayed.
ValueList CopyArguments(const ValueList& args) {
  ValueList copies;
  copies.reserve(args.size());
  for (const value& arg : args) copies.push_back(arg.Deref());
  return copies;
}

}  // namespace

void CFactory::BeforeChange() const {
  CContext::BeforeFactoryChange(this);
  if (!g_rootContext) return;
  if (IScriptWalker* walker = g_rootContext->GetWalker()) walker->BeforeFactoryChange(this);
}

CFactory::CFactory(const CFactory& parent)
    : CScriptObject(), records(parent.records), useDegrees(parent.useDegrees) {}

void CFactory::Reset() {
  BeforeChange();
  records.clear();
  useDegrees = false;
}

void CFactory::Apply(CContext* scope, CScriptObject* object) {
  if (!object) return;
  // Walked by key and replayed from a copy: script code that a replayed member runs (a method of
  // a script class) may change this factory's records meanwhile.
  for (auto it = records.begin(); it != records.end();) {
    const std::int32_t key = it->first;
    const FactoryRecord record = it->second;
    try {
      value ignored;
      if (record.method)
        (object->*record.method)(ignored, scope, record.arguments);
      else if (record.setter && record.arguments.size() == 1)
        (object->*record.setter)(ignored, record.arguments[0], false);
    } catch (const CNeglectableError&) {
      // The new object has no such member: it keeps its own default.
    }
    it = records.upper_bound(key);
  }
}

value& CFactory::RecordCall(std::int32_t key, MethodHandle method, value& result, const ValueList& args) {
  BeforeChange();
  if (args.empty())
    records.erase(key);
  else
    records[key] = FactoryRecord{nullptr, method, CopyArguments(args)};
  result.Reset();
  return result;
}

value& CFactory::RecordPut(std::int32_t key, PropertySetter setter, value& result, const value& newValue) {
  BeforeChange();
  value copy = newValue.Deref();
  records[key] = FactoryRecord{setter, nullptr, ValueList{copy}};
  copy.CopyTo(result);
  return result;
}

value& CFactory::ReadRecord(std::int32_t key, value& result) const {
  auto it = records.find(key);
  if (it != records.end() && !it->second.arguments.empty()) {
    it->second.arguments.front().CopyTo(result);
  } else {
    result.SetInt(0);
  }
  return result;
}

#define ORX_FACTORY_DEFINE_METHOD(name, KeyName, key)                                    \
  value& CFactory::name(value& result, CContext* /*callingScope*/, const ValueList& args) { \
    return RecordCall(kKey##KeyName, &CScriptObject::name, result, args);                 \
  }
ORX_FACTORY_METHODS(ORX_FACTORY_DEFINE_METHOD)
#undef ORX_FACTORY_DEFINE_METHOD

// The binding flag is not consulted: the factory records whatever it is given, and the new
// object's own setter decides at replay whether the value binds.
#define ORX_FACTORY_DEFINE_PROPERTY(Suffix, key)                                                  \
  value& CFactory::Get##Suffix(value& result) { return ReadRecord(kKey##Suffix, result); }        \
  value& CFactory::Set##Suffix(value& result, const value& newValue, bool /*binding*/) {          \
    return RecordPut(kKey##Suffix, &CScriptObject::Set##Suffix, result, newValue);                \
  }
ORX_FACTORY_PROPERTIES(ORX_FACTORY_DEFINE_PROPERTY)
#undef ORX_FACTORY_DEFINE_PROPERTY

value& CFactory::GetUseDegrees(value& result) {
  result.SetInt(useDegrees ? 1 : 0);
  return result;
}

value& CFactory::SetUseDegrees(value& result, const value& newValue, bool /*binding*/) {
  BeforeChange();
  useDegrees = !newValue.IsFalse();
  g_useDegrees = useDegrees;
  result.SetInt(useDegrees ? 1 : 0);
  return result;
}
