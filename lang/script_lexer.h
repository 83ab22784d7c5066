// The script lexer, CScriptLexer, generated from script_lexer.g into the build tree, with its token
// type constants (CScriptLexerTokenTypes, from the shared vocabulary).
#pragma once

#include "CScriptLexer.hpp"  // IWYU pragma: export
