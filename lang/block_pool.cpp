#include "lang/block_pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <thread>

namespace {

// A slab holds this many bytes, fetched from the heap in one piece and aligned to its size: the
// size of a huge page, so that a slab costs one page fault instead of 512, which took a fifth of
// the time of loading a large script.
constexpr std::size_t kSlabBytes = std::size_t{2} << 20;

std::size_t Aligned(std::size_t size) {
  constexpr std::size_t alignment = alignof(std::max_align_t);
  const std::size_t atLeast = size < sizeof(void*) ? sizeof(void*) : size;
  return (atLeast + alignment - 1) / alignment * alignment;
}

}  // namespace

CBlockPool::CBlockPool(std::size_t blockSize) : blockSize_(Aligned(blockSize)) {}

void* CBlockPool::Allocate() {
  const SpinLock lock(busy_);
  if (FreeBlock* block = free_) {
    free_ = block->next;
    return block;
  }
  if (slabNext_ == slabEnd_) {
    // The slabs are never given back: the pool lives as long as the program.
    auto* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
    if (slab == nullptr) throw std::bad_alloc();
    // Only a hint (where huge pages are off, the slab is made of small ones as before), and only
    // from a pool's second slab on: a pool that needs more than one is loading a large script,
    // while a small one touches a few small pages of its first slab instead of a whole huge page
    // in each pool (8 MB of memory and 2 ms of zeroing for a script of a few lines).
    if (slabNext_ != nullptr) madvise(slab, kSlabBytes, MADV_HUGEPAGE);
    slabNext_ = slab;
    slabEnd_ = slab + kSlabBytes / blockSize_ * blockSize_;
  }
  void* block = slabNext_;
  slabNext_ += blockSize_;
  return block;
}

void CBlockPool::Free(void* block) noexcept {
  if (block == nullptr) return;
  const SpinLock lock(busy_);
  free_ = new (block) FreeBlock{free_};
}

void CBlockPool::SpinLock::Wait() noexcept {
  std::this_thread::yield();
}
