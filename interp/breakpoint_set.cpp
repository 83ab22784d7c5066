/*
 * Keeps an exact set of packed keys under a mutex and derives from it a coarse bit filter that
 * readers test without the lock. A change edits the set, then renews the filter and the watched
 * words' bits before the mutex is released, so two changes cannot interleave.
 */
#include "interp/breakpoint_set.h"

#include <algorithm>
#include <iterator>

#include "interp/script_walker_hook.h"

std::uint64_t CBreakpointSet::Key(std::int32_t fileIndex, std::int32_t line) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(fileIndex)) << 32) |
         static_cast<std::uint32_t>(line);
}

void CBreakpointSet::Set(std::int32_t fileIndex, std::int32_t line, bool present) {
  std::lock_guard lock(mutex_);
  if (present) {
    lines_.insert(Key(fileIndex, line));
  } else {
    lines_.erase(Key(fileIndex, line));
  }
  RebuildFilter();
}

void CBreakpointSet::ClearFile(std::int32_t fileIndex) {
  std::lock_guard lock(mutex_);
  for (auto it = lines_.begin(); it != lines_.end();) {
    it = static_cast<std::int32_t>(*it >> 32) == fileIndex ? lines_.erase(it) : std::next(it);
  }
  RebuildFilter();
}

void CBreakpointSet::RebuildFilter() {
  std::array<std::uint64_t, kFilterBits / 64> bits{};
  for (const std::uint64_t key : lines_) {
    const std::uint32_t bit = FilterBit(static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key));
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  for (std::size_t i = 0; i < bits.size(); ++i) filter_[i].store(bits[i], std::memory_order_relaxed);
  // After the filter: a hook that sees the bit come on reads the new filter within a statement or
  // two, as it read a changed filter before.
  for (CAttentionWord* word : watchers_) word->Set(CAttentionWord::kBreakpoints, !lines_.empty());
}

void CBreakpointSet::Watch(CAttentionWord& word) const {
  std::lock_guard lock(mutex_);
  watchers_.push_back(&word);
  // Breakpoints may exist before the watching starts, so the bit is brought up to date here.
  word.Set(CAttentionWord::kBreakpoints, !lines_.empty());
}

void CBreakpointSet::Unwatch(CAttentionWord& word) const {
  std::lock_guard lock(mutex_);
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), &word), watchers_.end());
  word.Set(CAttentionWord::kBreakpoints, false);
}

bool CBreakpointSet::Has(std::int32_t fileIndex, std::int32_t line) const {
  std::lock_guard lock(mutex_);
  return lines_.count(Key(fileIndex, line)) != 0;
}
