// The expression side of the executing walker: literals, names, assignments, arrays, indexing,
// member access by name, `factory` and `print`, each a member named after the alternative that
// calls it.
#include "interp/script_walker.h"

#include <memory>

#include "interp/script_walker_support.h"
#include "script/array.h"
#include "script/factory.h"
#include "script/main_frame.h"
#include "script/messages.h"

namespace {

// "E118: %s: Unknown type": what a kind of node reports whose evaluation is not available.

// The room of this thread's printed text with its line breaks as CR LF (CPrintRoom).
thread_local std::wstring t_printLines;

}  // namespace

// --- Literals and names ----------------------------------------------------------------------

value CScriptWalker::DecimalLiteral(const antlr::RefAST& node) {
  return value(DecimalLiteralValue(node->getText()));
}

value CScriptWalker::HexLiteral(const antlr::RefAST& node) {
  return value(HexLiteralValue(node->getText()));
}

value CScriptWalker::FloatLiteral(const antlr::RefAST& node) {
  return value(FloatLiteralValue(node->getText()));
}

value CScriptWalker::TextLiteral(const antlr::RefAST& node) {
  // A character literal is a text of one character, not a number.
  return value(TextOf(node));
}

value CScriptWalker::NamedConstant(const antlr::RefAST& node) {
  return value(NamedConstantValue(node->getType()));
}

void CScriptWalker::LookupName(const antlr::RefAST& name, int mode, value& result) {
  // There is no implicit declaration: assigning to an unknown name fails as reading it does.
  const std::wstring text = TextOf(name);
  if (!m_scope->Lookup(text, result, mode, true)) throw CError(kMsgUnknownVariable, text);
}

// --- Assignments -----------------------------------------------------------------------------

void CScriptWalker::PostIncrement(value& place, std::int32_t step, std::size_t pendingAtEntry, value& result) {
  // As in C, the expression's value is the one before the change: y = x++ leaves y the old x. A
  // property place is read through its getter, or the result would show the new value.
  const CMemberRef& property = place.PeekMemberRef();
  value before;
  if (property.kind == CMemberRef::kBuiltInProperty && property.object && property.getter)
    (property.object->*property.getter)(before);
  else
    before = place.Deref();
  before.CopyTo(result);
  value::AddInt(place, step);
  ApplyPendingWriteBack(pendingAtEntry);
}

value CScriptWalker::EvaluateConditional(const value& condition, const antlr::RefAST& whenTrue,
                                         const antlr::RefAST& whenFalse) {
  return evaluateExpression(condition.IsFalse() ? whenFalse : whenTrue, 0);
}

// --- Arrays, indexing and members ------------------------------------------------------------

value CScriptWalker::NewArray(ValueList elements) {
  CArray* array = CArray::Make();
  array->Elements() = std::move(elements);
  return AdoptArray(array);
}

value CScriptWalker::AdoptArray(CArray* array) {
  array->SettleElements();
  // The value holds the array before the registry has it: no collection ever finds it uncounted,
  // so registering is the only stretch that needs the scene mutex.
  value result(static_cast<CScriptObject*>(array));
  m_scope->AdoptObject(array);
  return result;
}

void CScriptWalker::IndexElement(const value& container, const value& index, int mode, value& result) {
  if (mode != CScriptObject::kAssign) {
    value::Index(index, nullptr, container, result, mode);
    return;
  }
  // An element of a property's container: once the assignment has changed it, the whole
  // container goes back through the property's setter. Only a property read and written by
  // built-in members records one.
  const CMemberRef& member = container.PeekMemberRef();
  if (container.GetType() != value::kMemberRef || member.kind != CMemberRef::kBuiltInProperty || !member.object ||
      !member.getter || !member.setter) {
    value::Index(index, nullptr, container, result, mode);
    return;
  }
  auto writeBack = std::make_unique<CPropertyWriteBack>();
  value::Index(index, writeBack.get(), container, result, mode);
  if (writeBack->property.kind == CMemberRef::kBuiltInProperty) m_pendingWriteBacks.push_back(std::move(writeBack));
}

value CScriptWalker::CurrentFactory() const {
  return value(static_cast<CScriptObject*>(m_scope->GetFactory()));
}

void CScriptWalker::FindNamedMember(const value& object, const antlr::RefAST& name, int mode, value& result) {
  const std::wstring text = TextOf(name);
  if (!value::GetMember(object, text, result, mode)) throw CError(kMsgUnknownVariable, text);
}

// --- Output and what is not there yet --------------------------------------------------------

void CScriptWalker::Print(const std::wstring& text) {
  if (!g_mainFrame) return;
  CPrintRoom lines(t_printLines);
  AppendWithCrLfLineBreaks(lines.Text(), text);
  g_mainFrame->PrintOutput(lines.Text());
}

void CScriptWalker::RaiseNotYetAvailable(const antlr::RefAST& node) {
  throw CError(kMsgUnknownType, TextOf(node));
}
