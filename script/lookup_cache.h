// A name node's memory of the variable its last lookup found, so that the node run again from the
// same scope reads the variable without walking the scope chain.
//
// Invariant: an entry is used only while the binding epoch is the one it was filled under. The
// epoch moves whenever a lookup that was cached could end elsewhere or at a variable that is gone:
// a name entering a variable map that a cached lookup searched (it could shadow the variable
// found), a searched map losing names, a method or class being declared (both come before
// variables), and a root being made. A scope's chain of parents never changes, and a scope is
// destroyed only after every scope below it, so its identifier with its address names one chain
// for as long as a lookup can start from it.
#pragma once

#include <atomic>
#include <cstdint>

class CContext;
class value;

struct CLookupCache {
  const CContext* scope = nullptr;  // the scope the lookup started from
  std::int32_t scopeId = 0;         // and its identifier (an address can be reused)
  std::uint64_t epoch = 0;          // the binding epoch it was filled under; 0 never matches
  value* place = nullptr;           // the variable or parameter found
};

// Starts at 1, so an empty entry never matches.
extern std::atomic<std::uint64_t> g_bindingEpoch;

// Makes every cached lookup look again.
inline void BumpBindingEpoch() { g_bindingEpoch.fetch_add(1, std::memory_order_relaxed); }
