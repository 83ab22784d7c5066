// Direct execution of the common statement kinds on the nodes: blocks, the empty statement, `if`,
// `while`, `for`, `break`, `continue`, `return` and expression statements. Each does exactly what
// its alternative of executeFullStatement (script_walker.g) does, in the same order: the statement
// prologue (hook, position, write-backs) first, then the parts as the rule walks them, with the
// values living as long as the rule keeps them. Declarations and `switch`, and any node whose
// children do not have the shape the alternative matches, are left to the rule.
//
// A `break` or `continue` in the body of a loop run here, with only blocks and `if` between, sets
// m_jump instead of throwing: the blocks on the way stop running statements and the loop takes
// the jump, dropping the value of the pass as the exception did. Anywhere else (inside `switch`,
// in a function body, under a statement that the rule runs) they still throw CBreak and
// CContinue, which the loops still catch: a `break` in a function called from a loop ends that
// loop.
#include "interp/script_walker.h"

namespace {

// Whether the first child of a `for` starts the shape its alternative matches: FOR_INIT,
// FOR_CONDITION, FOR_ITERATOR (with at most an expression list) and the body.
bool IsForShape(const LineAST* init) {
  if (!init || init->NodeType() != CScriptWalker::FOR_INIT) return false;
  const LineAST* condition = init->NextSiblingLine();
  if (!condition || condition->NodeType() != CScriptWalker::FOR_CONDITION) return false;
  const LineAST* iterator = condition->NextSiblingLine();
  if (!iterator || iterator->NodeType() != CScriptWalker::FOR_ITERATOR) return false;
  const LineAST* list = iterator->FirstChildLine();
  if (list && list->NodeType() != CScriptWalker::ELIST) return false;
  return iterator->NextSiblingLine() != nullptr;
}

}  // namespace

bool CScriptWalker::ExecuteDirect(const LineAST* node, int& returnState, value& r, bool inLoop) {
  const LineAST* first = node->FirstChildLine();
  switch (node->NodeType()) {
    case BLOCK:
      BeginStatement(node);
      ExecuteBlockLine(node, returnState, r, inLoop);
      return true;
    case EMPTY_STAT:
      BeginStatement(node);
      return true;
    case LITERAL_if:
      if (!first || !first->NextSiblingLine()) return false;
      BeginStatement(node);
      ExecuteIfLine(first, returnState, r, inLoop);
      return true;
    case LITERAL_while:
      if (!first || !first->NextSiblingLine()) return false;
      BeginStatement(node);
      ExecuteWhileLine(first, returnState, r);
      return true;
    case LITERAL_for:
      if (!IsForShape(first)) return false;
      BeginStatement(node);
      ExecuteForLine(first, returnState, r);
      return true;
    case LITERAL_break:
    case LITERAL_continue:
      if (!inLoop) return false;
      BeginStatement(node);
      m_jump = node->NodeType() == LITERAL_break ? Jump::kBreak : Jump::kContinue;
      return true;
    case LITERAL_return:
      BeginStatement(node);
      if (first) EvaluateOperand(first, 0, r);
      r = ExecuteReturn(r, returnState);
      return true;
    case LITERAL_var:
      return ExecuteDeclarationLine(node, r);
    case LITERAL_switch:
    case LITERAL_ivar:
    case LITERAL_class:
    case LITERAL_function:
      return false;
    default:
      // An expression statement.
      BeginStatement(node);
      EvaluateOperand(node, 0, r);
      return true;
  }
}

void CScriptWalker::ExecuteLine(const LineAST* node, int& returnState, value& r, bool inLoop) {
  if (!ExecuteDirect(node, returnState, r, inLoop)) r = executeFullStatement(antlr::RefAST(node), returnState);
}

