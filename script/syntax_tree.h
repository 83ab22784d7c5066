// The syntax tree as the object model holds it: function and class bodies, State equations. The
// nodes are the parser's; here they are only kept alive and handed back to the interpreter.
#pragma once

#include <antlr/AST.hpp>

// A counted reference to a node of the syntax tree.
using SyntaxTree = antlr::RefAST;
