#include "lang/text_lexer.h"

#include <utility>

CTextLexer::CTextLexer(std::wstring text, std::int32_t fileIndex, ILexerHost* host)
    : input_(std::move(text)), lexer_(input_) {
  lexer_.SetFileIndex(fileIndex);
  lexer_.SetHost(host);
}
