// The position tests, the describers and the reads of the hover evaluator.
#include "interp/hover_evaluator_base.h"

#include <antlr/NoViableAltException.hpp>

#include <utility>
#include <vector>

#include "CHoverEvaluatorTokenTypes.hpp"

#include "interp/builtin_members.h"
#include "mechanics/state.h"
#include "script/context.h"
#include "script/factory.h"
#include "script/root_context.h"
#include "script/script_object.h"

namespace {

// Null for a null reference as well as for a node of another class, because dynamic_cast passes a
// null pointer through. Callers test the result instead of testing the node first.
const LineAST* LineNodeOf(const antlr::RefAST& node) {
  return dynamic_cast<const LineAST*>(node.get());
}

}  // namespace

// Sets only where to look. The result, the description and the two flags keep whatever an earlier
// walk left in them, so each walk needs a fresh evaluator.
void CHoverEvaluatorBase::Prepare(CRootContext& root, const SourcePosition& target) {
  m_scope = &root;
  m_root = &root;
  m_target = target;
}

// --- Position tests ------------------------------------------------------------------------------

int CHoverEvaluatorBase::CompareLine(const antlr::RefAST& node) const {
  const LineAST* line = LineNodeOf(node);
  // A node that is no parser node carries no position: it counts as lying elsewhere.
  if (!line || line->fileIndex != m_target.fileIndex || line->line < m_target.line) return -1;
  return line->line == m_target.line ? 0 : 1;
}

bool CHoverEvaluatorBase::IsAtPointer(const antlr::RefAST& node) const {
  const LineAST* line = LineNodeOf(node);
  return line && line->IsAtPosition(m_target);
}

// Leaves m_result, the description and the flags standing, so they can still be read through the
// getters once the thrown value has been caught.
void CHoverEvaluatorBase::ThrowResult() const {
  value thrown;
  m_result.CopyTo(thrown);
  throw thrown;
}

void CHoverEvaluatorBase::EnterStatement(const antlr::RefAST& node) {
  switch (CompareLine(node)) {
    case -1:
      // What an earlier statement found is no answer for the target line.
      m_showValue = true;
      m_result.Reset();
      return;
    case 0:
      // Set before the pointer test, so that FoundTargetLine() holds even when the search ends on
      // the next line.
      m_found = true;
      if (!IsAtPointer(node)) ThrowResult();
      return;
    default:
      ThrowResult();
  }
}

// Unlike an expression, a declaration on the target line is accepted without looking at the
// pointer's column.
bool CHoverEvaluatorBase::EnterDeclaration(const antlr::RefAST& node) {
  const int where = CompareLine(node);
  if (where < 0) return false;
  if (where > 0) ThrowResult();
  m_found = true;
  m_showValue = true;
  return true;
}

bool CHoverEvaluatorBase::EnterExpression(const antlr::RefAST& node) {
  if (IsMissing(node)) return false;
  return EnterExpressionAt(node, nullptr);
}

bool CHoverEvaluatorBase::EnterExpressionAt(const antlr::RefAST& node, const bool* atPointer) {
  const int where = CompareLine(node);
  if (where < 0) return false;
  if (where > 0) ThrowResult();
  m_found = true;
  // The answer handed in saves IsAtPointer from going down the first children again for each
  // operator of a long chain.
  if (!(atPointer ? *atPointer : IsAtPointer(node))) ThrowResult();
  m_showValue = true;
  // A provisional answer: it stands when the expression yields an empty value, since
  // CompleteExpression then leaves m_result alone.
  m_result.SetString(TextOf(node));
  return true;
}

void CHoverEvaluatorBase::CompleteExpression(const value& result) {
  if (result.GetResolvedType() != value::kEmpty) result.CopyTo(m_result);
}

// --- Chains of binary operators ------------------------------------------------------------------

