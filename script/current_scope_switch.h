// Makes a scope current for the walker and the angle unit for as long as it lives, and puts the
// previous scope back on every way out (a function call, a class body).
#pragma once

#include "script/context.h"
#include "script/run_services.h"

class CCurrentScopeSwitch {
public:
  CCurrentScopeSwitch(IScriptWalker& walker, CContext* scope) : walker_(walker), previous_(walker.GetCurrentScope()) {
    Enter(scope);
  }
  ~CCurrentScopeSwitch() { Enter(previous_); }
  CCurrentScopeSwitch(const CCurrentScopeSwitch&) = delete;
  CCurrentScopeSwitch& operator=(const CCurrentScopeSwitch&) = delete;

private:
  void Enter(CContext* scope) {
    walker_.SetCurrentScope(scope);
    // The scope now current: the walker may have made a deferred scope in it.
    LoadAngleUnit(walker_.GetCurrentScope());
  }
  IScriptWalker& walker_;
  CContext* previous_;
};
