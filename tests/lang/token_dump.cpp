/*
 * Turns the output of a lexer into plain strings that tests can compare. The stream versions pull
 * tokens with nextToken until the end-of-input type appears, so they use up the stream they are
 * given. The text versions build a lexer of their own and run it through the same loop, where a
 * lexical error escapes as an exception unless LexErrorOf catches it.
 */
#include "tests/lang/token_dump.h"

#include <antlr/Token.hpp>
#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include <cstdio>

#include "lang/latin1.h"
#include "lang/script_token.h"
#include "lang/text_lexer.h"

namespace {

std::wstring Describe(const antlr::RefToken& token) {
  return std::to_wstring(token->getType()) + L":" + TokenWideText(token) + L"@" +
         std::to_wstring(token->getLine()) + L":" + std::to_wstring(token->getColumn());
}

}  // namespace

std::wstring DumpTokens(antlr::TokenStream& stream) {
  std::wstring dump;
  for (antlr::RefToken token = stream.nextToken(); token->getType() != antlr::Token::EOF_TYPE;
       token = stream.nextToken()) {
    if (!dump.empty()) dump += L" ";
    dump += Describe(token);
  }
  return dump;
}

std::wstring DumpTokens(const std::wstring& text) {
  CTextLexer lexer(text, 10, nullptr);
  return DumpTokens(lexer.Lexer());
}

std::wstring TokenTexts(antlr::TokenStream& stream) {
  std::wstring texts;
  for (;;) {
    const antlr::RefToken token = stream.nextToken();
    // No blank goes before the first text, so an input without tokens gives "<EOF>" alone.
    if (!texts.empty()) texts += L" ";
    if (token->getType() == antlr::Token::EOF_TYPE) return texts + L"<EOF>";
    texts += TokenWideText(token);
  }
}

std::string EscapedText(const std::wstring& text) {
  std::string escaped;
  for (const wchar_t ch : text) {
    if (ch == L'\n') {
      escaped += "<LF>";
    } else if (ch == L'\r') {
      escaped += "<CR>";
    } else if (ch == L'\t') {
      escaped += "<TAB>";
    } else if (ch >= 0x20 && ch < 0x7F && ch != L'\\' && ch != L';') {
      escaped += static_cast<char>(ch);
    } else {
      // The longest result is 12 characters, "<U+", eight hex digits and ">", plus the terminator;
      // a semicolon gives "<U+003B>".
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(ch));
      escaped += code;
    }
  }
  return escaped;
}

std::wstring LexErrorOf(const std::wstring& text) {
  CTextLexer lexer(text, 10, nullptr);
  try {
    // The dump is dropped; the call only drives the lexer to the end. Other exception types pass
    // through to the caller.
    DumpTokens(lexer.Lexer());
  } catch (const antlr::TokenStreamRecognitionException& error) {
    return WidenLatin1(error.getMessage()) + L"@" + std::to_wstring(error.getLine()) + L":" +
           std::to_wstring(error.getColumn());
  }
  return L"<no error>";
}
