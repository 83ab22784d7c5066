// Makes a scope current for the walker and the angle unit for as long as it lives, and puts the
// previous scope back on every way out (a function call, a class body, a State's equation).
// Walker is the walker's interface, or the walker's own class where the caller knows it, whose
// final scope members it then calls directly.
#pragma once

#include "script/context.h"
#include "script/scope_lifecycle.h"
#include "script/run_services.h"

template <class Walker>
class CCurrentScopeSwitch {
public:
  CCurrentScopeSwitch(Walker& walker, CContext* scope) : walker_(walker), previous_(walker.GetCurrentScope()) {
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
  Walker& walker_;
  CContext* previous_;
};

// A new plain scope (NewChild, NewChildLazy) made below another, current while the guard lives
// and popped on every way out: the call of a script function, the evaluation of a State's
// equation.
template <class Walker>
class CChildScopeSwitch {
public:
  CChildScopeSwitch(Walker& walker, CContext* child) : popper_{child}, current_(walker, child) {}
  CChildScopeSwitch(const CChildScopeSwitch&) = delete;
  CChildScopeSwitch& operator=(const CChildScopeSwitch&) = delete;
  CContext* Scope() const { return popper_.scope; }

private:
  struct Popper {
    CContext* scope;
    ~Popper() { scope->PopChild(); }
  };
  // Declared before the switch, so the previous scope is current again before the child goes.
  Popper popper_;
  CCurrentScopeSwitch<Walker> current_;
};
