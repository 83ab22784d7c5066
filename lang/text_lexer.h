// A script lexer together with the text it reads, so that the two live and die together: one per
// file of the include stream, and one for each text parsed on its own (an immediate line, an
// external evaluation, an `eval` text).
#pragma once

#include <cstdint>
#include <string>

#include "lang/lexer_host.h"
#include "lang/script_lexer.h"
#include "lang/wide_string_input_buffer.h"

class CTextLexer {
public:
  // A lexer at line 1, column 1 of the text whose tokens carry the file index; the host (may be
  // null) hears of `#include` and of the end of the text.
  CTextLexer(std::wstring text, std::int32_t fileIndex, ILexerHost* host);
  CTextLexer(const CTextLexer&) = delete;
  CTextLexer& operator=(const CTextLexer&) = delete;

  CScriptLexer& Lexer() { return lexer_; }
  // Reads another text from its start as a lexer made for it would, keeping the table of
  // keywords, whose making is most of the cost of a new lexer.
  void Restart(std::wstring text, std::int32_t fileIndex, ILexerHost* host);

private:
  CWideStringInputBuffer input_;  // declared first: the lexer reads it until it is gone
  CScriptLexer lexer_;
};
