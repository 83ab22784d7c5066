// Syntax trees as text, in the #(root child ...) notation: for tests, and for looking at what the
// parser made of a script.
#pragma once

#include <antlr/AST.hpp>

#include <string>

// How a single node reads: identifiers and numbers by their text, string literals in double
// quotes and character literals in single quotes, keywords as the bare keyword, every other node
// (operators, the member-access and the made nodes) by its type's name, so that an assignment,
// whose node has no text, reads as its operator.
std::wstring NodeLabel(const antlr::AST& node);

// A node without children as its label; one with children as #(label child ...).
std::wstring PrintTree(const antlr::AST* tree);

// A tree and all its following siblings, separated by blanks; empty for no tree.
std::wstring PrintTrees(const antlr::AST* first);
