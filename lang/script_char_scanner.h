// The character scanner under the script lexer: the runtime's scanner made to count a tab as one
// column, to name characters above U+00FF in full in its errors, and to make script tokens that
// carry the file they were read from.
#pragma once

#include <antlr/BitSet.hpp>
#include <antlr/CharScanner.hpp>

#include <cstdint>
#include <string>

#include "lang/wide_char_errors.h"

class CScriptCharScanner : public antlr::CharScanner {
public:
  // The constructors the generated lexer calls.
  CScriptCharScanner(antlr::InputBuffer& input, bool caseSensitiveInput);
  CScriptCharScanner(antlr::InputBuffer* input, bool caseSensitiveInput);
  CScriptCharScanner(const antlr::LexerSharedInputState& state, bool caseSensitiveInput);

  // The file index stamped on every token; by default the current source file at construction.
  void SetFileIndex(std::int32_t fileIndex) { fileIndex_ = fileIndex; }
  std::int32_t GetFileIndex() const { return fileIndex_; }

  // The runtime's matching operations, raising the wide-named error for a character above U+00FF.
  void match(int ch) override;
  void match(const antlr::BitSet& set) override;
  void match(const char* expected) override;
  void match(const std::string& expected) override;
  void matchNot(int ch) override;
  void matchRange(int low, int high) override;

protected:
  // A script token at the token's start position, carrying the file index.
  antlr::RefToken makeToken(int type) override;

private:
  void Initialize();

  std::int32_t fileIndex_ = -1;
};

// The generated lexer names the runtime through this namespace, so that the one error it raises
// itself, the unexpected character, is the wide-named variant; everything else is the runtime's.
namespace orx_antlr {
using namespace antlr;
using NoViableAltForCharException = CWideNoViableAltForCharException;
}  // namespace orx_antlr
