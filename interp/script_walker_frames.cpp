// Which function bodies run in a call frame, and which blocks keep their locals in a frame (see
// call_frame.h), and their parameters and locals read from it.
//
// A body qualifies when every statement that runs in it is a declaration of a local directly in
// the body, an expression, an `if`, a `return`, an empty statement or a block that needs no scope
// of its own, and every expression in them is a literal, `true` or `false`, a parameter or a local
// an earlier statement declared, an operator, `?:` or a call of a name that is neither, with such
// arguments. Nothing else is read by name, nothing is assigned, nothing but a local is declared
// (no name twice, none a parameter's), and no code runs but calls, which see to the scopes
// themselves. A body runs its statements once each, in order, so a name read after a local's
// declaration is that local.
//
// A block qualifies when it needs a scope only for its own declarations, directly in it, each of
// a name of its own; its other statements are expressions, `if`, `return`, `break`, `continue`,
// empty statements and blocks that need no scope; and each of its locals is read only by a name
// operand after its declaration: never as a callee's name, never inside an expression that its
// rule runs, which would look the name up. Anything else its statements do is left as it is:
// what could look at the scopes makes the block's first.
//
// A method's body qualifies for a method frame by the same rules, except that any other name it
// reads is taken for a field of its instance, and such a name may be assigned to (`=`, `+=` ...):
// while the frame is unmade, each is read through its cached lookup from the instance's member
// scope, and each call by name is a method's found so. A lookup from the method's scope, below the
// member scope, would find the same: a cached field or method is one that no script class and, for
// a field, no method of that name hides. When a cached lookup does not hold, the frame's scope is
// made below the member scope and the name looked up there.
//
// Each node is checked by the operation its preparation chose, so that a node the rule runs never
// counts.
#include <algorithm>
#include <utility>
#include <vector>

#include "interp/pass_scope.h"
#include "interp/script_walker.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/user_function.h"

