// Expression statements, `if` and `return` of prepared nodes, inline where statements are run one
// after another: a block's statements and a script function's (script_walker_statement_dispatch.cpp,
// script_walker_call.cpp), and in their own operations. Each does what its alternative of
// executeFullStatement (script_walker.g) does, in the same order: the statement prologue first,
// then the parts as the rule walks them.
//
// Invariant: running a statement here does exactly what calling its operation through the node
// would; only the call through the node's pointer is saved, for these three kinds and for the
// `return` that an `if` selects.
#pragma once

#include "interp/script_walker.h"

[[gnu::always_inline]] inline void CScriptWalker::RunExpressionStatement(LineNodeCache& node, value& r) {
  BeginStatement(node);
  node.evaluate(*this, node, 0, r);
}

[[gnu::always_inline]] inline void CScriptWalker::RunReturnStatement(LineNodeCache& node, int& returnState,
                                                                     value& r) {
  BeginStatement(node);
  if (node.first) node.first->evaluate(*this, *node.first, 0, r);
  ExecuteReturn(r, returnState);
}

[[gnu::always_inline]] inline void CScriptWalker::RunIf(LineNodeCache& node, int& returnState, value& r,
                                                        bool inLoop) {
  BeginStatement(node);
  // The test's value lives until the branch has run, as in the rule.
  value test;
  LineNodeCache* branch = node.first->Holds(*this, test) ? node.second : node.third;
  if (!branch) return;
  if (branch->execute == &ExecuteReturnStatement) {
    RunReturnStatement(*branch, returnState, r);
    return;
  }
  branch->execute(*this, *branch, returnState, r, inLoop);
}

[[gnu::always_inline]] inline void CScriptWalker::RunStatement(LineNodeCache& node, int& returnState, value& r,
                                                               bool inLoop) {
  if (node.execute == &ExecuteExpressionStatement) {
    RunExpressionStatement(node, r);
  } else if (node.execute == &ExecuteReturnStatement) {
    RunReturnStatement(node, returnState, r);
  } else if (node.execute == static_cast<LineNodeCache::Execute>(&ExecuteIf)) {
    RunIf(node, returnState, r, inLoop);
  } else {
    node.execute(*this, node, returnState, r, inLoop);
  }
}
