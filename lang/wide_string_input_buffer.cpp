#include "lang/wide_string_input_buffer.h"

#include <cstdio>
#include <utility>

CWideStringInputBuffer::CWideStringInputBuffer(std::wstring text) : text_(std::move(text)) {}

int CWideStringInputBuffer::getChar() {
  if (position_ >= text_.size()) return EOF;
  const wchar_t ch = text_[position_++];
  // A code that no character has must not pass for the end of input.
  return ch < 0 ? 0xFFFD : static_cast<int>(ch);
}

void CWideStringInputBuffer::reset() {
  antlr::InputBuffer::reset();
  position_ = 0;
}
