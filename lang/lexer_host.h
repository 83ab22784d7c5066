// What the script lexer asks of the program that runs it: pulling in an included file and going
// back to the including file at the end of a text. Execution control provides it for the lexers of
// a run; a lexer without a host (an immediate line, an `eval` text) cannot include anything.
#pragma once

#include <string>

class ILexerHost {
public:
  virtual ~ILexerHost() = default;

  // `#include "fileName"` met at line, column (the position of the `#`). Never returns normally:
  // either it switches the token stream to the file and throws the runtime's retry exception, or
  // it sets the current source position to line, column and raises the script error that tells
  // why the file cannot be included.
  virtual void IncludeFile(const std::wstring& fileName, int line, int column) = 0;

  // A lexer reached the end of its text. May throw the runtime's retry exception to continue
  // with the including file; returning makes the lexer deliver the end-of-input token.
  virtual void OnLexerEndOfFile() = 0;
};
