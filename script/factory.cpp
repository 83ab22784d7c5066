#include "script/factory.h"

#include "script/context.h"

CFactory::CFactory(const CFactory& parent) : CScriptObject(), useDegrees(parent.useDegrees) {}

void CFactory::Reset() { useDegrees = false; }

void CFactory::Apply(CContext* /*scope*/, CScriptObject* /*object*/) {
  // No defaults are recorded yet: a new object keeps its own.
}

value& CFactory::GetUseDegrees(value& result) {
  result.SetInt(useDegrees ? 1 : 0);
  return result;
}

value& CFactory::SetUseDegrees(value& result, const value& newValue, bool /*binding*/) {
  useDegrees = !newValue.IsFalse();
  g_useDegrees = useDegrees;
  result.SetInt(useDegrees ? 1 : 0);
  return result;
}
