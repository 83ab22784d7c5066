// Compound bodies for mechanics tests: instances of a script class whose member scope holds the
// given bodies as `var` members.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mechanics/class_instance.h"
#include "script/class_def.h"

// A new instance of a class "Compound" holding the members, kept in instances (which the test
// resets before the members go); identifiers from 901 on.
inline CClassInstance& MakeCompound(std::vector<std::unique_ptr<CClassInstance>>& instances,
                                    const std::vector<CScriptObject*>& members) {
  auto definition = std::make_shared<CClassDef>(L"Compound", std::vector<std::wstring>{}, SyntaxTree());
  instances.push_back(std::make_unique<CClassInstance>(definition));
  CClassInstance& instance = *instances.back();
  instance.id = 900 + static_cast<std::int32_t>(instances.size());
  int n = 0;
  for (CScriptObject* member : members)
    instance.GetMemberScope()->DeclareVariable(L"m" + std::to_wstring(n++), value(member), false);
  return instance;
}
