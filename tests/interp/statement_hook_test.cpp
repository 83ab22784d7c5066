// The statement hook's attention word: the bit that a value mirrors follows it whatever the order
// in which threads store, so that the hook's common path never lets a request pass unseen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "interp/script_walker_hook.h"

namespace {

TEST(AttentionWord, TheMirroredBitIsSetExactlyWhileTheValueIsNotQuiet) {
  CAttentionWord word;
  word.Set(CAttentionWord::kAlways, false);
  CAttentionAtomic<int, 1> state{word, CAttentionWord::kRunState, 0};
  CAttentionAtomic<bool, false> flag{word, CAttentionWord::kAborting, false};
  EXPECT_FALSE(word.IsClear());  // 0 is not the quiet 1
  struct Case {
    int state;
    bool flag;
    bool clear;
  };
  for (const Case& c : {Case{1, false, true}, Case{3, false, false}, Case{1, true, false}, Case{5, true, false},
                        Case{1, false, true}}) {
    EXPECT_EQ(state = c.state, c.state);
    flag.store(c.flag, std::memory_order_relaxed);
    EXPECT_EQ(word.IsClear(), c.clear) << c.state << " " << c.flag;
    EXPECT_EQ(state.load(), c.state);
    EXPECT_EQ(static_cast<bool>(flag), c.flag);
  }
}

TEST(AttentionWord, RacingStoresLeaveTheBitMatchingTheLastValue) {
  // Two threads store at the same moment, one a pending value, one the quiet one: whichever
  // store lands last, the bit must agree with it.
  CAttentionWord word;
  word.Set(CAttentionWord::kAlways, false);
  CAttentionAtomic<int, 0> cookie{word, CAttentionWord::kExternalLock, 0};
  for (int round = 0; round < 2000; ++round) {
    std::atomic<int> ready{0};
    const auto storeWhenBothReady = [&](int newValue) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      cookie = newValue;
    };
    std::thread pending(storeWhenBothReady, round + 1);
    std::thread quiet(storeWhenBothReady, 0);
    pending.join();
    quiet.join();
    ASSERT_EQ(word.IsClear(), cookie.load() == 0) << "round " << round;
  }
}

}  // namespace
