// The statement hook: what the executing walker calls before every statement it runs, so that
// execution control can stop at breakpoints, pause, single-step and end a run on request.
#pragma once

#include "lang/line_ast.h"

class IStatementHook {
public:
  virtual ~IStatementHook() = default;
  // Called on the script thread with the position of the statement about to run, before the
  // walker makes it the current source position. May block (a pause) or throw (a stop request).
  virtual void OnStatement(const SourcePosition& position) = 0;
  // Whether the statement at the position may run without OnStatement: nothing is pending (no
  // pause, step, stop, run-to target, external lock, close or collection check) and its line has
  // no breakpoint. Called before every statement, so it only reads relaxed flags; false whenever
  // in doubt.
  virtual bool IsQuietAt(const SourcePosition& /*position*/) { return false; }
};
