// Token sequences as text, so that lexer tests can state a whole sequence in one line.
#pragma once

#include <antlr/TokenStream.hpp>

#include <string>

// The tokens of a stream up to its end of input, as "type:text@line:col" joined by blanks (the
// end-of-input token itself left out).
std::wstring DumpTokens(antlr::TokenStream& stream);
// The same for a text read by a lexer of its own.
std::wstring DumpTokens(const std::wstring& text);

// The texts of a stream's tokens joined by blanks, "<EOF>" for the end of input, which ends it.
std::wstring TokenTexts(antlr::TokenStream& stream);

// A text as printable ASCII that test names can carry: line breaks and tabs as <LF>, <CR>, <TAB>;
// other control characters, non-ASCII characters, backslash and semicolon as <U+XXXX>.
std::string EscapedText(const std::wstring& text);

// The lexical error a text raises, as "message@line:col", or "<no error>".
std::wstring LexErrorOf(const std::wstring& text);
