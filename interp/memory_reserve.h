// A block of address space held while scripts run and let go when one of them has taken all the
// memory there is: the error line that reports it, the output pane that shows it and the threads
// that pass it on all need a little memory, and the run's own data still holds the rest.
#pragma once

#include <atomic>
#include <cstddef>

class CMemoryReserve {
public:
  explicit CMemoryReserve(std::size_t bytes) : bytes_(bytes) {}
  ~CMemoryReserve() { Release(); }
  CMemoryReserve(const CMemoryReserve&) = delete;
  CMemoryReserve& operator=(const CMemoryReserve&) = delete;

  // Holds the block unless it is held already; false when there is no memory for it.
  bool Take();
  // Gives the block back to the system (nothing when it is not held). Any thread; allocates
  // nothing, so it can run where an allocation has just failed.
  void Release() noexcept;
  bool Held() const { return block_.load() != nullptr; }

private:
  std::size_t bytes_;
  std::atomic<void*> block_{nullptr};
};

// The program's reserve, taken as a script starts and let go before an out-of-memory error line
// is made.
CMemoryReserve& ScriptMemoryReserve();
