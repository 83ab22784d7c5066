#include "interp/memory_reserve.h"

#include <sys/mman.h>

namespace {

// Enough for the error line, its way to the output pane and the user-interface thread's work
// until the run's data is let go; it costs address space, not memory, while nobody touches it.
constexpr std::size_t kScriptReserveBytes = std::size_t{16} << 20;

}  // namespace

bool CMemoryReserve::Take() {
  if (Held()) return true;
  // Mapped, not allocated: unmapping returns the address space to every thread's allocator, where
  // a freed heap block would stay with one arena.
  void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  void* none = nullptr;
  if (!block_.compare_exchange_strong(none, block)) munmap(block, bytes_);
  return true;
}

void CMemoryReserve::Release() noexcept {
  if (void* block = block_.exchange(nullptr)) munmap(block, bytes_);
}

CMemoryReserve& ScriptMemoryReserve() {
  static CMemoryReserve reserve(kScriptReserveBytes);
  return reserve;
}