void CScriptWalker::ExecuteBlockLine(const LineAST* block, int& returnState, value& r, bool inLoop) {
  block->SetCurrentPosition();
  const CPassScope scope(*this, m_deferredScopes, block);
  // A `return` in a block throws CReturn (returnState 0), as in executeBlock, except in a script
  // function's body, where the call would catch it: there it ends the body directly, handing its
  // value out as the block's.
  int innerState = returnState == 1 && m_inFunctionBody ? 1 : 0;
  for (const LineAST* statement = block->FirstChildLine(); statement; statement = statement->NextSiblingLine()) {
    value result;
    ExecuteLine(statement, innerState, result, inLoop);
    if (m_jump != Jump::kNone) return;
    if (innerState == 2) {
      returnState = 2;
      r = std::move(result);
      return;
    }
  }
}

void CScriptWalker::ExecuteIfLine(const LineAST* condition, int& returnState, value& r, bool inLoop) {
  value test;
  EvaluateOperand(condition, 0, test);
  const LineAST* thenPart = condition->NextSiblingLine();
  if (!test.IsFalse()) {
    ExecuteLine(thenPart, returnState, r, inLoop);
    return;
  }
  if (const LineAST* elsePart = thenPart->NextSiblingLine()) ExecuteLine(elsePart, returnState, r, inLoop);
}

void CScriptWalker::ExecuteWhileLine(const LineAST* condition, int& returnState, value& last) {
  const LineAST* body = condition->NextSiblingLine();
  try {
    for (;;) {
      {
        value test;
        EvaluateOperand(condition, 0, test);
        if (test.IsFalse()) return;
      }
      if (!RunPass(body, returnState, last)) return;
    }
  } catch (const CBreak&) {
    // A `break` from elsewhere (a called function) ends the loop too.
  }
}

void CScriptWalker::ExecuteForLine(const LineAST* init, int& returnState, value& last) {
  const LineAST* condition = init->NextSiblingLine();
  const LineAST* iterator = condition->NextSiblingLine();
  const LineAST* body = iterator->NextSiblingLine();
  // A `break` in the initialisation belongs to an enclosing loop.
  executeForInit(antlr::RefAST(init));
  try {
    while (ForConditionHolds(condition)) {
      if (!RunPass(body, returnState, last)) return;
      ExecuteForIteratorLine(iterator);
    }
  } catch (const CBreak&) {
    // `break` ends the loop without running the iterator.
  }
}

bool CScriptWalker::RunPass(const LineAST* body, int& returnState, value& last) {
  // Every pass has a scope of its own, which the condition never sees; it is made only when the
  // body's statements can tell it from the enclosing one.
  const CPassScope pass(*this, m_deferredScopes, body);
  value result;
  try {
    ExecuteLine(body, returnState, result, true);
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

value CScriptWalker::RunBody(const SyntaxTree& body) {
  const LineAST* node = LineAST::AsLine(body.get());
  if (!node || node->NodeType() != BODY) return executeBody(body);
  node->SetCurrentPosition();
  // The body's value is its last statement's; a `return` directly in it (returnState 2) ends it.
  value last;
  int returnState = 1;
  for (const LineAST* statement = node->FirstChildLine(); statement; statement = statement->NextSiblingLine()) {
    value result;
    ExecuteLine(statement, returnState, result, false);
    last = std::move(result);
    if (returnState == 2) break;
  }
  return last;
}

bool CScriptWalker::ForConditionHolds(const LineAST* condition) {
  condition->SetCurrentPosition();
  const LineAST* test = condition->FirstChildLine();
  if (!test) return true;  // an empty condition is true
  value holds;
  EvaluateOperand(test, 0, holds);
  return !holds.IsFalse();
}

void CScriptWalker::ExecuteForIteratorLine(const LineAST* iterator) {
  iterator->SetCurrentPosition();
  const LineAST* list = iterator->FirstChildLine();
  if (!list) return;
  list->SetCurrentPosition();
  for (const LineAST* expression = list->FirstChildLine(); expression; expression = expression->NextSiblingLine()) {
    value dropped;
    EvaluateOperand(expression, 0, dropped);
  }
}
