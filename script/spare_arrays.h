// Destroyed arrays, kept on each thread, emptied but with their elements' room, for the arrays it
// makes next.
//
// A collection destroys thousands of arrays at once, far more than the C library keeps at hand for
// a thread; each of the next arrays would then take the library's slower, locked path twice (the
// object and its elements' room), and build and tear down the object and its list around it. A
// thread keeps up to kKept arrays here instead, each as a collection leaves it (no identifier, no
// holder, no elements), and gives back the rest. A build with the address sanitizer keeps nothing:
// it could not tell the use of a kept array after its destruction.
#pragma once

#include <cstddef>

class CArray;

namespace spare_arrays {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeeps = false;
#else
inline constexpr bool kKeeps = true;
#endif
inline constexpr std::size_t kKept = 4096;
// An array whose room is for more elements than this is not kept: its room would lie unused.
inline constexpr std::size_t kMostKeptElements = 16;

// A kept array, or null when the thread keeps none.
CArray* TakeArray();
// Keeps the array, which is emptied, unregistered and unheld; false when it is not kept (the
// caller deletes it).
bool KeepArray(CArray* array);

}  // namespace spare_arrays
