// The statement side of the executing walker: entry points, `if`, the loops, `switch`, `return`
// and the declarations, each a member named after the rule or alternative that calls it.
#include "interp/script_walker.h"

#include <utility>

#include "script/messages.h"

// --- Entry points ----------------------------------------------------------------------------

CScriptWalker::CScriptWalker(CContext* scope) : antlr::TreeParser() { SetCurrentScope(scope); }

value CScriptWalker::Program(const SyntaxTree& first) {
  // The last statement's value may be a place inside a scope that is gone by now.
  return program(first).Deref();
}

value CScriptWalker::ProgramRunAgain(const SyntaxTree& first) {
  m_keepPrepared = true;
  return Program(first);
}

value CScriptWalker::EvaluateExpression(const SyntaxTree& node, int mode) {
  return evaluateExpression(node, mode);
}

// --- Statements ------------------------------------------------------------------------------

void CScriptWalker::ThrowReturn(const value& r) { throw CReturn(r); }

value CScriptWalker::ExecuteIf(const antlr::RefAST& node, int& returnState) {
  const antlr::RefAST condition = FirstChildOf(node);
  const value test = evaluateExpression(condition, 0);
  const antlr::RefAST thenPart = NextSiblingOf(condition);
  if (!test.IsFalse()) return executeStatement(thenPart, returnState);
  const antlr::RefAST elsePart = NextSiblingOf(thenPart);
  if (IsMissing(elsePart)) return value();
  return executeStatement(elsePart, returnState);
}

value CScriptWalker::ExecuteWhile(const antlr::RefAST& node, int& returnState) {
  const antlr::RefAST condition = FirstChildOf(node);
  const antlr::RefAST body = NextSiblingOf(condition);
  value last;
  try {
    while (!evaluateExpression(condition, 0).IsFalse()) {
      // Every pass has a scope of its own, which the condition never sees; it is made only when
      // the body's statements can tell it from this one.
      const CPassScope pass(*this, m_deferredScopes, CPassScope::PassStatements(LineAST::AsLine(body.get())));
      // `continue` ends the pass; one raised by the condition belongs to an enclosing loop.
      try {
        last = executeStatement(body, returnState);
      } catch (const CContinue&) {
        continue;
      }
      if (returnState == 2) return last;
    }
  } catch (const CBreak&) {
    // `break` ends the loop; its value is that of the last pass that completed.
  }
  return last;
}

value CScriptWalker::ExecuteFor(const antlr::RefAST& node, int& returnState) {
  const antlr::RefAST init = FirstChildOf(node);
  const antlr::RefAST condition = NextSiblingOf(init);
  const antlr::RefAST iterator = NextSiblingOf(condition);
  const antlr::RefAST body = NextSiblingOf(iterator);
  // A `break` in the initialisation belongs to an enclosing loop.
  executeForInit(init);
  value last;
  try {
    while (!evaluateForCondition(condition).IsFalse()) {
      {
        const CPassScope pass(*this, m_deferredScopes, CPassScope::PassStatements(LineAST::AsLine(body.get())));
        try {
          last = executeStatement(body, returnState);
        } catch (const CContinue&) {
          // The pass ends and the iterator still runs; a `continue` raised by the condition or
          // the iterator belongs to an enclosing loop.
        }
        if (returnState == 2) return last;
      }
      executeForIterator(iterator);
    }
  } catch (const CBreak&) {
    // `break` ends the loop without running the iterator.
  }
  return last;
}

void CScriptWalker::ExecuteSwitch(const antlr::RefAST& node) {
  const antlr::RefAST selectorNode = FirstChildOf(node);
  const value selector = evaluateExpression(selectorNode, 0);
  bool anyGroupRan = false;
  antlr::RefAST defaultStatements;
  try {
    for (antlr::RefAST group = NextSiblingOf(selectorNode); !IsMissing(group); group = NextSiblingOf(group)) {
      match(group, CASE_GROUP);
      // Every label of the group is evaluated, even after one has matched.
      bool matches = false;
      bool holdsDefault = false;
      evaluateCaseLabels(FirstChildOf(group), selector, matches, holdsDefault);
      const antlr::RefAST statements = _retTree;
      if (holdsDefault) defaultStatements = statements;  // a later `default` wins
      if (!matches) continue;
      // No fall-through: the next groups run only when a label of their own matches.
      anyGroupRan = true;
      executeCaseStatements(statements);
    }
    if (!anyGroupRan && !IsMissing(defaultStatements)) executeCaseStatements(defaultStatements);
  } catch (const CBreak&) {
    // `break` ends the whole switch: no later label is evaluated and no default runs.
  }
}

bool CScriptWalker::CaseLabelMatches(const value& label, const value& selector) {
  value equal;
  return !value::Equal(label, selector, equal).IsFalse();
}

// --- Declarations ----------------------------------------------------------------------------

void CScriptWalker::DeclareVariable(const antlr::RefAST& name, const value& initial, bool isIvar) {
  const std::wstring text = TextOf(name);
  // Only the current scope counts (and the script's classes): an inner variable may hide an
  // outer one.
  if (m_scope->IsNameDefined(text, false)) throw CError(kMsgVariableAlreadyDeclared, text);
  m_scope->DeclareVariable(text, initial, isIvar);
}

void CScriptWalker::DeclareClass(const antlr::RefAST& name, const CContext::NameList& parameters,
                                 const antlr::RefAST& body) {
  const std::wstring text = TextOf(name);
  if (m_scope->IsNameDefined(text, false)) throw CError(kMsgClassAlreadyDeclared, text);
  m_scope->DeclareClass(text, parameters, body);
}

void CScriptWalker::DeclareFunction(const antlr::RefAST& name, const CContext::NameList& parameters,
                                    const antlr::RefAST& body) {
  const std::wstring text = TextOf(name);
  if (m_scope->IsNameDefined(text, false)) throw CError(kMsgFunctionAlreadyDeclared, text);
  m_scope->DeclareFunction(text, parameters, body);
}
