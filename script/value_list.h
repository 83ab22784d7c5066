// The list of script values (array elements, arguments) and where its memory comes from.
//
// A large list is mapped by itself, in whole 2 MiB steps aligned to 2 MiB and advised for huge
// pages. An array that grows by appending moves to a list twice the size each time, and each
// fresh 4 KiB page costs a page fault on first write: building an array of 200,000 elements took
// some 2,000 of them, which on a virtual machine cost more than all the appends' own work. Where
// the system gives huge pages on request, such a list takes one fault per 2 MiB instead. Small
// lists, nearly all of them, come from the usual allocator.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

class value;

namespace value_memory {

// The size from which a list is mapped by itself.
inline constexpr std::size_t kLargeBytes = std::size_t{1} << 20;
// A block of at least the size, 2 MiB aligned; std::bad_alloc when there is no memory.
void* AllocateLarge(std::size_t bytes);
// Gives back a block that AllocateLarge gave for the size.
void FreeLarge(void* block, std::size_t bytes) noexcept;

}  // namespace value_memory

template <class T>
class ValueListAllocator {
public:
  using value_type = T;

  ValueListAllocator() = default;
  template <class U>
  ValueListAllocator(const ValueListAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= value_memory::kLargeBytes) return static_cast<T*>(value_memory::AllocateLarge(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= value_memory::kLargeBytes)
      value_memory::FreeLarge(block, bytes);
    else
      ::operator delete(block, bytes);
  }

  template <class U>
  bool operator==(const ValueListAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

using ValueList = std::vector<value, ValueListAllocator<value>>;