namespace {

using Node = LineNodeCache;

bool Contains(const CContext::NameList& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a name of the node or of any node below it is one of the names. In a loop over the
// nodes still to look at: a long chain of operators is as deep as it is long.
bool MentionsAny(const LineAST& top, const CContext::NameList& names) {
  std::vector<const LineAST*> pending{&top};
  while (!pending.empty()) {
    const LineAST* node = pending.back();
    pending.pop_back();
    if (node->NodeType() == CScriptWalker::IDENT && Contains(names, node->GetWideText())) return true;
    for (const LineAST* child = node->FirstChildLine(); child; child = child->NextSiblingLine())
      pending.push_back(child);
  }
  return false;
}

}  // namespace

void CScriptWalker::WorkOutFrameUse(const CUserFunction& function) {
  // The answer is the body's: every function of one declaration has the same parameters.
  const LineAST* body = LineAST::AsLine(function.GetBody().get());
  if (!body || body->NodeType() != BODY) {
    function.SetFrameUse(-1);
    return;
  }
  LineNodeCache& node = Prepared(body);
  if (node.runsInFrame == 0) node.runsInFrame = WorkOutFrameBody(node, function.GetParameterNames()) ? 1 : -1;
  function.SetFrameBody(&node, std::as_const(node).Facts().frameBits);
  function.SetFrameUse(node.runsInFrame);
}

void CScriptWalker::WorkOutMethodFrameUse(const CUserFunction& method) {
  const LineAST* body = LineAST::AsLine(method.GetBody().get());
  if (!body || body->NodeType() != BODY) {
    method.SetFrameUse(-1);
    return;
  }
  LineNodeCache& node = Prepared(body);
  if (node.runsInFrame == 0) node.runsInFrame = WorkOutFrameBody(node, method.GetParameterNames(), true) ? 2 : -1;
  method.SetFrameBody(&node, std::as_const(node).Facts().frameBits);
  method.SetFrameUse(node.runsInFrame);
}

bool CScriptWalker::WorkOutFrameBody(LineNodeCache& body, const CContext::NameList& parameters, bool inMethod) {
  // The names each statement sees in the frame: the parameters, then the locals before it.
  CContext::NameList names = parameters;
  CContext::NameList locals;
  for (const Node* statement : body.list) {
    if (statement->execute != &ExecuteDeclaration) {
      if (!IsFrameStatement(*statement, names, inMethod)) return false;
      continue;
    }
    const std::wstring& name = statement->first->Facts().text;
    if (Contains(names, name)) return false;  // an error, or a second local
    if (statement->second && !IsFrameExpression(*statement->second, names, inMethod)) return false;
    names.push_back(name);
    locals.push_back(name);
  }
  if (names.size() > CallFrame::kSlots) return false;
  names.resize(parameters.size());
  MarkFrame(body, std::move(names), std::move(locals), inMethod);
  return true;
}

void CScriptWalker::MarkFrame(LineNodeCache& statements, CContext::NameList names, CContext::NameList locals,
                              bool inMethod) {
  for (Node* statement : statements.list) {
    if (statement->execute == &ExecuteDeclaration) {
      if (statement->second) MarkParameters(*statement->second, names, statements.node, inMethod);
      statement->Facts().frameBody = statements.node;
      statement->Facts().slot = static_cast<std::uint32_t>(names.size());
      statement->execute = &ExecuteFrameDeclaration;
      names.push_back(statement->first->Facts().text);
      continue;
    }
    MarkParameters(*statement, names, statements.node, inMethod);
  }
  for (const std::wstring& name : names) statements.Facts().frameBits |= NameFilterBit(name);
  statements.Facts().frameLocals = std::move(locals);
}

bool CScriptWalker::IsFrameStatement(const LineNodeCache& node, const CContext::NameList& names, bool inMethod) {
  // ExecuteIf names the rule's member too: the prepared operation is the one of this type.
  constexpr LineNodeCache::Execute kIf = &ExecuteIf;
  if (node.execute == &ExecuteExpressionStatement) return IsFrameExpression(node, names, inMethod);
  if (node.execute == &ExecuteEmpty) return true;
  if (node.execute == &ExecuteReturnStatement) return !node.first || IsFrameExpression(*node.first, names, inMethod);
  if (node.execute == kIf)
    return IsFrameExpression(*node.first, names, inMethod) && IsFrameStatement(*node.second, names, inMethod) &&
           (!node.third || IsFrameStatement(*node.third, names, inMethod));
  if (node.execute == &ExecuteBlock) {
    if (CPassScope::NeedsOwnScope(node.node)) return false;
    return std::all_of(node.list.begin(), node.list.end(),
                       [&](const Node* statement) { return IsFrameStatement(*statement, names, inMethod); });
  }
  return false;
}

bool CScriptWalker::IsFrameExpression(const LineNodeCache& node, const CContext::NameList& names, bool inMethod) {
  if (node.evaluate == &EvaluateLiteral || node.evaluate == &EvaluateTruth) return true;
  // In a method any other name is its instance's field, or looked up in its scope, made.
  if (node.evaluate == &EvaluateName) return inMethod || Contains(names, node.Facts().text);
  if (node.evaluate == &EvaluateUnary) return IsFrameExpression(*node.first, names, inMethod);
  if (node.evaluate == &EvaluateChoice)
    return IsFrameExpression(*node.first, names, inMethod) && IsFrameExpression(*node.second, names, inMethod) &&
           IsFrameExpression(*node.third, names, inMethod);
  if (node.evaluate == &EvaluateCall) {
    const Node& callee = *node.first;
    return callee.evaluate == &EvaluateName && !Contains(names, callee.Facts().text) &&
           std::all_of(node.list.begin(), node.list.end(),
                       [&](const Node* argument) { return IsFrameExpression(*argument, names, inMethod); });
  }
  if (inMethod && (node.evaluate == &EvaluateAssignToName || node.evaluate == &EvaluateAssignToField ||
                   node.evaluate == &EvaluateAssignment)) {
    // A field's: a parameter or local stays in its slot, which an assignment does not write.
    const Node* target = node.second;
    return target && target->evaluate == &EvaluateName && !Contains(names, target->Facts().text) &&
           IsFrameExpression(*node.first, names, inMethod);
  }
  if (IsBinaryOperation(node)) {
    // A chain's left edge in a loop, its right operands on the way down.
    const Node* link = &node;
    for (; IsBinaryOperation(*link); link = link->first)
      if (!IsFrameExpression(*link->second, names, inMethod)) return false;
    return IsFrameExpression(*link, names, inMethod);
  }
  return false;
}

bool CScriptWalker::RunsInBlockFrame(LineNodeCache& block) {
  if (block.runsInFrame == 0) [[unlikely]]
    block.runsInFrame = WorkOutBlockFrame(block) ? 1 : -1;
  return block.runsInFrame > 0;
}

bool CScriptWalker::WorkOutBlockFrame(LineNodeCache& block) {
  // Only the block's own declarations may need its scope, and nothing may read their names but
  // nodes that can be told to read the frame.
  if (!CPassScope::NeedsOwnScope(block.node)) return false;
  CContext::NameList locals;
  for (const Node* statement : block.list) {
    if (statement->execute == &ExecuteDeclaration) {
      if (Contains(locals, statement->first->Facts().text)) return false;  // an error the scope reports
      locals.push_back(statement->first->Facts().text);
      if (statement->second && CPassScope::ReachesScope(*statement->second->node)) return false;
    } else if (!IsBlockFrameStatement(*statement) || CPassScope::ReachesScope(*statement->node)) {
      return false;
    }
  }
  if (locals.empty() || locals.size() > CallFrame::kSlots) return false;
  CContext::NameList visible;
  for (const Node* statement : block.list) {
    if (statement->execute == &ExecuteDeclaration) {
      if (statement->second && !ReadsLocalsInFrame(*statement->second, visible, locals)) return false;
      visible.push_back(statement->first->Facts().text);
    } else if (!ReadsLocalsInFrame(*statement, visible, locals)) {
      return false;
    }
  }
  MarkFrame(block, {}, std::move(locals));
  return true;
}

bool CScriptWalker::IsBlockFrameStatement(const LineNodeCache& node) {
  constexpr LineNodeCache::Execute kIf = &ExecuteIf;
  if (node.execute == &ExecuteExpressionStatement || node.execute == &ExecuteEmpty || node.execute == &ExecuteJump ||
      node.execute == &ExecuteReturnStatement)
    return true;
  if (node.execute == kIf) return IsBlockFrameStatement(*node.second) && (!node.third || IsBlockFrameStatement(*node.third));
  if (node.execute == &ExecuteBlock)
    return !CPassScope::NeedsOwnScope(node.node) && std::all_of(node.list.begin(), node.list.end(), [](const Node* statement) {
             return IsBlockFrameStatement(*statement);
           });
  return false;
}

bool CScriptWalker::ReadsLocalsInFrame(const LineNodeCache& node, const CContext::NameList& visible,
                                       const CContext::NameList& locals) {
  const auto reads = [&](const Node* child) { return !child || ReadsLocalsInFrame(*child, visible, locals); };
  constexpr LineNodeCache::Execute kIf = &ExecuteIf;
  // The statements IsBlockFrameStatement lets through; an expression statement is its expression.
  if (node.execute == kIf) return reads(node.first) && reads(node.second) && reads(node.third);
  if (node.execute == &ExecuteBlock) return std::all_of(node.list.begin(), node.list.end(), reads);
  if (node.execute == &ExecuteReturnStatement) return reads(node.first);
  if (node.execute == &ExecuteEmpty || node.execute == &ExecuteJump) return true;
  const LineNodeCache::Evaluate evaluate = node.evaluate;
  if (evaluate == &EvaluateLiteral || evaluate == &EvaluateTruth) return true;
  // A local read before its declaration would be the outer name of it.
  if (evaluate == &EvaluateName) return !Contains(locals, node.Facts().text) || Contains(visible, node.Facts().text);
  if (evaluate == &EvaluateCall) {
    // The callee is looked up by name, or evaluated without being marked.
    const Node& callee = *node.first;
    if (callee.evaluate == &EvaluateName ? Contains(locals, callee.Facts().text) : MentionsAny(*callee.node, locals))
      return false;
    return std::all_of(node.list.begin(), node.list.end(), reads);
  }
  if (evaluate == &EvaluateBuiltInMethod) {
    // No name in the arguments is marked to read the frame (MarkParameters finds none to mark):
    // a local mentioned there keeps the block in its scope.
    if (!reads(node.first)) return false;
    for (const LineAST* rest = node.node->FirstChildLine()->NextSiblingLine(); rest; rest = rest->NextSiblingLine())
      if (MentionsAny(*rest, locals)) return false;
    return true;
  }
  if (evaluate == &EvaluateNamedMember) return reads(node.first);
  if (IsBinaryOperation(node)) {
    // A chain's left edge in a loop, its right operands on the way down.
    const Node* link = &node;
    for (; IsBinaryOperation(*link); link = link->first)
      if (!reads(link->second)) return false;
    return reads(link);
  }
  if (evaluate == &EvaluateUnary || evaluate == &EvaluateAssignment || evaluate == &EvaluateAssignToName ||
      evaluate == &EvaluateAssignToField || evaluate == &EvaluateStep || evaluate == &EvaluateIndex ||
      evaluate == &EvaluateChoice || evaluate == &EvaluateNewArray || evaluate == &EvaluatePrint)
    return reads(node.first) && reads(node.second) && reads(node.third) &&
           std::all_of(node.list.begin(), node.list.end(), reads);
  // Anything else runs by its rule, which looks every name up.
  return !MentionsAny(*node.node, locals);
}

void CScriptWalker::MarkParameters(LineNodeCache& node, const CContext::NameList& names, const LineAST* body,
                                   bool inMethod) {
  if (node.evaluate == &EvaluateName) {
    if (inMethod && !Contains(names, node.Facts().text)) {
      // Read where it lies in its instance's member scope: the current scope is not the method's.
      node.Facts().frameBody = body;
      node.operand = Node::kField;
      node.SetEvaluate(&EvaluateFrameField);
      return;
    }
    // Of equal names the last one is the parameter.
    if (node.operand != Node::kName || !Contains(names, node.Facts().text)) return;
    const auto last = std::find(names.rbegin(), names.rend(), node.Facts().text);
    node.Facts().slot = static_cast<std::uint32_t>(names.rend() - last - 1);
    node.Facts().frameBody = body;
    node.operand = Node::kParameter;
    node.SetEvaluate(&EvaluateParameter);
    return;
  }
  // A callee is no parameter; everything else below a frame body's statement is walked.
  if (node.evaluate == &EvaluateCall) {
    for (Node* argument : node.list) MarkParameters(*argument, names, body, inMethod);
    if (inMethod) {
      node.Facts().frameBody = body;
      node.SetEvaluate(&EvaluateMethodFrameCall);
    }
    return;
  }
  if (IsBinaryOperation(node) && IsBinaryOperation(*node.first)) {
    // A chain's left edge in a loop: its deepest operator's left operand, then from there up each
    // right operand and its operator.
    std::vector<Node*> edge;
    for (Node* link = &node; IsBinaryOperation(*link); link = link->first) edge.push_back(link);
    MarkParameters(*edge.back()->first, names, body, inMethod);
    for (auto link = edge.rbegin(); link != edge.rend(); ++link) {
      MarkParameters(*(*link)->second, names, body, inMethod);
      SettleMarkedOperation(**link);
    }
    return;
  }
  for (Node* child : {node.first, node.second, node.third})
    if (child) MarkParameters(*child, names, body, inMethod);
  for (Node* statement : node.list) MarkParameters(*statement, names, body, inMethod);
  SettleMarkedOperation(node);
}

void CScriptWalker::SettleMarkedOperation(LineNodeCache& node) {
  if (IsBinaryOperation(node) && node.first->operand == Node::kParameter && node.second->operand == Node::kLiteral)
    node.Set(BinaryOperation(node.node->NodeType(), Operands::kParameterAndInt));
  // An assignment to a name assumes the name is looked up from the current scope.
  if (node.evaluate == &EvaluateAssignToName && node.second->operand == Node::kParameter)
    node.SetEvaluate(&EvaluateAssignment);
  else if (node.evaluate == &EvaluateAssignToName && node.second->operand == Node::kField)
    node.SetEvaluate(&EvaluateAssignToField);
}

void CScriptWalker::EvaluateParameter(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  if (value* slot = walker.FrameSlot(node)) {
    node.MakeCurrent();
    CContext::CopyPlace(slot, r, mode);
    return;
  }
  EvaluateName(walker, node, mode, r);
}

void CScriptWalker::EvaluateFrameField(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  if (CallFrame* frame = walker.m_callFrames.UnmadeRunning(node.PreparedFacts().frameBody)) {
    if (value* place = frame->members->CachedOwnField(node.PreparedFacts().lookup)) {
      node.MakeCurrent();
      CContext::CopyPlace(place, r, mode);
      return;
    }
    walker.MakeDeferredScopesReal();
  }
  EvaluateName(walker, node, mode, r);
}

void CScriptWalker::ExecuteFrameDeclaration(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                            bool inLoop) {
  CallFrame* frame = walker.m_callFrames.UnmadeRunning(node.Facts().frameBody);
  if (!frame) {
    ExecuteDeclaration(walker, node, returnState, r, inLoop);
    return;
  }
  walker.BeginStatement(node);
  // The initial value straight into the local's slot, which nothing reads until it is declared
  // and which holds nothing else then.
  value& slot = frame->slots[node.Facts().slot];
  if (node.second) {
    try {
      node.second->evaluate(walker, *node.second, 0, slot);
    } catch (...) {
      slot = value();
      throw;
    }
  }
  // What the initial value ran may have made the call's scope: the name is declared there then.
  if (walker.m_callFrames.UnmadeRunning(node.Facts().frameBody) != frame) {
    walker.Declare(node, std::exchange(slot, value()), r);
    return;
  }
  // The frame holds no parameter or other local of the name; a class may have it.
  const std::wstring& text = node.first->Facts().text;
  if (g_rootContext && g_rootContext->FindClass(text)) [[unlikely]] {
    slot = value();
    throw CError(kMsgVariableAlreadyDeclared, text);
  }
  // The slot ends as declaring the name in a scope would leave it, holding its initial value as
  // a variable does.
  slot.SettleAsAssigned();
  ++frame->declared;
  r.Reset();
}
