// The nodes prepared for running: on its first visit a node gets, in its cache, the operations
// that its kind and the shape of its children select, and its children are prepared with it, so
// that running it again decides nothing. The operations (script_walker_dispatch.cpp for
// expressions, script_walker_statement_dispatch.cpp for statements) do exactly what the node's
// alternative of evaluateFullExpression or executeFullStatement does; a node of another kind, or
// whose children do not have the shape its alternative matches, is given to those rules, which
// report it as they always did.
#include "interp/script_walker.h"

#include <vector>

#include "interp/builtin_functions.h"
#include "lang/binary_operators.h"

namespace {

using Node = LineNodeCache;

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

// Whether the children of a `switch` have the shape its rules match: the selector, then groups
// of one or more `case` (with its expression) or `default` labels followed by their SLIST.
bool IsSwitchShape(const LineAST* selector) {
  if (!selector) return false;
  for (const LineAST* group = selector->NextSiblingLine(); group; group = group->NextSiblingLine()) {
    if (group->NodeType() != CScriptWalker::CASE_GROUP) return false;
    const LineAST* part = group->FirstChildLine();
    if (!part || part->NodeType() == CScriptWalker::SLIST) return false;
    for (; part && part->NodeType() != CScriptWalker::SLIST; part = part->NextSiblingLine()) {
      if (part->NodeType() == CScriptWalker::LITERAL_default) continue;
      if (part->NodeType() != CScriptWalker::LITERAL_case) return false;
      const LineAST* label = part->FirstChildLine();
      if (!label || label->NextSiblingLine()) return false;
    }
    if (!part || part->NextSiblingLine()) return false;
  }
  return true;
}

bool IsPrepared(const LineAST* line) {
  return line->interpreterCache && line->interpreterCache->evaluate;
}

// A block is prepared when it first runs, so that one that never runs (`if (0) { ... }`, a
// branch not taken) costs its parse alone; its statement gets ExecuteUnpreparedBlock. Within a
// body and within a block being prepared, blocks are prepared with their statement: working out
// whether a body or block runs in a call frame reads all of it, nested blocks included.
thread_local int t_preparingWhole = 0;

// Counts a body or block being prepared whole, for as long as it lives.
class WholePreparation {
public:
  WholePreparation() { ++t_preparingWhole; }
  ~WholePreparation() { --t_preparingWhole; }
  WholePreparation(const WholePreparation&) = delete;
  WholePreparation& operator=(const WholePreparation&) = delete;
};

}  // namespace

// The shape of a binary operator's operands, for BinaryOperation.
CScriptWalker::Operands CScriptWalker::OperandsOf(const LineNodeCache& left, const LineNodeCache& right) {
  if (left.operand == Node::kComputed || right.operand == Node::kComputed) return Operands::kComputed;
  return left.operand == Node::kIndex || right.operand == Node::kIndex ? Operands::kElements : Operands::kInPlace;
}

void CScriptWalker::PrepareLeftEdge(const LineAST* line) {
  if (!IsBinaryOperatorToken(line->NodeType())) return;
  std::vector<const LineAST*> edge;
  for (const LineAST* link = line->FirstChildLine(); link && IsBinaryOperatorToken(link->NodeType()) && !IsPrepared(link);
       link = link->FirstChildLine())
    edge.push_back(link);
  for (auto link = edge.rbegin(); link != edge.rend(); ++link) Prepare(*link);
}

LineNodeCache& CScriptWalker::Prepare(const LineAST* line) {
  PrepareLeftEdge(line);
  if (!line->interpreterCache) line->interpreterCache = std::make_unique<LineNodeCache>();
  Node& node = *line->interpreterCache;
  node.node = line;
  const SourcePosition position = line->GetPosition();
  node.line = position.line;
  node.column = position.column;
  node.fileIndex = position.fileIndex;
  node.breakpointFilterBit = CBreakpointSet::FilterBit(position.fileIndex, position.line);
  // Marked prepared before the children: a child never leads back to its parent, but an
  // operation chosen below must not see a half-prepared node as unprepared.
  node.SetEvaluate(&EvaluateByRule);
  node.execute = &ExecuteExpressionStatement;
  PrepareExpression(node);
  PrepareStatement(node);
  return node;
}

