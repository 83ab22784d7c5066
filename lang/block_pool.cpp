#include "lang/block_pool.h"

#include <cstdlib>

namespace {

// A slab holds this many bytes; fetched from the heap in one piece.
constexpr std::size_t kSlabBytes = std::size_t{1} << 20;

std::size_t Aligned(std::size_t size) {
  constexpr std::size_t alignment = alignof(std::max_align_t);
  const std::size_t atLeast = size < sizeof(void*) ? sizeof(void*) : size;
  return (atLeast + alignment - 1) / alignment * alignment;
}

}  // namespace

CBlockPool::CBlockPool(std::size_t blockSize) : blockSize_(Aligned(blockSize)) {}

void* CBlockPool::Allocate() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (FreeBlock* block = free_) {
    free_ = block->next;
    return block;
  }
  if (slabNext_ == slabEnd_) {
    // The slabs are never given back: the pool lives as long as the program.
    auto* slab = static_cast<char*>(std::malloc(kSlabBytes));
    if (slab == nullptr) throw std::bad_alloc();
    slabNext_ = slab;
    slabEnd_ = slab + kSlabBytes / blockSize_ * blockSize_;
  }
  void* block = slabNext_;
  slabNext_ += blockSize_;
  return block;
}

void CBlockPool::Free(void* block) noexcept {
  if (block == nullptr) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  free_ = new (block) FreeBlock{free_};
}
