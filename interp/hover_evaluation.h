// Data tips: the text shown when the mouse rests on the script while a run is paused at a break
// or after a run has ended, computed from the kept syntax tree of the last run and the variables
// of the root context, without changing either.
#pragma once

#include <string>

#include "lang/line_ast.h"
#include "script/syntax_tree.h"

class CExecutionControl;
class CRootContext;

// The tip for the position (line, column, file index of the last run); empty for no tip. Only while
// idle or paused, and only when the scene mutex is obtained within 300 ms. Called on the
// user-interface thread.
std::wstring EvaluateHover(CExecutionControl& control, const SourcePosition& position);

// The tip for the position over tree, names looked up in root; the caller holds the scene mutex
// and knows that no script runs. Empty for no tip, also when the walk fails.
std::wstring HoverText(const SyntaxTree& tree, CRootContext& root, const SourcePosition& position);
