// The operators on two script integers. Sums, differences and products wrap like 32-bit machine
// arithmetic; a quotient or remainder by 0 is an error naming the operator; INT_MIN / -1, which
// traps on the processor, wraps to INT_MIN with remainder 0. Comparisons give 1 or 0. Signed
// overflow is undefined in C++, so the arithmetic is done on uint32_t and converted back (modular
// since C++20). Inline: the walker's integer paths call them for every operator they run.
#pragma once

#include <cstdint>

namespace int_operations {

inline std::int32_t Wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
inline std::uint32_t Bits32(std::int32_t i) { return static_cast<std::uint32_t>(i); }

// Raises the division-by-zero error for the operator's text.
[[noreturn]] void DivideByZero(const wchar_t* opText);

inline std::int32_t Sum(std::int32_t a, std::int32_t b) { return Wrap(Bits32(a) + Bits32(b)); }
inline std::int32_t Difference(std::int32_t a, std::int32_t b) { return Wrap(Bits32(a) - Bits32(b)); }
inline std::int32_t Product(std::int32_t a, std::int32_t b) { return Wrap(Bits32(a) * Bits32(b)); }
inline std::int32_t Quotient(std::int32_t a, std::int32_t b, const wchar_t* opText) {
  if (b == 0) DivideByZero(opText);
  if (b == -1) return Wrap(0u - Bits32(a));
  return a / b;
}
inline std::int32_t Remainder(std::int32_t a, std::int32_t b, const wchar_t* opText) {
  if (b == 0) DivideByZero(opText);
  if (b == -1) return 0;
  return a % b;
}

}  // namespace int_operations