namespace {

// The operation of a binary operator's type, as the expression rules apply it; null for others.
using Combination = value& (*)(const value&, const value&, value&);
// Also decides what counts as a binary operator: IsBinaryOperator asks for a non-null entry, so a
// type added here is taken into the chain walk too.
Combination CombinationOf(int type) {
  switch (type) {
    case CHoverEvaluatorTokenTypes::STAR: return &value::Multiply;
    case CHoverEvaluatorTokenTypes::DIV: return &value::Divide;
    case CHoverEvaluatorTokenTypes::MOD: return &value::Modulo;
    case CHoverEvaluatorTokenTypes::PLUS: return &value::Add;
    case CHoverEvaluatorTokenTypes::MINUS: return &value::Subtract;
    case CHoverEvaluatorTokenTypes::SL: return &value::ShiftLeft;
    case CHoverEvaluatorTokenTypes::SR: return &value::ShiftRight;
    case CHoverEvaluatorTokenTypes::LT: return &value::Less;
    case CHoverEvaluatorTokenTypes::GT: return &value::Greater;
    case CHoverEvaluatorTokenTypes::LE: return &value::LessEqual;
    case CHoverEvaluatorTokenTypes::GE: return &value::GreaterEqual;
    case CHoverEvaluatorTokenTypes::EQUAL: return &value::Equal;
    case CHoverEvaluatorTokenTypes::NOT_EQUAL: return &value::NotEqual;
    case CHoverEvaluatorTokenTypes::BAND: return &value::BitAnd;
    case CHoverEvaluatorTokenTypes::BXOR: return &value::BitXor;
    case CHoverEvaluatorTokenTypes::BOR: return &value::BitOr;
    // ChainValue has walked both operands before it applies this, so a false left side does not
    // keep the right one from being visited.
    case CHoverEvaluatorTokenTypes::LAND: return &value::LogicalAnd;
    case CHoverEvaluatorTokenTypes::LOR: return &value::LogicalOr;
    default: return nullptr;
  }
}

bool IsBinaryOperator(const antlr::RefAST& node) {
  // The null tests must come first, because the descent in ChainValue ends on whatever
  // FirstChildOf returns, a null reference included.
  return node && node != antlr::nullAST && CombinationOf(node->getType()) != nullptr;
}

}  // namespace

// The operators may differ: a * b + c is a chain, whereas a + b * c is not, as its left operand is
// a plain name.
bool CHoverEvaluatorBase::IsChainTop(const antlr::RefAST& node) {
  return IsBinaryOperator(node) && IsBinaryOperator(node->getFirstChild());
}

value CHoverEvaluatorBase::ChainValue(const antlr::RefAST& top) {
  // edge[0] is the top and the last entry the deepest operator, so a + b + c + d gives three
  // entries. The loops over it keep the call depth the same however long the chain is.
  std::vector<antlr::RefAST> edge{top};
  for (antlr::RefAST link = FirstChildOf(top); IsBinaryOperator(link); link = FirstChildOf(link)) edge.push_back(link);
  // A node lies at the pointer when it lies on the pointer's line at or left of it, or its first
  // child does (LineAST::IsAtPosition): from the deepest operator up, each from the one below.
  std::vector<char> atPointer(edge.size());
  // Starts from the leftmost operand. In a + b + c with the pointer on a, both operators lie to
  // its right, yet both count as at the pointer because a does.
  bool below = IsAtPointer(FirstChildOf(edge.back()));
  for (std::size_t level = edge.size(); level-- > 0;) {
    const LineAST* line = LineNodeOf(edge[level]);
    below = line && line->fileIndex == m_target.fileIndex && line->line == m_target.line &&
            (line->column <= m_target.column || below);
    atPointer[level] = below;
  }
  // Down the edge: an operator before the target line is skipped whole, its value empty.
  std::size_t entered = 1;
  for (; entered < edge.size(); ++entered) {
    const bool at = atPointer[entered] != 0;
    if (!EnterExpressionAt(edge[entered], &at)) break;
  }
  value left;
  // Only when no operator was skipped; otherwise left stays empty and stands in for the skipped
  // part.
  if (entered == edge.size()) left = ExpressionValue(FirstChildOf(edge.back()));
  // Up the edge: each right operand, the operator, and the value completed but for the top's.
  for (std::size_t level = entered;; ) {
    --level;
    const value right = ExpressionValue(NextSiblingOf(FirstChildOf(edge[level])));
    value result;
    CombinationOf(edge[level]->getType())(left, right, result);
    if (level == 0) return result;
    // Must precede the move below, which gives the value away.
    CompleteExpression(result);
    left = std::move(result);
  }
}

void CHoverEvaluatorBase::RequireAtPointer(const antlr::RefAST& node) {
  if (!IsAtPointer(node)) ThrowResult();
}

// --- Names and declarations ----------------------------------------------------------------------

