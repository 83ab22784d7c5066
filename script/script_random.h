// The pseudo-random numbers of scripts (`rand`, `srand`) and of everything else that draws numbers
// for a script: one generator per thread, our own, so that a seed gives the same sequence on every
// platform and C library.
#pragma once

#include <cstdint>

// The largest number the generator yields.
inline constexpr std::int32_t kScriptRandomMax = 32767;

// The next number of the calling thread's generator, 0 to kScriptRandomMax. A thread that never
// seeded starts from the seed 1.
std::int32_t NextScriptRandom();
// Restarts the calling thread's sequence from the seed.
void SeedScriptRandom(std::uint32_t seed);
// Seeds the calling thread's generator from the clock, so that each run draws a new sequence.
void SeedScriptRandomFromClock();
