// The registered objects by identifier, for the root context.
//
// Invariant: the entries are sorted by identifier, one per identifier. Identifiers are handed out
// in increasing order, so registering nearly always appends; an identifier reserved earlier (a
// scope's factory copied when first used) goes in its place. A collection removes by position and
// leaves a hole (a null object) there until Compact, so the positions it walks stay put.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CScriptObject;

class CObjectRegistry {
public:
  // Registers object under id, replacing what was registered under it.
  void Put(std::int32_t id, CScriptObject* object);
  // The object registered under id; null when there is none.
  CScriptObject* Find(std::int32_t id) const;
  // The number of registered objects.
  std::size_t Size() const { return entries_.size() - holes_; }

  // Positions, oldest first, for the collection: End() is one past the last; At(i) is null at a
  // hole.
  std::size_t End() const { return entries_.size(); }
  CScriptObject* At(std::size_t i) const { return entries_[i].object; }
  void RemoveAt(std::size_t i);
  // Closes the holes.
  void Compact();

  // Calls f(object) for every registered object, oldest first.
  template <class F>
  void ForEach(F&& f) const {
    for (const Entry& entry : entries_)
      if (entry.object) f(entry.object);
  }

private:
  struct Entry {
    std::int32_t id;
    CScriptObject* object;
  };
  // The first entry whose identifier is not below id.
  std::vector<Entry>::const_iterator LowerBound(std::int32_t id) const;

  std::vector<Entry> entries_;
  std::size_t holes_ = 0;
};
