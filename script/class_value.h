// A class written in the script used as a value: calling it makes an instance.
#pragma once

#include <memory>
#include <string>

#include "script/callable.h"
#include "script/class_def.h"
#include "script/script_object.h"

class CClassValue : public CCallable, public CScriptObject {
public:
  // Shares the definition, so the value stays valid after the reset that drops the class.
  explicit CClassValue(std::shared_ptr<CClassDef> definition) : definition_(std::move(definition)) {}

  // Instantiates the class with the arguments in the calling scope; result holds the instance.
  value& Call(value& result, CContext* callingScope, const ValueList& args) override;
  // "class " followed by the class name.
  std::wstring AsTypeName() override { return L"class " + definition_->name; }
  // A function value called on the class value is called as if no object were involved.
  value& CallFunction(value& result, CContext* callingScope, CCallable* function, const ValueList& args) override;
  // "name ( class )" with image 3, in categories 0 and 2.
  InspectItem InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name, bool display,
                             int category) override;
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  const std::shared_ptr<CClassDef>& GetDefinition() const { return definition_; }

private:
  std::shared_ptr<CClassDef> definition_;
};
