// The script parser, CScriptParser, generated from script_parser.g into the build tree, with its
// token type constants (CScriptParserTokenTypes, from the shared vocabulary).
#pragma once

#include "CScriptParser.hpp"  // IWYU pragma: export
