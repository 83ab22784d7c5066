// The memory of arrays that were destroyed, kept on each thread for the arrays it makes next.
//
// A collection destroys thousands of arrays at once, far more than the C library keeps at hand for
// a thread; each of the next arrays would then take the library's slower, locked path twice (the
// object and its elements' room). A thread keeps up to kKept objects' blocks and element lists
// here instead, and gives back the rest. A build with the address sanitizer keeps nothing: it
// could not tell the use of a kept block after its array was destroyed.
#pragma once

#include <cstddef>

#include "script/value.h"

namespace spare_arrays {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeeps = false;
#else
inline constexpr bool kKeeps = true;
#endif
inline constexpr std::size_t kKept = 4096;
// A list longer than this keeps its room to itself.
inline constexpr std::size_t kMostKeptElements = 16;

// A kept block of the size, or null when the thread keeps none.
void* TakeBlock(std::size_t size);
// Keeps the block of the size; false when it is not kept (the caller frees it).
bool KeepBlock(void* block, std::size_t size);
// An empty list, with the room of a kept one when there is one.
ValueList TakeList();
// Keeps the room of the empty list, when it is small, leaving the list without it.
void KeepList(ValueList& list);

}  // namespace spare_arrays
