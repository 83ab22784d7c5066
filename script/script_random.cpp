#include "script/script_random.h"

#include <chrono>

namespace {

// A linear congruential generator whose state is 32 bits; the yielded numbers are its bits 16 to
// 30, which have a much longer period than its low bits.
thread_local std::uint32_t t_state = 1;

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;

}  // namespace

std::int32_t NextScriptRandom() {
  t_state = t_state * kMultiplier + kIncrement;
  return static_cast<std::int32_t>((t_state >> 16) & static_cast<std::uint32_t>(kScriptRandomMax));
}

void SeedScriptRandom(std::uint32_t seed) { t_state = seed; }

void SeedScriptRandomFromClock() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  SeedScriptRandom(static_cast<std::uint32_t>(ticks));
}
