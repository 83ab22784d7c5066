// The built-in methods and properties that scripts write after a dot (`a.append(4)`,
// `box.position`), each keyword tied to its operations of CScriptObject. Selection is by the
// keyword's token type: no name is looked up.
#pragma once

#include "script/member_ref.h"
#include "script/script_object.h"

// A method operation of CScriptObject; calling it through an object reaches the object's class.
using MethodOperation = value& (CScriptObject::*)(value& result, CContext* callingScope, const ValueList& args);

// The get and set operations of one property keyword.
struct PropertyOperations {
  PropertyGetter getter = nullptr;
  PropertySetter setter = nullptr;
};

// The operation of a method keyword's token type; null for a type that is no method keyword.
MethodOperation FindBuiltinMethod(int tokenType);
// The operations of a property keyword's token type (`color` shares those of `diffuse`); both
// null for a type that is no property keyword.
PropertyOperations FindBuiltinProperty(int tokenType);
