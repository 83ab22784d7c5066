/*
 * Moves one index through the stored text: marking returns it, rewinding restores it and reading
 * advances it.
 */
#include "lang/wide_string_input_buffer.h"

#include <cstdio>
#include <utility>

CWideStringInputBuffer::CWideStringInputBuffer(std::wstring text) : text_(std::move(text)) {}

unsigned int CWideStringInputBuffer::mark() {
  ++nMarkers;
  return static_cast<unsigned int>(position_);
}

void CWideStringInputBuffer::rewind(unsigned int mark) {
  position_ = mark;
  --nMarkers;
}

unsigned int CWideStringInputBuffer::entries() const {
  // consume() can carry the position past the end, where the unsigned subtraction would wrap, so
  // that case gives 0.
  return position_ < text_.size() ? static_cast<unsigned int>(text_.size() - position_) : 0;
}

int CWideStringInputBuffer::getChar() {
  if (position_ >= text_.size()) return EOF;
  return CodeOf(text_[position_++]);
}

void CWideStringInputBuffer::reset() {
  antlr::InputBuffer::reset();
  position_ = 0;
}
