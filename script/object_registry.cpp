/*
 * Keeps objects in an array searched by halving, where a removal blanks the object but leaves the
 * identifier, so the order holds and a later Put can refill the hole.
 */
#include "script/object_registry.h"

#include <algorithm>

std::vector<CObjectRegistry::Entry>::const_iterator CObjectRegistry::LowerBound(std::int32_t id) const {
  return std::lower_bound(entries_.begin(), entries_.end(), id,
                          [](const Entry& entry, std::int32_t key) { return entry.id < key; });
}

void CObjectRegistry::Put(std::int32_t id, CScriptObject* object) {
  // With 3 and 7 held, 9 is appended here without a search; 5 goes on to be inserted between them.
  if (entries_.empty() || entries_.back().id < id) {
    entries_.push_back({id, object});
    return;
  }
  const auto found = LowerBound(id);
  const auto at = entries_.begin() + (found - entries_.cbegin());
  if (at != entries_.end() && at->id == id) {
    // Refilling a hole makes the entry count again; otherwise Size() would come out one short.
    if (!at->object) --holes_;
    at->object = object;
    return;
  }
  entries_.insert(at, {id, object});
}

CScriptObject* CObjectRegistry::Find(std::int32_t id) const {
  const auto it = LowerBound(id);
  return it != entries_.end() && it->id == id ? it->object : nullptr;
}

void CObjectRegistry::RemoveAt(std::size_t i) {
  // A second removal at one position must not count its hole twice.
  if (!entries_[i].object) return;
  entries_[i].object = nullptr;
  ++holes_;
}

void CObjectRegistry::Compact() {
  if (holes_ == 0) return;
  std::erase_if(entries_, [](const Entry& entry) { return entry.object == nullptr; });
  holes_ = 0;
}
