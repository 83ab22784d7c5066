// A small script object for tests: a type text, one real property (mass) whose setter counts its
// calls, and optional run-time members answered through FindMember.
#pragma once

#include <map>
#include <string>

#include "script/callable.h"
#include "script/script_object.h"

class CProbeObject : public CScriptObject {
public:
  explicit CProbeObject(std::wstring typeName = L"Probe") : typeName_(std::move(typeName)) {}
  std::wstring AsTypeName() override { return typeName_; }

  value& GetMass(value& result) override {
    result.SetDouble(mass);
    return result;
  }
  value& SetMass(value& result, const value& newValue, bool /*binding*/) override {
    ++massSets;
    mass = newValue.ToDouble() * 2;  // a setter that converts, so its result differs from the input
    result.SetDouble(mass);
    return result;
  }

  double mass = 0.0;
  int massSets = 0;

private:
  std::wstring typeName_;
};

// A callable that records its calls and answers the number of arguments.
class CCountingCallable : public CCallable {
public:
  value& Call(value& result, CContext* /*callingScope*/, const ValueList& args) override {
    ++calls;
    result.SetInt(static_cast<std::int32_t>(args.size()));
    return result;
  }
  int calls = 0;
};

// An object with members defined at run time: a callable "update" and an assignable "visible".
class CDynamicProbe : public CProbeObject {
public:
  CDynamicProbe() : CProbeObject(L"Dynamic") {}
  bool FindMember(const std::wstring& name, value& out, int mode, bool /*searchParents*/) override {
    if (name == L"update" && mode == kCall) {
      out.SetMemberRef(CMemberRef(&updateHandler, nullptr));
      return true;
    }
    if (name == L"visible") {
      if (mode == kAssign)
        out = value::MakeReference(&visible);
      else
        visible.CopyTo(out);
      return true;
    }
    return false;
  }
  CCountingCallable updateHandler;
  value visible{0};
};
