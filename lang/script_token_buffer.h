// The parser's token buffer, able to let go of a mark without going back to it: a statement that
// starts with "{" is parsed as a block from a mark, and when it parses the tokens it read are
// done with.
#pragma once

#include <antlr/TokenBuffer.hpp>
#include <antlr/TokenStream.hpp>

class CScriptTokenBuffer : public antlr::TokenBuffer {
public:
  explicit CScriptTokenBuffer(antlr::TokenStream& tokens) : antlr::TokenBuffer(tokens) {}

  // Forgets the newest mark, keeping the place reached. Once no mark is left, the tokens before
  // that place go at once: the runtime would otherwise drop them a few thousand at a time, moving
  // all the rest each time.
  void ReleaseMark();
};
