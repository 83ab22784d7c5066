// A function written in the script: its parameter names and its body.
#pragma once

#include <string>
#include <vector>

#include "script/callable.h"
#include "script/syntax_tree.h"

class CUserFunction : public CCallable {
public:
  CUserFunction(std::vector<std::wstring> parameterNames, SyntaxTree body)
      : parameterNames_(std::move(parameterNames)), body_(std::move(body)) {}

  int GetParameterCount() const override { return static_cast<int>(parameterNames_.size()); }
  const std::vector<std::wstring>& GetParameterNames() const { return parameterNames_; }
  const SyntaxTree& GetBody() const { return body_; }

private:
  std::vector<std::wstring> parameterNames_;
  SyntaxTree body_;  // shared with the tree, kept alive by the function
};
