// The text of the script error that a call raises, without its position prefix, so tests can
// compare message texts without setting up a source position.
#pragma once

#include <string>

#include "script/error.h"

template <class F>
std::wstring ErrorText(F&& f) {
  try {
    f();
  } catch (const CError& e) {
    const std::wstring message = e.GetMessage();
    return message.substr(message.find(L"): ") + 3);
  }
  return L"<no error>";
}