value CHoverEvaluatorBase::LookupCopy(const antlr::RefAST& name) const {
  value found;
  if (!m_scope->Lookup(TextOf(name), found, 0, true)) return value();
  // A copy, never a place: nothing the tip does can reach the variable.
  return found.Deref();
}

void CHoverEvaluatorBase::DescribeVariable(const antlr::RefAST& name) {
  m_description = TextOf(name);
  value found;
  // When the lookup fails, the description is set all the same and m_result keeps what it held.
  if (m_scope->Lookup(TextOf(name), found, 0, true)) found.Deref().CopyTo(m_result);
}

void CHoverEvaluatorBase::DescribeDeclaredClass(const antlr::RefAST& name) {
  m_description = L"class " + TextOf(name);
  m_result.SetString(TextOf(name));
}

void CHoverEvaluatorBase::DescribeDeclaredFunction(const antlr::RefAST& name) {
  m_description = L"function " + TextOf(name);
  value found;
  if (m_scope->Lookup(TextOf(name), found, 0, true)) found.Deref().CopyTo(m_result);
}

void CHoverEvaluatorBase::Describe(const wchar_t* prefix, const antlr::RefAST& node) {
  m_description = prefix + TextOf(node);
  m_showValue = false;
}

// --- Members -------------------------------------------------------------------------------------

value CHoverEvaluatorBase::ReadNamedMember(const value& object, const antlr::RefAST& name) {
  value member;
  if (!value::GetMember(object, TextOf(name), member, 0)) return value();
  return member.Deref();
}

value CHoverEvaluatorBase::ReadElement(const value& container, const value& index) {
  value element;
  value::Index(index, nullptr, container, element, 0);
  return element.Deref();
}

// Names the method but does not call it; the object is returned for the caller to go on with.
CScriptObject* CHoverEvaluatorBase::DescribeMethod(const antlr::RefAST& method, const value& object) {
  // Comes before any field is changed, so a pointer left of the keyword still gets the result and
  // description of the object expression.
  RequireAtPointer(method);
  CScriptObject* target = object.ToObject();
  if (!target) return nullptr;
  m_description = L"method " + target->AsTypeName() + L"." + TextOf(method);
  m_showValue = false;
  if (!FindBuiltinMethod(method->getType())) throw antlr::NoViableAltException(method);
  return target;
}

value CHoverEvaluatorBase::ReadProperty(const antlr::RefAST& property, const value& object) {
  RequireAtPointer(property);
  CScriptObject* target = object.ToObject();
  if (!target) return value(L"");
  m_description = L"property " + target->AsTypeName() + L"." + TextOf(property);
  m_showValue = true;
  const PropertyOperations operations = FindBuiltinProperty(property->getType());
  // Keeps the call below from going through a null member pointer.
  if (!operations.getter) throw antlr::NoViableAltException(property);
  value read;
  // A State shows the value it holds: its getter would run the equation, script code with its
  // effects, on this thread.
  if (CState* state = target->AsState(); state && operations.getter == &CScriptObject::GetValue)
    read = value(state->Value());
  else
    (target->*operations.getter)(read);
  value result;
  read.CopyTo(result);
  return result;
}

// This and the next two go through the pointers set by Prepare, which must therefore have run.
value CHoverEvaluatorBase::FactoryObject() const {
  return value(static_cast<CScriptObject*>(m_scope->GetFactory()));
}

value CHoverEvaluatorBase::SceneObject() const {
  return value(m_root->GetScene());
}

value CHoverEvaluatorBase::SimulatorObject() const {
  return value(m_root->GetSimulator());
}

// --- Tree navigation -----------------------------------------------------------------------------

bool CHoverEvaluatorBase::IsMissing(const antlr::RefAST& node) {
  return !node || node == ASTNULL;
}

// Accepts a missing node, as NextSiblingOf does, so the two can be nested without a test at each
// step.
antlr::RefAST CHoverEvaluatorBase::FirstChildOf(const antlr::RefAST& node) {
  return IsMissing(node) ? antlr::RefAST() : node->getFirstChild();
}

antlr::RefAST CHoverEvaluatorBase::NextSiblingOf(const antlr::RefAST& node) {
  return IsMissing(node) ? antlr::RefAST() : node->getNextSibling();
}

std::wstring CHoverEvaluatorBase::TextOf(const antlr::RefAST& node) {
  const LineAST* line = LineNodeOf(node);
  return line ? line->GetWideText() : std::wstring();
}
