// `var` declarations run directly on the nodes. A declaration does what its alternative of
// executeDeclaration (script_walker.g) does, in the same order: the statement prologue, the
// declaration node's position, the initial value completely (its last node's position stays
// current, so a redeclaration reports it), then the check of the current scope and the entry.
// What this saves is the generated rule's counted node handles, the name's widening and a second
// search of the scope on every run; a node without the shape the alternative matches (a name,
// then the initial value if any) is left to the rule (see PrepareStatement).
#include "interp/script_walker.h"

#include "script/messages.h"

void CScriptWalker::ExecuteDeclaration(CScriptWalker& walker, LineNodeCache& node, int&, value& r, bool) {
  // The prologue leaves the declaration node's position current, as the rule makes it.
  walker.BeginStatement(node);
  value initial;
  if (node.second) node.second->evaluate(walker, *node.second, 0, initial);
  walker.Declare(node, initial, r);
}

void CScriptWalker::Declare(const LineNodeCache& node, const value& initial, value& r) {
  // Only the current scope counts (and the script's classes): an inner variable may hide an
  // outer one.
  const std::wstring& text = node.first->Facts().text;
  if (!m_scope->DeclareNewVariable(text, initial)) throw CError(kMsgVariableAlreadyDeclared, text);
  // A declaration has no value.
  r.Reset();
}
