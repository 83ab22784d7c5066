#include "script/number_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Room from this size on is mapped by itself, so that it can grow in place; below it the usual
// allocator's. It is the C library's own first threshold for mapping a block by itself, so that
// arrays of numbers take no more mappings than the library would make for them.
constexpr std::size_t kMappedBytes = std::size_t{128} << 10;
constexpr std::size_t kFirstCapacity = 4;

// Room for the count of words (a power of two), holding the first `keep` words of the old room
// of oldCount words (null for none). The old room is gone afterwards.
std::uint64_t* Reallocate(std::uint64_t* old, std::size_t oldCount, std::size_t keep, std::size_t count) {
  const std::size_t oldBytes = oldCount * sizeof(std::uint64_t);
  const std::size_t bytes = count * sizeof(std::uint64_t);
  if (bytes < kMappedBytes) {
    void* room = std::realloc(old, bytes);
    if (!room) throw std::bad_alloc();
    return static_cast<std::uint64_t*>(room);
  }
  if (old && oldBytes >= kMappedBytes) {
    // The pages move with the mapping: nothing is copied, and none that was not written before
    // becomes resident.
    void* room = mremap(old, oldBytes, bytes, MREMAP_MAYMOVE);
    if (room == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::uint64_t*>(room);
  }
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) throw std::bad_alloc();
  if (old) {
    std::memcpy(room, old, keep * sizeof(std::uint64_t));
    std::free(old);
  }
  return static_cast<std::uint64_t*>(room);
}

}  // namespace

NumberList::NumberList(const NumberList& other) : size_(other.size_) {
  if (size_ == 0) return;
  const std::size_t capacity = std::max(kFirstCapacity, std::bit_ceil(size_));
  words_ = Reallocate(nullptr, 0, 0, capacity);
  capacity_ = capacity;
  std::memcpy(words_, other.words_, size_ * sizeof(std::uint64_t));
}

void NumberList::Grow() {
  const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
  if (capacity > static_cast<std::size_t>(-1) / 2 / sizeof(std::uint64_t)) throw std::bad_alloc();
  words_ = Reallocate(words_, capacity_, size_, capacity);
  capacity_ = capacity;
}

void NumberList::Free() noexcept {
  if (words_) {
    if (capacity_ * sizeof(std::uint64_t) >= kMappedBytes)
      munmap(words_, capacity_ * sizeof(std::uint64_t));
    else
      std::free(words_);
  }
  words_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}
