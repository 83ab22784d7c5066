// A name node's memory of the variable its last lookup found, so that the node run again reads the
// variable without walking the scope chain.
//
// Invariant: an entry is used only while the binding epoch is the one it was filled under. The
// epoch moves whenever a lookup that was cached could end elsewhere or at a variable that is gone:
// a name entering a variable map that a cached lookup of a name with the same filter bit searched,
// or that a live scope lies below (it could shadow the variable found), a searched map or parameter list losing names, a method or
// class being declared (both come before variables), and a root being made. A scope's chain of
// parents never changes, and a scope is destroyed only after every scope below it, so its
// identifier with its address names one chain for as long as a lookup can start from it.
//
// Four kinds of entry, each with what must hold for it to be used:
// - in a scope: the lookup starts from the same scope (address and identifier) as when filled;
// - an own parameter: the starting scope is bound with the same parameter layout, has no instance
//   and its variables cannot hold the name, so the lookup ends at the same slot of its own
//   parameters (this is what lets the lookups of a function's parameters hit across its calls);
// - in the outermost scope: the starting scope's chain below the outermost scope (itself and its
//   ancestors, whose names it knows while the chain stamp holds) can hold no name with the name's
//   bit and has no instance, and ends at the same outermost scope, so the lookup ends at the same
//   variable there (a function called from anywhere finds the script's globals this way);
// - an own variable: the starting scope has no instance and its own variables hold the name, so
//   the lookup ends there (no class of the name was declared since, or the epoch would have
//   moved); the entry searches that one map. A variable declared anew in every call or pass, in
//   a scope made for it, is found this way after its first scope.
// - a member of an instance, from a method: the starting scope has no instance, its variables and
//   parameters cannot hold the name, and its parent is the member scope of an instance of the
//   class whose field layout the entry names (a method's call scope, whichever instance it runs
//   for). A field ends at the instance's place for the layout's slot (CInstanceFields), while the
//   instance has found it there since its names last changed; a method ends at that method of the
//   class (the class's methods are never removed, and a method added moves the epoch).
// - a member of an instance named after a dot (obj.name): as the above, starting at the instance's
//   member scope itself, where a lookup of a member starts.
// A class redeclared is another class with a new layout, so every entry of the old one misses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <memory>

class CContext;
class CUserFunction;
class value;

struct CLookupCache {
  enum Kind : std::uint8_t { kInScope, kOwnParameter, kInOutermost, kOwnVariable, kField, kMethod };
  const CContext* scope = nullptr;  // kInScope: the starting scope; kInOutermost: the outermost one
  std::int32_t scopeId = 0;         // kInScope: the starting scope's identifier (an address can be reused)
  Kind kind = kInScope;
  std::uint32_t slot = 0;           // kOwnParameter: the slot; kField: the class's field slot
  std::uint64_t epoch = 0;          // the binding epoch it was filled under; 0 never matches
  std::uint64_t layoutId = 0;       // kOwnParameter: the parameter layout; kField, kMethod: the class's
  // kMethod: the method, kept by its class (alive while an instance of the layout is)
  const std::shared_ptr<CUserFunction>* method = nullptr;
  std::uint64_t bit = 0;            // all but kInScope: the name's filter bit (NameFilterBit)
  value* place = nullptr;           // kInScope, kInOutermost: the variable or parameter found
  std::wstring name;                // kOwnVariable: the name
};

// Starts at 1, so an empty entry never matches.
[[gnu::visibility("hidden")]] extern std::atomic<std::uint64_t> g_bindingEpoch;

// Makes every cached lookup look again.
inline void BumpBindingEpoch() { g_bindingEpoch.fetch_add(1, std::memory_order_relaxed); }

// Moves when a scope gains a name while a scope lies below it: every scope's record of the names
// of its ancestors is then out of date and is taken again.
extern std::atomic<std::uint64_t> g_chainStamp;

// The bit of a name in a scope's filter of the names it may hold: from its length and its first
// and last characters, cheap to work out. The weights keep one-letter names (i, j, n, x, ...)
// apart: with equal weights for both ends each of them would fall on one of two bits, and a
// variable declared beside a parameter of the same bit would make every cached lookup look again.
inline std::uint64_t NameFilterBit(const std::wstring& name) {
  const std::size_t mix = name.empty() ? 0 : name.size() * 7u + static_cast<std::size_t>(name.front()) * 31u +
                                                 static_cast<std::size_t>(name.back()) * 3u;
  return std::uint64_t{1} << (mix % 64);
}
