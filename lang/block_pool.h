// Blocks of one size for the many small objects of syntax trees (nodes, their interpreter caches,
// tokens), carved from large slabs. A script's tree is made and freed whole, a million nodes for
// a million statements: from the general heap each node cost a call into its arena, whose growth
// went a page at a time, and its freeing a merge of free chunks. Freed blocks are kept for the
// next tree. Safe to use from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

class CBlockPool {
public:
  // A pool of blocks of the size (rounded up to keep them aligned for any object).
  explicit CBlockPool(std::size_t blockSize);
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  // A block of the pool's size; throws std::bad_alloc when no slab can be had.
  void* Allocate();
  // Gives a block of this pool back.
  void Free(void* block) noexcept;

private:
  struct FreeBlock {
    FreeBlock* next;
  };
  // Guards all below. Held for a few instructions of a list operation, by a thread that seldom
  // meets another here, so a spin costs less than a mutex's calls (3 % of loading a script).
  class SpinLock {
  public:
    explicit SpinLock(std::atomic_flag& busy) : busy_(busy) {
      while (busy_.test_and_set(std::memory_order_acquire)) Wait();
    }
    ~SpinLock() { busy_.clear(std::memory_order_release); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

  private:
    // Lets the holder run: it may have been preempted while holding the lock.
    static void Wait() noexcept;
    std::atomic_flag& busy_;
  };
  std::atomic_flag busy_;
  std::size_t blockSize_;
  FreeBlock* free_ = nullptr;
  char* slabNext_ = nullptr;
  char* slabEnd_ = nullptr;
};

// The class-level allocation of T from a pool of its own, which lives as long as the program (a
// tree may go after static objects have). Objects of classes derived from T, and every object of
// a sanitizer build (which should see each one come and go), use the general heap.
template <class T>
class PooledAllocation {
public:
  static void* operator new(std::size_t size) {
    if (size != sizeof(T) || !kPooled) return ::operator new(size);
    return Pool().Allocate();
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    if (size != sizeof(T) || !kPooled) {
      ::operator delete(block);
      return;
    }
    Pool().Free(block);
  }

private:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr bool kPooled = false;
#else
  static constexpr bool kPooled = true;
#endif
  static CBlockPool& Pool() {
    static CBlockPool* const pool = new CBlockPool(sizeof(T));
    return *pool;
  }
};
