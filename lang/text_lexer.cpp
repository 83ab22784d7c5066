/*
 * Ties a lexer to the text held beside it, at construction and again at each reuse.
 */
#include "lang/text_lexer.h"

#include <antlr/LexerSharedInputState.hpp>

#include <utility>

CTextLexer::CTextLexer(std::wstring text, std::int32_t fileIndex, ILexerHost* host)
    : input_(std::move(text)), lexer_(input_) {
  lexer_.SetFileIndex(fileIndex);
  lexer_.SetHost(host);
}

void CTextLexer::Restart(std::wstring text, std::int32_t fileIndex, ILexerHost* host) {
  input_.Assign(std::move(text));
  // A fresh input state: line and column 1, no guessing, no file name.
  lexer_.setInputState(antlr::LexerSharedInputState(new antlr::LexerInputState(input_)));
  // Token text and the commit flag live in the lexer, not the input state, so replacing that state
  // would leave them as the last parse did.
  lexer_.resetText();
  lexer_.setCommitToPath(false);
  lexer_.SetFileIndex(fileIndex);
  lexer_.SetHost(host);
}
