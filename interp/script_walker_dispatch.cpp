// Direct evaluation of the common expression kinds on the nodes: literals, names, unary and binary
// operators, assignments, "++" and "--", "?:", arrays, indexing, members by name, calls, built-in
// methods and `print`. Each does
// exactly what its alternative of evaluateFullExpression (script_walker.g) does, in the same order:
// the node's position is made current first, operands are evaluated left to right with the modes
// the alternative gives them, and the same operation of value or walker member finishes it. What
// this file saves is the generated rule's counted node handles and temporaries; the grammar stays
// the reference of what each kind does. A node whose children do not have the shape the
// alternative matches is left to the rule, which reports it as it always did.
#include "interp/script_walker.h"

#include "lang/latin1.h"
#include "script/messages.h"

namespace {

// The node's cache, made on first use.
LineNodeCache& CacheOf(const LineAST* node) {
  if (!node->interpreterCache) node->interpreterCache = std::make_unique<LineNodeCache>();
  return *node->interpreterCache;
}

}  // namespace

// An argument list for one call, taken from the walker's spare lists so that a call allocates
// nothing once lists of its size have been used; emptied (the arguments let go in order, as a
// list going out of scope lets go of them) and given back when the call is over.
class CArgumentList {
public:
  explicit CArgumentList(CScriptWalker& walker) : walker_(walker) {
    std::vector<ValueList>& spares = walker_.m_spareArgumentLists;
    if (spares.empty()) return;
    list = std::move(spares.back());
    spares.pop_back();
  }
  ~CArgumentList() {
    list.clear();
    std::vector<ValueList>& spares = walker_.m_spareArgumentLists;
    if (spares.size() < kKept) spares.push_back(std::move(list));
  }
  CArgumentList(const CArgumentList&) = delete;
  CArgumentList& operator=(const CArgumentList&) = delete;

  ValueList list;

private:
  static constexpr std::size_t kKept = 32;
  CScriptWalker& walker_;
};

const value& CScriptWalker::LiteralOf(const LineAST* node) {
  LineNodeCache& cache = CacheOf(node);
  if (cache.literal.GetType() == value::kEmpty) {
    const antlr::RefAST handle(node);
    switch (node->NodeType()) {
      case NUM_INT: cache.literal = DecimalLiteral(handle); break;
      case NUM_HEX: cache.literal = HexLiteral(handle); break;
      case NUM_FLOAT: cache.literal = FloatLiteral(handle); break;
      default: cache.literal = TextLiteral(handle); break;
    }
  }
  return cache.literal;
}

const std::wstring& CScriptWalker::WideTextOf(const LineAST* node) {
  LineNodeCache& cache = CacheOf(node);
  if (cache.text.empty()) cache.text = node->GetWideText();
  return cache.text;
}

void CScriptWalker::EvaluateOperand(const LineAST* node, int mode, value& r) {
  if (!node || !EvaluateDirect(node, mode, r)) r = evaluateFullExpression(antlr::RefAST(node), mode);
}

