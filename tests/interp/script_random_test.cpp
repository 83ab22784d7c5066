// The per-thread generator of script random numbers and the scaling of `rand` and `srand`.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "interp/builtin_functions.h"
#include "script/script_random.h"

namespace {

std::vector<std::int32_t> Draw(int count) {
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(NextScriptRandom());
  return numbers;
}

// The 15-bit linear congruential generator that scripts have always drawn from: its known
// sequences, so that a seeded script prints the numbers it always printed.
TEST(ScriptRandomTest, SeedsGiveTheKnownSequences) {
  SeedScriptRandom(1);
  EXPECT_EQ(Draw(10), (std::vector<std::int32_t>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
  SeedScriptRandom(12345);
  EXPECT_EQ(Draw(5), (std::vector<std::int32_t>{7584, 19164, 25795, 22125, 5828}));
}

TEST(ScriptRandomTest, EachThreadStartsFromSeedOneAndKeepsItsOwnState) {
  SeedScriptRandom(1);
  const std::vector<std::int32_t> fromSeedOne = Draw(20);
  SeedScriptRandom(99);
  std::vector<std::int32_t> fresh;
  std::vector<std::int32_t> afterReseed;
  std::thread([&] {
    fresh = Draw(20);
    SeedScriptRandom(1);
    afterReseed = Draw(20);
  }).join();
  EXPECT_EQ(fresh, fromSeedOne);
  EXPECT_EQ(afterReseed, fromSeedOne);
  // The other thread's draws left this thread's sequence alone.
  SeedScriptRandom(99);
  const std::vector<std::int32_t> seeded = Draw(20);
  SeedScriptRandom(99);
  EXPECT_EQ(Draw(20), seeded);
  EXPECT_NE(seeded, fromSeedOne);
}

TEST(ScriptRandomTest, NumbersCoverTheWholeRange) {
  SeedScriptRandom(7);
  std::int32_t low = kScriptRandomMax;
  std::int32_t high = 0;
  for (int i = 0; i < 1000000; ++i) {
    const std::int32_t n = NextScriptRandom();
    low = std::min(low, n);
    high = std::max(high, n);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, kScriptRandomMax);
}

TEST(ScriptRandomTest, SrandScalesItsNumberToTheSeed) {
  SeedScriptRandom(32767);
  const std::vector<std::int32_t> expected = Draw(5);
  SeedRandom(1.0);
  EXPECT_EQ(Draw(5), expected);
  // Truncated toward zero: 0.99999 / 32767 short of 1 gives 32766.
  SeedScriptRandom(32766);
  const std::vector<std::int32_t> truncated = Draw(5);
  SeedRandom(1.0 - 0.99999 / 32767.0);
  EXPECT_EQ(Draw(5), truncated);
  // Seeds beyond any integer are still seeds.
  SeedRandom(std::numeric_limits<double>::infinity());
  SeedRandom(-1e300);
  SeedRandom(std::nan(""));
  const double r = RandomNumber();
  EXPECT_GE(r, 0.0);
  EXPECT_LE(r, 1.0);
}

}  // namespace
