// The operations that run prepared statement nodes (see script_walker_prepare.cpp): blocks, the
// empty statement, `if`, `while`, `for`, `break`, `continue`, `return` and expression statements.
// Each does exactly what its alternative of executeFullStatement (script_walker.g) does, in the
// same order: the statement prologue (hook, position, write-backs) first, then the parts as the
// rule walks them, with the values living as long as the rule keeps them. `var` declarations run
// in script_walker_declarations.cpp and `switch` in script_walker_switch.cpp; any node whose
// children do not have the shape the alternative matches is left to the rule. The bodies of expression statements, `if` and
// `return` are in statement_runners.h, inline where statements run one after another.
//
// A `break` or `continue` in the body of a loop run here, with only blocks and `if` between, sets
// m_jump instead of throwing: the blocks on the way stop running statements and the loop takes
// the jump, dropping the value of the pass as the exception did; a `switch` between takes a
// `break` itself and passes a `continue` on. Anywhere else (in a function body, under a
// statement that the rule runs) they still throw CBreak and CContinue, which the loops still
// catch: a `break` in a function called from a loop ends that loop.
#include "interp/script_walker.h"
#include "interp/statement_runners.h"


namespace {

using Node = LineNodeCache;

}  // namespace

bool CScriptWalker::ExecuteDirect(const LineAST* line, int& returnState, value& r, bool inLoop) {
  Node& node = Prepared(line);
  if (node.execute == &ExecuteByRule) return false;
  node.isStatement = true;
  node.execute(*this, node, returnState, r, inLoop);
  return true;
}

void CScriptWalker::ExecuteByRule(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool) {
  r = walker.executeFullStatement(antlr::RefAST(node.node), returnState);
}

void CScriptWalker::ExecuteExpressionStatement(CScriptWalker& walker, LineNodeCache& node, int&, value& r, bool) {
  walker.RunExpressionStatement(node, r);
}

void CScriptWalker::ExecuteEmpty(CScriptWalker& walker, LineNodeCache& node, int&, value&, bool) {
  walker.BeginStatement(node);
}

[[gnu::always_inline]] inline void CScriptWalker::RunBlock(CScriptWalker& walker, LineNodeCache& node,
                                                           int& returnState, value& r, bool inLoop) {
  walker.BeginStatement(node);
  // Not in an instance's member scope, which only a real scope below it keeps in its order.
  if (RunsInBlockFrame(node) && walker.m_callFrames.HasRoom() && !walker.m_scope->self) {
    ExecuteBlockInFrame(walker, node, returnState, r, inLoop);
    return;
  }
  const CPassScope scope(walker, walker.m_deferredScopes, node.node);
  RunBlockStatements(walker, node, returnState, r, inLoop);
}

void CScriptWalker::ExecuteBlock(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop) {
  RunBlock(walker, node, returnState, r, inLoop);
}

void CScriptWalker::ExecuteBlockInFrame(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                        bool inLoop) {
  const CBlockFrameScope scope(walker.m_callFrames, node.node, node.Facts().frameBits);
  RunBlockStatements(walker, node, returnState, r, inLoop);
}

[[gnu::always_inline]] inline void CScriptWalker::RunBlockStatements(CScriptWalker& walker, LineNodeCache& node,
                                                                     int& returnState, value& r, bool inLoop) {
  // A `return` in a block throws CReturn (returnState 0), as in executeBlock, except in a script
  // function's body, where the call would catch it: there it ends the body directly, handing its
  // value out as the block's.
  int innerState = returnState == 1 && walker.m_inFunctionBody ? 1 : 0;
  for (Node* statement : node.list) {
    value result;
    walker.RunStatement(*statement, innerState, result, inLoop);
    if (walker.m_jump != Jump::kNone) return;
    if (innerState == 2) {
      returnState = 2;
      r = std::move(result);
      return;
    }
  }
}

void CScriptWalker::ExecuteIf(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop) {
  walker.RunIf(node, returnState, r, inLoop);
}

void CScriptWalker::ExecuteWhile(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& last, bool) {
  walker.BeginStatement(node);
  Node& condition = *node.first;
  try {
    for (;;) {
      {
        value test;
        if (!condition.Holds(walker, test)) return;
      }
      if (!walker.RunPass(*node.second, returnState, last)) return;
    }
  } catch (const CBreak&) {
    // A `break` from elsewhere (a called function) ends the loop too.
  }
}

void CScriptWalker::ExecuteFor(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& last, bool) {
  walker.BeginStatement(node);
  // A `break` in the initialisation belongs to an enclosing loop.
  walker.executeForInit(antlr::RefAST(node.node->FirstChildLine()));
  Node& condition = *node.first;
  Node& iterator = *node.second;
  try {
    for (;;) {
      condition.MakeCurrent();
      if (condition.first) {
        // An empty condition is true.
        value holds;
        if (!condition.first->Holds(walker, holds)) return;
      }
      if (!walker.RunPass(*node.third, returnState, last)) return;
      iterator.MakeCurrent();
      if (!iterator.first) continue;
      iterator.first->MakeCurrent();
      for (Node* expression : iterator.list) {
        value dropped;
        expression->evaluate(walker, *expression, 0, dropped);
      }
    }
  } catch (const CBreak&) {
    // `break` ends the loop without running the iterator.
  }
}

void CScriptWalker::ExecuteJump(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop) {
  // Outside a loop run here only the exceptions reach the loop.
  if (!inLoop) {
    ExecuteByRule(walker, node, returnState, r, inLoop);
    return;
  }
  walker.BeginStatement(node);
  walker.m_jump = node.node->NodeType() == LITERAL_break ? Jump::kBreak : Jump::kContinue;
}

void CScriptWalker::ExecuteReturnStatement(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                           bool) {
  walker.RunReturnStatement(node, returnState, r);
}

bool CScriptWalker::RunPass(LineNodeCache& body, int& returnState, value& last) {
  // Every pass has a scope of its own, which the condition never sees; it is made only when the
  // body's statements can tell it from the enclosing one.
  const CPassScope pass(*this, m_deferredScopes, CPassScope::PassStatements(body.node));
  value result;
  try {
    // Most loops' body is a block: run here, without the call through the node.
    if (body.execute == &ExecuteBlock)
      RunBlock(*this, body, returnState, result, true);
    else
      body.execute(*this, body, returnState, result, true);
  } catch (const CContinue&) {
    // One thrown by the condition or the iterator belongs to an enclosing loop: they run outside.
    return true;
  }
  if (m_jump != Jump::kNone) {
    const bool goOn = m_jump == Jump::kContinue;
    m_jump = Jump::kNone;
    return goOn;
  }
  last = std::move(result);
  return returnState != 2;
}
