// The runtime's character buffer over a wide text. Characters reach the lexer's rules as they are,
// never narrowed, so one outside the lexer's vocabulary is refused instead of passing for its low
// byte.
#pragma once

#include <antlr/InputBuffer.hpp>

#include <cstddef>
#include <string>
#include <utility>

class CWideStringInputBuffer : public antlr::InputBuffer {
public:
  // Keeps its own copy of the text.
  explicit CWideStringInputBuffer(std::wstring text);

  // The text is read where it lies: the lookahead and the marks are places in it. The runtime's
  // own buffer copies every character through a queue, which cost the lexer most of its time.
  // The code of the character i places ahead (from 1), or the runtime's end-of-input value.
  int LA(unsigned int i) override {
    const std::size_t at = position_ + i - 1;
    return at < text_.size() ? CodeOf(text_[at]) : EOF;
  }
  void consume() override { ++position_; }
  // Nothing to fill: the whole text is there.
  void fill(unsigned int) override {}
  // A mark is the place of the next character.
  unsigned int mark() override;
  void rewind(unsigned int mark) override;
  unsigned int entries() const override;
  // The next character's code, or the runtime's end-of-input value; moves past it.
  int getChar() override;
  // Back to the start of the text.
  void reset() override;
  // Another text, read from its start.
  void Assign(std::wstring text) {
    text_ = std::move(text);
    reset();
  }

private:
  // A code that no character has must not pass for the end of input.
  static int CodeOf(wchar_t ch) { return ch < 0 ? 0xFFFD : static_cast<int>(ch); }

  std::wstring text_;
  std::size_t position_ = 0;
};
