// The program's operator new and delete replaced by ones that count the test thread's heap
// allocations while t_allocations points at a count: for tests that a warmed-up path allocates
// nothing. The replacements are definitions: include this header from one file of a test program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts the heap allocations of the test thread while a count is set.
thread_local std::size_t* t_allocations = nullptr;

}  // namespace

void* operator new(std::size_t size) {
  if (t_allocations) ++*t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_allocations) ++*t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every form that frees what the forms above allocate, or the address sanitizer's own would.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
