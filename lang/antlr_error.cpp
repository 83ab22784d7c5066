#include "lang/antlr_error.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include <cstdint>

#include "lang/latin1.h"
#include "lang/script_token.h"
#include "script/error.h"
#include "script/source_position.h"

namespace {

// The file of the token a parser error points at; the current source file when the error names
// no script token (lexer errors: the lexer that failed is the current file).
std::int32_t ErrorFileIndex(const antlr::ANTLRException& error) {
  std::int32_t fileIndex = -1;
  if (const auto* mismatched = dynamic_cast<const antlr::MismatchedTokenException*>(&error)) {
    fileIndex = TokenFileIndex(mismatched->token);
  } else if (const auto* noViable = dynamic_cast<const antlr::NoViableAltException*>(&error)) {
    fileIndex = TokenFileIndex(noViable->token);
  }
  return fileIndex != -1 ? fileIndex : g_sourceFileIndex.load();
}

std::wstring WithPosition(const antlr::ANTLRException& error, int line, int column) {
  SetSourcePosition(ErrorFileIndex(error), line, column);
  return FormatSourcePosition() + WidenLatin1(error.getMessage());
}

}  // namespace

std::wstring DescribeAntlrError(const antlr::ANTLRException& error) {
  if (const auto* recognition = dynamic_cast<const antlr::RecognitionException*>(&error)) {
    return WithPosition(error, recognition->getLine(), recognition->getColumn());
  }
  if (const auto* lexical = dynamic_cast<const antlr::TokenStreamRecognitionException*>(&error)) {
    return WithPosition(error, lexical->getLine(), lexical->getColumn());
  }
  return WidenLatin1(error.getMessage());
}
