// A class written in the script: its name, constructor parameters, body and methods.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/parameter_slots.h"
#include "script/variable_tree.h"
#include "script/syntax_tree.h"
#include "script/user_function.h"
#include "script/value.h"

class CContext;
class CScriptObject;

class CClassDef {
public:
  CClassDef(std::wstring name_, std::vector<std::wstring> parameterNames_, SyntaxTree body_)
      : name(std::move(name_)), parameterNames(std::move(parameterNames_)), body(std::move(body_)),
        layoutId_(CParameterSlots::NewLayoutId()) {}

  // Makes a new instance: binds the arguments in its member scope, applies the calling scope's
  // factory defaults and runs the body there. result then holds the instance. E120 when the class
  // is already being constructed further up; on every way out the calling scope and its angle unit
  // are current again and the class is no longer under construction.
  static value& Instantiate(value& result, const ValueList& args, const std::shared_ptr<CClassDef>& definition,
                            CContext* callingScope);

  // The method of that name, or null.
  std::shared_ptr<CUserFunction> FindMethod(const std::wstring& methodName) const;
  // Where the class keeps the method of that name, or null: the place stays as long as the class
  // does, since methods are never removed.
  const std::shared_ptr<CUserFunction>* FindMethodHolder(const std::wstring& methodName) const {
    auto it = methods.find(methodName);
    return it == methods.end() ? nullptr : &it->second;
  }
  // The layout of the instances' fields: an identifier no other class has, and a slot for each
  // member name, given when a cached lookup first asks for the name (an instance's places for the
  // slots are in its member scope, see class_fields.h).
  std::uint64_t GetLayoutId() const { return layoutId_; }
  std::uint32_t FieldSlot(const std::wstring& fieldName);
  // Adds a method unless the class has one of that name already: the first instance's body
  // defines the methods, later instances leave them as they are.
  void AddMethod(const std::wstring& methodName, const std::vector<std::wstring>& parameters, const SyntaxTree& body);
  // Adds every method's item ("name (a, b)") under item.
  void InspectMethods(IInspectTree& tree, InspectItem item, std::vector<CScriptObject*>& expanding, bool display);

  std::wstring name;
  std::vector<std::wstring> parameterNames;
  SyntaxTree body;
  // Methods by name. Shared, so a value still naming a method after the class is dropped at the
  // reset of a run keeps it alive instead of dangling.
  std::map<std::wstring, std::shared_ptr<CUserFunction>> methods;

private:
  std::uint64_t layoutId_;
  std::map<std::wstring, std::uint32_t> fieldSlots_;
};
