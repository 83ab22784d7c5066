#include "script/value_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace value_memory {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uintptr_t RoundUpToHugePage(std::uintptr_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  const std::size_t size = RoundUpToHugePage(bytes);
  // Mapped one huge page more than needed, so that an aligned block lies inside; what lies
  // around it goes back at once.
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUpToHugePage(start);
  if (aligned > start) munmap(mapped, aligned - start);
  if (const std::size_t after = start + kHugePage - aligned; after > 0)
    munmap(reinterpret_cast<void*>(aligned + size), after);
  auto* block = reinterpret_cast<void*>(aligned);
  // Huge pages for all but the first 2 MiB of the second half: a list that doubles fills the first
  // half at once as it moves here, and puts its next element at the start of the second. A huge
  // page there would take 2 MiB for that one element while the old list is still mapped; small
  // pages fill it as the list grows. Only advice: a system without huge pages maps small ones as
  // for any block.
  const std::size_t firstHalf = std::min<std::size_t>(size, RoundUpToHugePage(bytes / 2));
  madvise(block, firstHalf, MADV_HUGEPAGE);
  if (const std::size_t rest = firstHalf + kHugePage; rest < size)
    madvise(static_cast<char*>(block) + rest, size - rest, MADV_HUGEPAGE);
  return block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept { munmap(block, RoundUpToHugePage(bytes)); }

}  // namespace value_memory
