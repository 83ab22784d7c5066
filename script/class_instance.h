// What the object model needs of an instance of a class written in the script. The instance
// itself is a placed object with a mechanics part, so it lives in the layers above; the member
// scope of the instance and the class construction reach it through this interface.
#pragma once

#include <memory>

class CClassDef;
class CContext;
class CScriptObject;

class IClassInstance {
public:
  // The instance as a script object (the same object).
  virtual CScriptObject* AsScriptObject() = 0;
  // The scope in which the class body runs: its variables are the instance's members.
  virtual CContext* GetMemberScope() const = 0;
  virtual const std::shared_ptr<CClassDef>& GetDefinition() const = 0;
  // A `var` member was declared in the member scope: an object with a mechanics part joins the
  // instance's bodies.
  virtual void AttachMember(CScriptObject* object) = 0;

protected:
  // Instances are deleted as script objects, never through this interface.
  ~IClassInstance() = default;
};
