#include "lang/script_char_scanner.h"

#include "lang/script_token.h"
#include "script/source_position.h"

namespace {

// Runs one of the runtime's matching operations; a mismatch on a character above U+00FF is raised
// again with the character named in full.
template <class Match>
void MatchWide(Match&& match) {
  try {
    match();
  } catch (const antlr::MismatchedCharException& error) {
    if (error.foundChar <= 0xFF) throw;
    throw CWideMismatchedCharException(error);
  }
}

}  // namespace

CScriptCharScanner::CScriptCharScanner(antlr::InputBuffer& input, bool caseSensitiveInput)
    : antlr::CharScanner(input, caseSensitiveInput) {
  Initialize();
}

CScriptCharScanner::CScriptCharScanner(antlr::InputBuffer* input, bool caseSensitiveInput)
    : antlr::CharScanner(input, caseSensitiveInput) {
  Initialize();
}

CScriptCharScanner::CScriptCharScanner(const antlr::LexerSharedInputState& state,
                                       bool caseSensitiveInput)
    : antlr::CharScanner(state, caseSensitiveInput) {
  Initialize();
}

void CScriptCharScanner::Initialize() {
  // Columns count characters: the runtime's tab stop arithmetic with stops one column apart.
  setTabsize(1);
  setTokenObjectFactory(&CScriptToken::factory);
  fileIndex_ = g_sourceFileIndex.load();
}

void CScriptCharScanner::match(int ch) {
  MatchWide([&] { antlr::CharScanner::match(ch); });
}

void CScriptCharScanner::match(const antlr::BitSet& set) {
  MatchWide([&] { antlr::CharScanner::match(set); });
}

void CScriptCharScanner::match(const char* expected) {
  MatchWide([&] { antlr::CharScanner::match(expected); });
}

void CScriptCharScanner::match(const std::string& expected) {
  MatchWide([&] { antlr::CharScanner::match(expected); });
}

void CScriptCharScanner::matchNot(int ch) {
  MatchWide([&] { antlr::CharScanner::matchNot(ch); });
}

void CScriptCharScanner::matchRange(int low, int high) {
  MatchWide([&] { antlr::CharScanner::matchRange(low, high); });
}

antlr::RefToken CScriptCharScanner::makeToken(int type) {
  antlr::RefToken token = antlr::CharScanner::makeToken(type);
  if (auto* scriptToken = dynamic_cast<CScriptToken*>(token.get())) scriptToken->fileIndex = fileIndex_;
  return token;
}