void CScriptWalker::PrepareExpression(LineNodeCache& node) {
  const LineAST* first = node.node->FirstChildLine();
  const LineAST* second = first ? first->NextSiblingLine() : nullptr;
  const auto child = [](const LineAST* line) { return &Prepared(line); };
  // A kind with one operand, or with two, prepared.
  const auto withOne = [&](LineNodeCache::Evaluate evaluate) {
    if (!first) return;
    node.first = child(first);
    node.SetEvaluate(evaluate);
  };
  const auto withTwo = [&](LineNodeCache::Evaluate evaluate) {
    if (!second) return;
    node.first = child(first);
    node.second = child(second);
    node.SetEvaluate(evaluate);
  };
  const int type = node.node->NodeType();
  switch (type) {
    case NUM_INT:
    case NUM_HEX:
    case NUM_FLOAT:
    case STRING_LITERAL:
    case CHAR_LITERAL:
    case LITERAL_newline:
      node.SetEvaluate(&EvaluateLiteral);
      node.operand = Node::kLiteral;
      return;
    case LITERAL_true:
    case LITERAL_false:
      node.SetEvaluate(&EvaluateTruth);
      return;
    case IDENT:
      node.Facts().text = node.node->GetWideText();
      node.Facts().nameBit = NameFilterBit(node.Facts().text);
      node.SetEvaluate(&EvaluateName);
      node.operand = Node::kName;
      return;
    case UNARY_MIN:
    case UNARY_PLUS:
    case BNOT:
    case LNOT:
      withOne(&EvaluateUnary);
      return;
    case ASSIGN:
      withTwo(&EvaluateAssignment);
      if (node.second && node.second->operand == Node::kName) node.SetEvaluate(&EvaluateAssignToName);
      return;
    case PLUS_ASSIGN:
    case MINUS_ASSIGN:
    case STAR_ASSIGN:
    case DIV_ASSIGN:
    case MOD_ASSIGN:
      withTwo(&EvaluateAssignment);
      return;
    case POST_INC:
    case POST_DEC:
      withOne(&EvaluateStep);
      return;
    case INDEX_OP:
      withTwo(&EvaluateIndex);
      // An element of a container and at an index that are only read is only read.
      if (node.second && node.first->operand != Node::kComputed && node.second->operand != Node::kComputed)
        node.operand = Node::kIndex;
      return;
    case FUNCTION_CALL:
      if (!first) return;
      node.first = child(first);
      for (const LineAST* argument = second; argument; argument = argument->NextSiblingLine())
        node.list.push_back(child(argument));
      node.SetEvaluate(&EvaluateCall);
      return;
    case T_DOT_BUILD_IN_METHOD:
      // The keyword, for its position, and its children, the arguments; the keyword itself is
      // never run.
      if (!second) return;
      node.first = child(first);
      node.second = child(second);
      for (const LineAST* argument = second->FirstChildLine(); argument; argument = argument->NextSiblingLine())
        node.list.push_back(child(argument));
      node.SetEvaluate(&EvaluateBuiltInMethod);
      return;
    case T_DOT_BUILD_IN_PROPERTY:
      // The keyword, for its position; it is never run.
      if (!second) return;
      node.first = child(first);
      node.second = child(second);
      node.SetEvaluate(&EvaluateBuiltInProperty);
      return;
    case T_DOT:
    case T_DOT_STR:
      if (!second || second->NodeType() != (type == T_DOT ? IDENT : STRING_LITERAL)) return;
      node.first = child(first);
      node.Facts().text = second->GetWideText();
      node.SetEvaluate(&EvaluateNamedMember);
      return;
    case QUESTION:
      if (!second || !second->NextSiblingLine()) return;
      node.first = child(first);
      node.second = child(second);
      node.third = child(second->NextSiblingLine());
      node.SetEvaluate(&EvaluateChoice);
      return;
    case VECTOR_EXPR:
    case LITERAL_array:
    case LITERAL_print:
      for (const LineAST* element = first; element; element = element->NextSiblingLine())
        node.list.push_back(child(element));
      node.SetEvaluate(type == LITERAL_print ? &EvaluatePrint : &EvaluateNewArray);
      return;
    case LITERAL_norm:
    case LITERAL_cross:
    case LITERAL_dot:
    case LITERAL_pitchYawRollToQuaternion:
    case LITERAL_quaternionAngle:
    case LITERAL_quaternionAxis:
    case LITERAL_quaternionInv:
    case LITERAL_quaternionRot:
    case LITERAL_quaternionInvRot: {
      std::vector<Node*> arguments;
      for (const LineAST* argument = first; argument; argument = argument->NextSiblingLine())
        arguments.push_back(child(argument));
      if (!PlainVectorOperation(type, arguments.size())) return;
      node.list = std::move(arguments);
      node.SetEvaluate(&EvaluateVectorFunction);
      return;
    }
    default:
      // The binary operators, listed once for both this and the preparing of left edges.
      if (!IsBinaryOperatorToken(type)) return;
      withTwo(&EvaluateByRule);
      if (!node.second) return;
      node.Set(BinaryOperation(type, OperandsOf(*node.first, *node.second)));
      if (IsBinaryOperation(*node.first)) node.chainDepth = node.first->chainDepth + 1;
      if (node.chainDepth >= kLoopedChainDepth) node.SetEvaluate(&EvaluateChain);
      return;
  }
}

