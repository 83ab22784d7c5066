// The script function `eval`: parses each text as a program of its own and executes it in the
// scope that called `eval`, which sees and declares that scope's names.
#pragma once

#include <string>
#include <vector>

#include "script/value.h"

class CContext;
class CScriptWalker;

// Runs the texts in order, each with ";" appended, in scope (the calling scope; null keeps the
// walker's current scope). Positions in a text are its own lines and columns, under the file
// index that is current when eval is called. Returns the value of the last statement of the last
// text that had statements; empty when none had. Errors, syntax errors included, pass to the
// caller; `#include` in a text raises "Including not possible".
value EvaluateTexts(CScriptWalker& walker, const std::vector<std::wstring>& texts, CContext* scope);
// The same for the argument values of a call: each argument's text (value::ToString).
value EvaluateArguments(CScriptWalker& walker, const ValueList& arguments, CContext* scope);

// Whether the calling thread is executing eval text: the statement hook neither stops at
// breakpoints nor at the run-to-cursor line there, because the text's line numbers are not lines
// of the calling file.
bool IsEvaluatingText();
