// Parsing a whole script into its syntax tree: the entries the interpreter uses for a run's
// document, an immediate line, an external evaluation and an `eval` text.
#pragma once

#include <antlr/TokenStream.hpp>

#include <cstdint>
#include <string>

#include "lang/include_token_stream.h"
#include "script/syntax_tree.h"

// Parses a token stream to its end into the tree of its first statement, with the trees of the
// others as its following siblings; an empty tree for a script without statements. Every node is
// a LineAST. The first syntax error ends the parse with the runtime's recognition error, whose file
// name is that of the current source file; errors of the stream pass unchanged.
SyntaxTree ParseTokenStream(antlr::TokenStream& tokens);

// Parses a text read on its own: its nodes carry the file index, and `#include` is refused.
SyntaxTree ParseText(std::wstring text, std::int32_t fileIndex);

// Parses the document of the file index with every file it includes: opens the document on the
// stream, whose lexer host switches it at each `#include`, and reads the stream to its end.
SyntaxTree ParseDocument(CIncludeTokenStream& tokens, std::int32_t fileIndex);
