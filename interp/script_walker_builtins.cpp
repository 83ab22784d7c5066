// The built-in members of the executing walker: methods and properties after a dot, dispatched
// by keyword to the object's operations.
#include <antlr/NoViableAltException.hpp>

#include "interp/argument_list.h"
#include "interp/builtin_functions.h"
#include "interp/builtin_members.h"
#include "interp/script_walker.h"
#include "script/messages.h"

namespace {

// The object of a member access; E134 without a member name when the value holds none.
CScriptObject* MemberObject(const value& object) {
  CScriptObject* target = object.ToObject();
  if (!target) throw CError(kMsgNotAnObjectForMember, std::wstring());
  return target;
}

// The call of a method operation on its checked object: the object is held while
// evaluateArguments appends the arguments in order (one may drop the last other hold on it, by
// assigning to its variable), to a list taken from the walker's spare ones; the value is a copy
// of what the operation gives.
template <class EvaluateArguments>
value CallMethod(CScriptWalker& walker, CScriptObject* target, MethodOperation operation,
                 EvaluateArguments&& evaluateArguments) {
  const value hold(target);
  CArgumentList args(walker);
  evaluateArguments(args.list);
  value out;
  const value& returned = (target->*operation)(out, walker.GetCurrentScope(), args.list);
  value result;
  returned.CopyTo(result);
  return result;
}

// The property of a checked object: in mode 1 a member reference to it, nothing called (the
// assignment calls the setter, so whether the object has the property shows then); in any other
// mode a copy of what its getter gives.
value PropertyOf(CScriptObject* target, const PropertyOperations& operations, int mode) {
  value result;
  if (mode == CScriptObject::kAssign) {
    result.SetMemberRef(CMemberRef::Property(target, operations.getter, operations.setter));
    return result;
  }
  value read;
  (target->*operations.getter)(read);
  read.CopyTo(result);
  return result;
}

}  // namespace

value CScriptWalker::CallBuiltInMethod(const antlr::RefAST& method, const value& object) {
  MakePositionCurrent(method);
  // No argument is evaluated for a value without an object.
  CScriptObject* target = MemberObject(object);
  const MethodOperation operation = FindBuiltinMethod(method->getType());
  if (!operation) throw antlr::NoViableAltException(method);
  return CallMethod(*this, target, operation, [&](ValueList& list) {
    if (const LineAST* keyword = LineAST::AsLine(method.get())) {
      for (const LineAST* argument = keyword->FirstChildLine(); argument; argument = argument->NextSiblingLine())
        EvaluateOperand(argument, 0, list.emplace_back());
    }
  });
}

void CScriptWalker::CallPreparedBuiltInMethod(const LineNodeCache& node, const value& object, value& r) {
  // As CallBuiltInMethod, with the keyword and its arguments prepared in the node.
  const LineNodeCache& keyword = *node.second;
  keyword.MakeCurrent();
  CScriptObject* target = MemberObject(object);
  const MethodOperation operation = FindBuiltinMethod(keyword.node->NodeType());
  if (!operation) throw antlr::NoViableAltException(antlr::RefAST(keyword.node));
  r = CallMethod(*this, target, operation, [&](ValueList& list) {
    for (LineNodeCache* argument : node.list) argument->EvaluateInto(*this, 0, list.emplace_back());
  });
}

value CScriptWalker::AccessBuiltInProperty(const value& object, const antlr::RefAST& property, int mode) {
  // The keyword's position stays current: a setter that fails later, during the assignment,
  // reports the keyword.
  MakePositionCurrent(property);
  CScriptObject* target = MemberObject(object);
  const PropertyOperations operations = FindBuiltinProperty(property->getType());
  if (!operations.getter) throw antlr::NoViableAltException(property);
  return PropertyOf(target, operations, mode);
}

void CScriptWalker::AccessPreparedBuiltInProperty(const LineNodeCache& keyword, const value& object, int mode,
                                                  value& r) {
  // As AccessBuiltInProperty, with the keyword prepared.
  keyword.MakeCurrent();
  CScriptObject* target = MemberObject(object);
  const PropertyOperations operations = FindBuiltinProperty(keyword.node->NodeType());
  if (!operations.getter) throw antlr::NoViableAltException(antlr::RefAST(keyword.node));
  r = PropertyOf(target, operations, mode);
}

void CScriptWalker::EvaluateVectorFunction(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // As the function's rule: the call's position, then the arguments in order, each making its own
  // current, then the operation (whose errors report the last of them).
  node.MakeCurrent();
  CArgumentList args(walker);
  for (LineNodeCache* argument : node.list) argument->EvaluateInto(walker, 0, args.list.emplace_back());
  PlainVectorOperation(node.node->NodeType(), args.list.size())(r, args.list);
}
