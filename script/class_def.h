// A class written in the script: its name, constructor parameters, body and methods.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/syntax_tree.h"
#include "script/user_function.h"

class CClassDef {
public:
  CClassDef(std::wstring name_, std::vector<std::wstring> parameterNames_, SyntaxTree body_)
      : name(std::move(name_)), parameterNames(std::move(parameterNames_)), body(std::move(body_)) {}

  std::wstring name;
  std::vector<std::wstring> parameterNames;
  SyntaxTree body;
  // Methods by name. Shared, so a value still naming a method after the class is dropped at the
  // reset of a run keeps it alive instead of dangling.
  std::map<std::wstring, std::shared_ptr<CUserFunction>> methods;
};
