// The character scanner under the script lexer: the runtime's scanner made to count a tab as one
// column, to name characters above U+00FF in full in its errors, and to make script tokens that
// carry the file they were read from.
#pragma once

#include <antlr/BitSet.hpp>
#include <antlr/CharScanner.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "lang/wide_char_errors.h"
#include "lang/wide_string_input_buffer.h"

class CScriptCharScanner : public antlr::CharScanner {
public:
  // The constructors the generated lexer calls.
  CScriptCharScanner(antlr::InputBuffer& input, bool caseSensitiveInput);
  CScriptCharScanner(antlr::InputBuffer* input, bool caseSensitiveInput);
  CScriptCharScanner(const antlr::LexerSharedInputState& state, bool caseSensitiveInput);

  // The file index stamped on every token; by default the current source file at construction.
  void SetFileIndex(std::int32_t fileIndex) { fileIndex_ = fileIndex; }
  std::int32_t GetFileIndex() const { return fileIndex_; }

  // The runtime's character operations. Over a wide text buffer (every script text) they read and
  // move in the text directly instead of through two calls by the class and a counted handle:
  // each character is looked at several times, and that took a tenth of the time of a large
  // script's parse. Other buffers go the runtime's way.
  int LA(unsigned int i) override { return wide_ != nullptr ? wide_->CWideStringInputBuffer::LA(i) : antlr::CharScanner::LA(i); }
  void consume() override;
  void append(char c) override {
    if (saveConsumedInput) text.push_back(c);
  }
  using antlr::CharScanner::append;
  void setInputState(antlr::LexerSharedInputState state) override;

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
  // The keyword's token type for the text read, else ttype: the runtime's table of some 240
  // keywords, searched through a hash index instead of its ordered map, which compared strings
  // eight times for every name.
  int testLiteralsTable(int ttype) const override;
  using antlr::CharScanner::testLiteralsTable;

private:
  void Initialize();

  // Finds the wide text buffer under the input state, if that is what it reads.
  void FindWideInput();

  std::int32_t fileIndex_ = -1;
  CWideStringInputBuffer* wide_ = nullptr;  // the input state's buffer when it is a wide text one
  // The runtime's literals table by text; made on first use, since the generated lexer fills the
  // table after this class's constructor has run.
  mutable std::unordered_map<std::string, int> literalIndex_;
};

// The generated lexer names the runtime through this namespace, so that the one error it raises
// itself, the unexpected character, is the wide-named variant; everything else is the runtime's.
namespace orx_antlr {
using namespace antlr;
using NoViableAltForCharException = CWideNoViableAltForCharException;
}  // namespace orx_antlr
