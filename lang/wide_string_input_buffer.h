// The runtime's character buffer over a wide text. Characters reach the lexer's rules as they are,
// never narrowed, so one outside the lexer's vocabulary is refused instead of passing for its low
// byte.
#pragma once

#include <antlr/InputBuffer.hpp>

#include <cstddef>
#include <string>

class CWideStringInputBuffer : public antlr::InputBuffer {
public:
  // Keeps its own copy of the text.
  explicit CWideStringInputBuffer(std::wstring text);

  // The next character's code, or the runtime's end-of-input value.
  int getChar() override;
  // Back to the start of the text.
  void reset() override;

private:
  std::wstring text_;
  std::size_t position_ = 0;
};