bool CScriptWalker::EvaluateDirect(const LineAST* node, int mode, value& r) {
  const LineAST* first = node->FirstChildLine();
  const LineAST* second = first ? first->NextSiblingLine() : nullptr;
  switch (node->NodeType()) {
    case NUM_INT:
    case NUM_HEX:
    case NUM_FLOAT:
    case STRING_LITERAL:
    case CHAR_LITERAL:
      node->SetCurrentPosition();
      r = LiteralOf(node);
      return true;
    case LITERAL_true:
    case LITERAL_false:
      node->SetCurrentPosition();
      r.SetInt(node->NodeType() == LITERAL_true ? 1 : 0);
      return true;
    case IDENT: {
      node->SetCurrentPosition();
      // There is no implicit declaration: assigning to an unknown name fails as reading it does.
      const std::wstring& name = WideTextOf(node);
      if (!m_scope->LookupCached(name, r, mode, CacheOf(node).lookup)) throw CError(kMsgUnknownVariable, name);
      return true;
    }
    case UNARY_MIN:
    case UNARY_PLUS:
    case BNOT:
    case LNOT:
      if (!first) return false;
      node->SetCurrentPosition();
      EvaluateUnary(node, first, r);
      return true;
    case STAR:
    case DIV:
    case MOD:
    case PLUS:
    case MINUS:
    case SL:
    case SR:
    case LT:
    case GT:
    case LE:
    case GE:
    case EQUAL:
    case NOT_EQUAL:
    case BAND:
    case BXOR:
    case BOR:
    case LAND:
    case LOR:
      if (!second) return false;
      node->SetCurrentPosition();
      EvaluateBinary(node, first, r);
      return true;
    case ASSIGN:
    case PLUS_ASSIGN:
    case MINUS_ASSIGN:
    case STAR_ASSIGN:
    case DIV_ASSIGN:
    case MOD_ASSIGN:
      if (!second) return false;
      node->SetCurrentPosition();
      EvaluateAssignment(node, first, r);
      return true;
    case POST_INC:
    case POST_DEC:
      if (!first) return false;
      node->SetCurrentPosition();
      EvaluateStep(node, first, r);
      return true;
    case INDEX_OP:
      if (!second) return false;
      node->SetCurrentPosition();
      EvaluateIndex(first, mode, r);
      return true;
    case FUNCTION_CALL:
      if (!first) return false;
      node->SetCurrentPosition();
      EvaluateCall(first, r);
      return true;
    case T_DOT_BUILD_IN_METHOD:
      if (!second) return false;
      node->SetCurrentPosition();
      EvaluateBuiltInMethod(first, r);
      return true;
    case T_DOT:
    case T_DOT_STR:
      if (!second || second->NodeType() != (node->NodeType() == T_DOT ? IDENT : STRING_LITERAL)) return false;
      node->SetCurrentPosition();
      EvaluateNamedMember(first, mode, r);
      return true;
    case QUESTION:
      if (!second || !second->NextSiblingLine()) return false;
      node->SetCurrentPosition();
      EvaluateChoice(first, r);
      return true;
    case VECTOR_EXPR:
    case LITERAL_array:
      node->SetCurrentPosition();
      EvaluateNewArray(first, r);
      return true;
    case LITERAL_print:
      node->SetCurrentPosition();
      r.SetInt(0);
      EvaluatePrint(first);
      return true;
    default:
      return false;
  }
}

void CScriptWalker::EvaluateUnary(const LineAST* node, const LineAST* operand, value& r) {
  value a;
  EvaluateOperand(operand, 0, a);
  switch (node->NodeType()) {
    case UNARY_MIN: value::Negate(a, r); break;
    case UNARY_PLUS: r = a.Deref(); break;
    case BNOT: value::BitNot(a, r); break;
    default: value::Not(a, r); break;
  }
}

void CScriptWalker::EvaluateBinary(const LineAST* node, const LineAST* left, value& r) {
  // Both operands always (no short circuit for && and ||).
  value a;
  value b;
  EvaluateOperand(left, 0, a);
  EvaluateOperand(left->NextSiblingLine(), 0, b);
  switch (node->NodeType()) {
    case STAR: value::Multiply(a, b, r); break;
    case DIV: value::Divide(a, b, r); break;
    case MOD: value::Modulo(a, b, r); break;
    case PLUS: value::Add(a, b, r); break;
    case MINUS: value::Subtract(a, b, r); break;
    case SL: value::ShiftLeft(a, b, r); break;
    case SR: value::ShiftRight(a, b, r); break;
    case LT: value::Less(a, b, r); break;
    case GT: value::Greater(a, b, r); break;
    case LE: value::LessEqual(a, b, r); break;
    case GE: value::GreaterEqual(a, b, r); break;
    case EQUAL: value::Equal(a, b, r); break;
    case NOT_EQUAL: value::NotEqual(a, b, r); break;
    case BAND: value::BitAnd(a, b, r); break;
    case BXOR: value::BitXor(a, b, r); break;
    case BOR: value::BitOr(a, b, r); break;
    case LAND: value::LogicalAnd(a, b, r); break;
    default: value::LogicalOr(a, b, r); break;
  }
}

