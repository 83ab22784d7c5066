// `var` declarations run directly on the nodes. A declaration does what its alternative of
// executeDeclaration (script_walker.g) does, in the same order: the statement prologue, the
// declaration node's position, the initial value completely (its last node's position stays
// current, so a redeclaration reports it), then the check of the current scope and the entry.
// What this saves is the generated rule's counted node handles and the name's widening on every
// run; a node without the shape the alternative matches is left to the rule.
#include "interp/script_walker.h"

#include "script/messages.h"

bool CScriptWalker::ExecuteDeclarationLine(const LineAST* node, value& r) {
  const LineAST* name = node->FirstChildLine();
  if (node->NodeType() != LITERAL_var || !name || name->NodeType() != IDENT) return false;
  // The prologue leaves the declaration node's position current, as the rule makes it.
  BeginStatement(node);
  value initial;
  if (const LineAST* expression = name->NextSiblingLine()) EvaluateOperand(expression, 0, initial);
  // Only the current scope counts (and the script's classes): an inner variable may hide an
  // outer one.
  const std::wstring& text = Prepared(name).text;
  if (m_scope->IsNameDefined(text, false)) throw CError(kMsgVariableAlreadyDeclared, text);
  m_scope->DeclareVariable(text, initial, false);
  // A declaration has no value.
  r.Reset();
  return true;
}
