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
};
