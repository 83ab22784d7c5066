// The one line that a top level of script code (the run, an immediate line, an external
// evaluation, an event handler) reports for whatever exception ended it.
#pragma once

#include <string>

// Call inside a catch (...) block: the text for the exception being handled. Syntax errors make
// their line and column the current source position; script errors carry their own position;
// `break`, `continue` and `return` that left every loop and function say they were misplaced;
// running out of memory is reported at the current source position, made with the memory the
// script reserve gave back. Throws std::bad_alloc when even that is not enough.
std::wstring CurrentExceptionText();
// The same, or the empty text instead of throwing: for the top levels, which have nobody to pass
// an exception on to.
std::wstring CurrentExceptionLine() noexcept;
