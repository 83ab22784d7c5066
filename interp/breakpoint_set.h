// The breakpoints of the open editors as the statement hook asks for them: a set of (file index,
// line) that the editors change on the user-interface thread and the script thread reads before
// every statement, without a round trip to the user interface.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

class CAttentionWord;

class CBreakpointSet {
public:
  // Adds or removes the breakpoint on a line (counted from 1) of a file.
  void Set(std::int32_t fileIndex, std::int32_t line, bool present);
  // Removes every breakpoint of a file (its editor closed).
  void ClearFile(std::int32_t fileIndex);
  // Whether that line of that file has a breakpoint. Any thread, constant time.
  bool Has(std::int32_t fileIndex, std::int32_t line) const;
  // False when the line whose filter bit this is certainly has no breakpoint; true when it may
  // have one (ask Has). Any thread, without a lock: the statement hook asks it before every
  // statement, whose bit a prepared statement keeps.
  [[gnu::always_inline]] bool MayHaveAt(std::uint32_t filterBit) const {
    return (filter_[filterBit / 64].load(std::memory_order_relaxed) >> (filterBit % 64) & 1) != 0;
  }
  // The filter's bit of a line: consecutive lines of a file take consecutive bits.
  static std::uint32_t FilterBit(std::int32_t fileIndex, std::int32_t line) {
    return (static_cast<std::uint32_t>(line) + static_cast<std::uint32_t>(fileIndex) * 1031u) % kFilterBits;
  }
  // Keeps the breakpoints bit of the word (CAttentionWord::kBreakpoints) set while the set has a
  // breakpoint anywhere, from now until Unwatch: a statement hook then tests the filter only
  // when there is a breakpoint at all. The word's hook calls Unwatch before the word goes.
  void Watch(CAttentionWord& word) const;
  void Unwatch(CAttentionWord& word) const;

private:
  static constexpr std::uint32_t kFilterBits = 4096;
  // Sets the filter's bits again from the lines, then the watched words' bits; the caller holds
  // the mutex.
  void RebuildFilter();

  // File index and line packed into one key, each kept whole.
  static std::uint64_t Key(std::int32_t fileIndex, std::int32_t line);

  // Innermost lock: held only for the lookup or the change itself.
  mutable std::mutex mutex_;
  std::unordered_set<std::uint64_t> lines_;
  // A bit for each line that has a breakpoint, and for every line sharing that bit.
  std::array<std::atomic<std::uint64_t>, kFilterBits / 64> filter_{};
  // The attention words of the hooks that test the filter (Watch); under the mutex.
  mutable std::vector<CAttentionWord*> watchers_;
};