void CScriptWalker::EvaluateAssignment(const LineAST* node, const LineAST* source, value& r) {
  // The right-hand side completely, then the target as a place.
  const std::size_t pendingAtEntry = GetPendingWriteBackCount();
  value a;
  value b;
  EvaluateOperand(source, 0, a);
  EvaluateOperand(source->NextSiblingLine(), 1, b);
  switch (node->NodeType()) {
    case ASSIGN: b.Assign(a); break;
    case PLUS_ASSIGN: value::AddAssign(b, a); break;
    case MINUS_ASSIGN: value::SubtractAssign(b, a); break;
    case STAR_ASSIGN: value::MultiplyAssign(b, a); break;
    case DIV_ASSIGN: value::DivideAssign(b, a); break;
    default: value::ModuloAssign(b, a); break;
  }
  FinishAssignment(b, pendingAtEntry, r);
}

void CScriptWalker::EvaluateStep(const LineAST* node, const LineAST* place, value& r) {
  const std::size_t pendingAtEntry = GetPendingWriteBackCount();
  value a;
  EvaluateOperand(place, 1, a);
  PostIncrement(a, node->NodeType() == POST_INC ? 1 : -1, pendingAtEntry, r);
}

void CScriptWalker::EvaluateIndex(const LineAST* container, int mode, value& r) {
  r.SetInt(0);
  value a;
  value b;
  EvaluateOperand(container, mode, a);
  EvaluateOperand(container->NextSiblingLine(), 0, b);
  IndexElement(a, b, mode, r);
}

void CScriptWalker::EvaluateCall(const LineAST* callee, value& r) {
  // The callee before the arguments; it holds its object (the instance of a method) until the
  // call has returned.
  r.SetInt(0);
  value a;
  CArgumentList args(*this);
  EvaluateOperand(callee, 2, a);
  for (const LineAST* argument = callee->NextSiblingLine(); argument; argument = argument->NextSiblingLine()) {
    value b;
    EvaluateOperand(argument, 0, b);
    args.list.push_back(std::move(b));
  }
  value::Call(m_scope, r, a, args.list);
}

void CScriptWalker::EvaluateBuiltInMethod(const LineAST* object, value& r) {
  // The object first; the keyword node goes to the member unwalked, so that no argument is
  // evaluated before the object is checked.
  value a;
  EvaluateOperand(object, 0, a);
  r = CallBuiltInMethod(antlr::RefAST(object->NextSiblingLine()), a);
}

void CScriptWalker::EvaluateNamedMember(const LineAST* object, int mode, value& r) {
  r.SetInt(0);
  value a;
  EvaluateOperand(object, 0, a);
  const std::wstring& name = WideTextOf(object->NextSiblingLine());
  if (!value::GetMember(a, name, r, mode)) throw CError(kMsgUnknownVariable, name);
}

void CScriptWalker::EvaluateChoice(const LineAST* condition, value& r) {
  // Only the branch that the condition selects is evaluated.
  value a;
  EvaluateOperand(condition, 0, a);
  const LineAST* whenTrue = condition->NextSiblingLine();
  EvaluateOperand(a.IsFalse() ? whenTrue->NextSiblingLine() : whenTrue, 0, r);
}

void CScriptWalker::EvaluateNewArray(const LineAST* first, value& r) {
  ValueList args;
  std::size_t count = 0;
  for (const LineAST* element = first; element; element = element->NextSiblingLine()) ++count;
  args.reserve(count);
  for (const LineAST* element = first; element; element = element->NextSiblingLine()) {
    value a;
    EvaluateOperand(element, 0, a);
    args.push_back(a);
  }
  r = NewArray(args);
}

void CScriptWalker::EvaluatePrint(const LineAST* first) {
  // Each argument's text as soon as it is evaluated.
  std::wstring text;
  for (const LineAST* argument = first; argument; argument = argument->NextSiblingLine()) {
    value a;
    EvaluateOperand(argument, 0, a);
    text += a.ToString();
  }
  Print(text);
}
