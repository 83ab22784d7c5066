// Everything that a script can call as a function value: functions and classes written in the
// script.
#pragma once

#include <string>
#include <vector>

#include "script/value_list.h"
#include "script/variable_tree.h"

class CContext;
class CUserFunction;

class CCallable {
public:
  CCallable() = default;
  virtual ~CCallable() = default;
  // Calls with the argument values in the calling scope; the base gives an empty result.
  virtual value& Call(value& result, CContext* callingScope, const ValueList& args);
  // Adds the callable to the inspect pane: "name ( .. )" with image 1 in categories 0 and 2.
  virtual InspectItem InspectDisplay(IInspectTree& tree, InspectItem parent, const std::wstring& name, bool display,
                                     int category);
  // The number of declared parameters; the base has none.
  virtual int GetParameterCount() const { return 0; }
  // The function written in the script that this is, else null. Not virtual: every call of a
  // script function asks (defined in user_function.h).
  const CUserFunction* AsUserFunction() const;

protected:
  // For CUserFunction alone.
  explicit CCallable(bool isUserFunction) : isUserFunction_(isUserFunction) {}

private:
  bool isUserFunction_ = false;
};
