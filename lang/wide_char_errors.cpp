/*
 * Composes the text of character errors so that a found code above 0xFF appears whole. Both
 * getMessage overrides leave codes up to 0xFF to the runtime and use WideCharName for the rest.
 * The mismatch variant lets the runtime write the expected part and swaps only the ending.
 */
#include "lang/wide_char_errors.h"

#include <antlr/String.hpp>

#include <cstdio>

std::string WideCharName(int ch) {
  // The comparison is signed, so EOF, which is negative, also takes this branch.
  if (ch <= 0xFF) return antlr::charName(ch);
  char name[16];
  // Short codes are padded with zeros: 0x100 gives "0x0100". Even eight digits fit in the buffer
  // with the prefix and the terminator.
  std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(ch));
  return name;
}

CWideNoViableAltForCharException::CWideNoViableAltForCharException(int ch,
                                                                   antlr::CharScanner* scanner)
    : antlr::NoViableAltForCharException(ch, scanner) {}

CWideNoViableAltForCharException::CWideNoViableAltForCharException(int ch,
                                                                   const std::string& fileName_,
                                                                   int line_, int column_)
    : antlr::NoViableAltForCharException(ch, fileName_, line_, column_) {}

CWideNoViableAltForCharException::~CWideNoViableAltForCharException() noexcept = default;

std::string CWideNoViableAltForCharException::getMessage() const {
  if (foundChar <= 0xFF) return antlr::NoViableAltForCharException::getMessage();
  return "unexpected char: " + WideCharName(foundChar);
}

CWideMismatchedCharException::CWideMismatchedCharException(
    const antlr::MismatchedCharException& error)
    : antlr::MismatchedCharException(error) {}

CWideMismatchedCharException::~CWideMismatchedCharException() noexcept = default;

std::string CWideMismatchedCharException::getMessage() const {
  std::string message = antlr::MismatchedCharException::getMessage();
  if (foundChar <= 0xFF) return message;
  // Every form of the runtime's text that can name a found character ends with it.
  const std::string narrowEnding = "found '" + antlr::charName(foundChar) + "'";
  // The size test comes first because the subtraction would wrap for a shorter text; a message
  // without this ending is returned unchanged.
  if (message.size() >= narrowEnding.size() &&
      message.compare(message.size() - narrowEnding.size(), narrowEnding.size(), narrowEnding) == 0) {
    message.replace(message.size() - narrowEnding.size(), narrowEnding.size(),
                    "found '" + WideCharName(foundChar) + "'");
  }
  return message;
}
