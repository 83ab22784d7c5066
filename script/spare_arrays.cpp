#include "script/spare_arrays.h"

#include <new>
#include <utility>
#include <vector>

namespace spare_arrays {
namespace {

// What the thread keeps. Objects are destroyed when threads end and during the program's exit,
// possibly after this: the flag, which needs no destruction, tells that nothing is kept any more.
struct Kept {
  Kept() {
    blocks.reserve(kKept);
    lists.reserve(kKept);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept();

  std::size_t blockSize = 0;  // the size of the blocks kept: every one is an array's
  std::vector<void*> blocks;
  std::vector<ValueList> lists;
};

thread_local bool t_ended = false;
thread_local Kept t_kept;

Kept::~Kept() {
  t_ended = true;
  for (void* block : blocks) ::operator delete(block, blockSize);
}

Kept* KeptHere() { return kKeeps && !t_ended ? &t_kept : nullptr; }

}  // namespace

void* TakeBlock(std::size_t size) {
  Kept* kept = KeptHere();
  if (!kept || kept->blocks.empty() || kept->blockSize != size) return nullptr;
  void* block = kept->blocks.back();
  kept->blocks.pop_back();
  return block;
}

bool KeepBlock(void* block, std::size_t size) {
  Kept* kept = KeptHere();
  if (!kept || kept->blocks.size() >= kKept || (kept->blockSize != 0 && kept->blockSize != size)) return false;
  kept->blockSize = size;
  kept->blocks.push_back(block);
  return true;
}

ValueList TakeList() {
  Kept* kept = KeptHere();
  if (!kept || kept->lists.empty()) return {};
  ValueList list = std::move(kept->lists.back());
  kept->lists.pop_back();
  return list;
}

void KeepList(ValueList& list) {
  Kept* kept = KeptHere();
  if (!kept || list.capacity() == 0 || list.capacity() > kMostKeptElements || kept->lists.size() >= kKept) return;
  // Moved before it is emptied: emptying stores the list's end, and a move right after would read
  // the list's pointers back while that store is still on its way, a stall on every array freed.
  kept->lists.push_back(std::move(list));
  kept->lists.back().clear();
}

}  // namespace spare_arrays
