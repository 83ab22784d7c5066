// The tokens of script texts: the runtime's common token plus the file the token was read from, so
// that syntax-tree nodes made long after the token was read (after a trial parse of a block that
// spans an included file) still name the right file.
#pragma once

#include <antlr/CommonToken.hpp>

#include <cstdint>
#include <string>

#include "lang/block_pool.h"

class CScriptToken : public antlr::CommonToken, public PooledAllocation<CScriptToken> {
public:
  CScriptToken() = default;

  // The source-file index of the text the token came from; -1 when unknown.
  std::int32_t fileIndex = -1;

  // The token maker that the script lexer hands to the runtime.
  static antlr::RefToken factory();
};

// The file index a token carries; -1 for a token that is not a script token.
std::int32_t TokenFileIndex(const antlr::RefToken& token);

// A token's text as wide characters (the runtime keeps one byte per character).
std::wstring TokenWideText(const antlr::RefToken& token);
