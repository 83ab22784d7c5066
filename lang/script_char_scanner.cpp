#include "lang/script_char_scanner.h"

#include <typeinfo>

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
  FindWideInput();
}

void CScriptCharScanner::FindWideInput() {
  // The case of characters is kept (the runtime's LA would fold it otherwise).
  antlr::InputBuffer& input = inputState->getInput();
  wide_ = caseSensitive && typeid(input) == typeid(CWideStringInputBuffer) ? static_cast<CWideStringInputBuffer*>(&input)
                                                                           : nullptr;
}

void CScriptCharScanner::setInputState(antlr::LexerSharedInputState state) {
  antlr::CharScanner::setInputState(state);
  FindWideInput();
}

// The runtime's consume, for a case-sensitive scanner: the character joins the token's text
// unless the lexer is guessing, and moves the column (a tab by the tab stops).
void CScriptCharScanner::consume() {
  if (wide_ == nullptr) {
    antlr::CharScanner::consume();
    return;
  }
  if (inputState->guessing == 0) {
    const int c = LA(1);
    append(static_cast<char>(c));
    if (c == '\t')
      tab();
    else
      ++inputState->column;
  }
  wide_->CWideStringInputBuffer::consume();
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
  // The exact type is compared, cheaper than a dynamic cast: nothing derives from a script token.
  antlr::Token* raw = token.get();
  if (raw != nullptr && typeid(*raw) == typeid(CScriptToken)) static_cast<CScriptToken*>(raw)->fileIndex = fileIndex_;
  return token;
}

int CScriptCharScanner::testLiteralsTable(int ttype) const {
  if (literalIndex_.size() != literals.size()) {
    literalIndex_.clear();
    for (const auto& [keyword, type] : literals) literalIndex_.emplace(keyword, type);
  }
  const auto found = literalIndex_.find(text);
  return found != literalIndex_.end() ? found->second : ttype;
}
