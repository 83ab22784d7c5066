#include "script/spare_arrays.h"

#include <cstddef>

#include "script/array.h"

namespace spare_arrays {
namespace {

// What the thread keeps. Constant-initialised and trivially destroyed, so that reading it needs
// no first-use check on every array made and destroyed; the thread's Ending, made by the first
// keep, deletes what is kept when the thread ends. Objects are destroyed when threads end and
// during the program's exit, possibly after that: `ended` then tells that nothing is kept any more.
struct Kept {
  CArray** arrays = nullptr;  // room for kKept
  std::size_t count = 0;
  bool ended = false;
};
constinit thread_local Kept t_kept;

struct Ending {
  Ending() = default;
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;
  ~Ending() {
    t_kept.ended = true;
    for (std::size_t i = 0; i < t_kept.count; ++i) delete t_kept.arrays[i];
    delete[] t_kept.arrays;
    t_kept.arrays = nullptr;
    t_kept.count = 0;
  }
};
thread_local Ending t_ending;

}  // namespace

CArray* TakeArray() {
  Kept& kept = t_kept;
  if (kept.count == 0) return nullptr;
  return kept.arrays[--kept.count];
}

bool KeepArray(CArray* array) {
  Kept& kept = t_kept;
  if (!kKeeps || kept.ended || kept.count >= kKept || array->Capacity() > kMostKeptElements) return false;
  if (!kept.arrays) [[unlikely]] {
    // Taking the Ending's address makes it, so that it runs when the thread ends.
    [[maybe_unused]] Ending* volatile ending = &t_ending;
    kept.arrays = new CArray*[kKept];
  }
  kept.arrays[kept.count++] = array;
  return true;
}

}  // namespace spare_arrays
