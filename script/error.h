// The exceptions that carry script errors, `break` and `return` out of nested evaluation.
#pragma once

#include <memory>
#include <string>

#include "script/text_format.h"
#include "script/value.h"

// A numbered script error. Its message is complete when it is built: the source position that
// was current then ("file (line, column): ") followed by the numbered text filled with the
// arguments, or "error N" when the number has no text.
class CError {
public:
  template <class... Args>
  explicit CError(int number, const Args&... args)
      : message_(std::make_shared<const std::wstring>(BuildMessage(number, {FormatArg(args)...}))) {}
  CError(const CError&) = default;  // shares the message text
  CError& operator=(const CError&) = default;
  virtual ~CError();

  // The whole message, position prefix included.
  std::wstring GetMessage() const { return *message_; }
  // Appends the message and a line end to the output pane; usable from any thread.
  void WriteToOutput() const;

  // Builds a message for the number from the current source position (exposed for tests).
  static std::wstring BuildMessage(int number, std::initializer_list<FormatArg> args);

private:
  std::shared_ptr<const std::wstring> message_;
};

// The error of a member that an object does not support; callers that probe members catch it by
// its own type and skip the member, everywhere else it ends the run like any CError.
class CNeglectableError : public CError {
public:
  template <class... Args>
  explicit CNeglectableError(int number, const Args&... args) : CError(number, args...) {}
  ~CNeglectableError() override;
};

// Thrown by `break`; caught by loops and `switch`.
class CBreak {};

// Thrown by `continue`; caught only by `while` and `for`, which go on with their next pass. Like
// CBreak it leaves calls of script functions and passes through `switch`.
class CContinue {};

// Thrown by `return` with the returned value; caught by the call of a script function.
class CReturn {
public:
  CReturn() = default;
  explicit CReturn(const value& result) : result_(result.Deref()) {}
  const value& GetValue() const { return result_; }

private:
  value result_;
};

// The position prefix alone, "file (line, column): ", from the current source position; lines and
// columns of zero or less print as 0.
std::wstring FormatSourcePosition();

// Tells the user that a script document could not be written, from the calling thread's errno.
void ShowSaveFileError();
