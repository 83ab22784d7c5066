// The runtime's character errors name the offending character by its low byte only; its wide build
// would not. These variants name a character above U+00FF in full, so that a refused U+20AC reads
// as 0x20AC and not as 0xAC. For every other character their texts are the runtime's own.
#pragma once

#include <antlr/MismatchedCharException.hpp>
#include <antlr/NoViableAltForCharException.hpp>

#include <string>

// How the errors name a character: the runtime's name up to U+00FF ('a', 0x09, EOF), else 0x
// followed by at least four upper-case hexadecimal digits.
std::string WideCharName(int ch);

// "unexpected char: " with the character named in full.
class CWideNoViableAltForCharException : public antlr::NoViableAltForCharException {
public:
  CWideNoViableAltForCharException(int ch, antlr::CharScanner* scanner);
  CWideNoViableAltForCharException(int ch, const std::string& fileName_, int line_, int column_);
  ~CWideNoViableAltForCharException() noexcept override;

  std::string getMessage() const override;
};

// The runtime's mismatched-character error with the found character named in full.
class CWideMismatchedCharException : public antlr::MismatchedCharException {
public:
  explicit CWideMismatchedCharException(const antlr::MismatchedCharException& error);
  ~CWideMismatchedCharException() noexcept override;

  std::string getMessage() const override;
};
