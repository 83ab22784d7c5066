// The built-in members of the executing walker: methods and properties after a dot, dispatched
// by keyword to the object's operations.
#include <antlr/NoViableAltException.hpp>

#include "interp/argument_list.h"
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

}  // namespace

value CScriptWalker::CallBuiltInMethod(const antlr::RefAST& method, const value& object) {
  MakePositionCurrent(method);
  // No argument is evaluated for a value without an object.
  CScriptObject* target = MemberObject(object);
  const MethodOperation operation = FindBuiltinMethod(method->getType());
  if (!operation) throw antlr::NoViableAltException(method);
  // An argument may drop the last other hold on the object (by assigning to its variable).
  const value hold(target);
  // The arguments in order, on their nodes, in a list taken from the walker's spare ones.
  CArgumentList args(*this);
  if (const LineAST* keyword = LineAST::AsLine(method.get())) {
    for (const LineAST* argument = keyword->FirstChildLine(); argument; argument = argument->NextSiblingLine())
      EvaluateOperand(argument, 0, args.list.emplace_back());
  }
  value out;
  const value& returned = (target->*operation)(out, m_scope, args.list);
  value result;
  returned.CopyTo(result);
  return result;
}

value CScriptWalker::AccessBuiltInProperty(const value& object, const antlr::RefAST& property, int mode) {
  // The keyword's position stays current: a setter that fails later, during the assignment,
  // reports the keyword.
  MakePositionCurrent(property);
  CScriptObject* target = MemberObject(object);
  const PropertyOperations operations = FindBuiltinProperty(property->getType());
  if (!operations.getter) throw antlr::NoViableAltException(property);
  value result;
  if (mode == CScriptObject::kAssign) {
    // A place: the assignment calls the setter, so whether the object has the property shows then.
    result.SetMemberRef(CMemberRef::Property(target, operations.getter, operations.setter));
    return result;
  }
  value read;
  (target->*operations.getter)(read);
  read.CopyTo(result);
  return result;
}