void CScriptWalker::PrepareStatement(LineNodeCache& node) {
  const LineAST* first = node.node->FirstChildLine();
  const auto child = [](const LineAST* line) { return &Prepared(line); };
  const auto statement = [](const LineAST* line) {
    Node* prepared = &Prepared(line);
    prepared->isStatement = true;
    return prepared;
  };
  switch (node.node->NodeType()) {
    case BLOCK:
      if (t_preparingWhole == 0) {
        node.execute = &ExecuteUnpreparedBlock;
        return;
      }
      [[fallthrough]];
    case BODY: {
      const WholePreparation whole;
      node.list.clear();
      for (const LineAST* line = first; line; line = line->NextSiblingLine()) node.list.push_back(statement(line));
      node.execute = node.node->NodeType() == BLOCK ? &ExecuteBlock : &ExecuteByRule;
      return;
    }
    case EMPTY_STAT:
      node.execute = &ExecuteEmpty;
      return;
    case LITERAL_if:
      if (!first || !first->NextSiblingLine()) break;
      node.first = child(first);
      node.second = statement(first->NextSiblingLine());
      if (const LineAST* elsePart = first->NextSiblingLine()->NextSiblingLine()) node.third = statement(elsePart);
      node.execute = &ExecuteIf;
      return;
    case LITERAL_while:
      if (!first || !first->NextSiblingLine()) break;
      node.first = child(first);
      node.second = statement(first->NextSiblingLine());
      node.execute = &ExecuteWhile;
      return;
    case LITERAL_for: {
      if (!IsForShape(first)) break;
      // The initialisation stays with its rule; the condition's expression, the iterator's
      // expressions and the body are prepared.
      const LineAST* condition = first->NextSiblingLine();
      const LineAST* iterator = condition->NextSiblingLine();
      node.first = child(condition);
      if (const LineAST* test = condition->FirstChildLine()) node.first->first = child(test);
      node.second = child(iterator);
      if (const LineAST* list = iterator->FirstChildLine()) {
        node.second->first = child(list);
        for (const LineAST* expression = list->FirstChildLine(); expression; expression = expression->NextSiblingLine())
          node.second->list.push_back(child(expression));
      }
      node.third = statement(iterator->NextSiblingLine());
      node.execute = &ExecuteFor;
      return;
    }
    case LITERAL_break:
    case LITERAL_continue:
      node.execute = &ExecuteJump;
      return;
    case LITERAL_return:
      if (first) node.first = child(first);
      node.execute = &ExecuteReturnStatement;
      return;
    case LITERAL_var:
      if (!first || first->NodeType() != IDENT) break;
      node.first = child(first);
      if (const LineAST* initial = first->NextSiblingLine()) node.second = child(initial);
      node.execute = &ExecuteDeclaration;
      return;
    case LITERAL_switch:
      if (!IsSwitchShape(first)) break;
      node.first = child(first);
      node.execute = &ExecuteSwitchStatement;
      return;
    case LITERAL_ivar:
    case LITERAL_class:
    case LITERAL_function:
      break;
    default:
      // An expression statement: the node's own expression operation.
      return;
  }
  node.execute = &ExecuteByRule;
}

void CScriptWalker::ExecuteUnpreparedBlock(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                           bool inLoop) {
  {
    const WholePreparation whole;
    PrepareStatement(node);
  }
  ExecuteBlock(walker, node, returnState, r, inLoop);
}

// A statement of a program runs once: its caches would only hold memory, some 1 KB a statement,
// for as long as the tree lives. A function's body, once prepared, is held by the function (its
// call frame's layout) for as long as the function lives, and a class's methods likewise; so a
// statement that declares either anywhere in it keeps its caches. Everything else its caches
// point to lies in the statement itself.
void CScriptWalker::ReleasePrepared(const LineAST* statement) {
  if (!statement) return;
  thread_local std::vector<const LineAST*> nodes;
  thread_local std::vector<const LineAST*> pending;
  nodes.clear();
  pending.assign(1, statement);
  // In a loop, not by recursion: a chain of operators is as deep as it is long.
  while (!pending.empty()) {
    const LineAST* node = pending.back();
    pending.pop_back();
    const int type = node->NodeType();
    if (type == LITERAL_function || type == LITERAL_class) return;
    const bool unrunBlock = node->interpreterCache && node->interpreterCache->execute == &ExecuteUnpreparedBlock;
    if (node->interpreterCache) nodes.push_back(node);
    // The statements of a block that never ran were never prepared (`if (0) { ... }`).
    if (const LineAST* child = node->FirstChildLine(); child && !unrunBlock) pending.push_back(child);
    if (node == statement) continue;
    if (const LineAST* sibling = node->NextSiblingLine()) pending.push_back(sibling);
  }
  for (const LineAST* node : nodes) node->interpreterCache.reset();
}
