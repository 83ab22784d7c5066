// A few numbers that one thread writes and others read whole, without a lock: a sequence lock.
// The count is odd while the writer changes the values; a reader that sees it odd, or changed
// over its read, reads again. Only one thread may write.
#pragma once

#include <atomic>
#include <cstdint>

template <int N>
class CPublishedValues {
public:
  explicit CPublishedValues(const double (&initial)[N]) {
    for (int i = 0; i < N; ++i) values_[i].store(initial[i], std::memory_order_relaxed);
  }
  CPublishedValues(const CPublishedValues&) = delete;
  CPublishedValues& operator=(const CPublishedValues&) = delete;

  void Publish(const double (&values)[N]) {
    const std::uint32_t count = count_.load(std::memory_order_relaxed);
    count_.store(count + 1, std::memory_order_relaxed);
    // Release stores: a reader that takes any of the new values also sees the odd count stored
    // before them, so its second look at the count tells it to read again.
    for (int i = 0; i < N; ++i) values_[i].store(values[i], std::memory_order_release);
    count_.store(count + 2, std::memory_order_release);
  }

  void Read(double (&values)[N]) const {
    for (;;) {
      const std::uint32_t before = count_.load(std::memory_order_acquire);
      // Acquire loads: the count's second load cannot move ahead of them.
      for (int i = 0; i < N; ++i) values[i] = values_[i].load(std::memory_order_acquire);
      if ((before & 1u) == 0 && count_.load(std::memory_order_relaxed) == before) return;
    }
  }

private:
  std::atomic<std::uint32_t> count_{0};
  std::atomic<double> values_[N];
};
