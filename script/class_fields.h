// Where one instance of a script class keeps its fields, by the slots of its class's layout
// (CClassDef::FieldSlot): a cached lookup that found a member by its slot reads the member of any
// instance of the class without searching its member scope by name.
//
// Invariant: a place is used only while the member scope's names are as they were when the place
// was found (the variable map's count of name changes and the parameters' layout, new at every
// binding, are both unchanged): a variable's place in the map stays while its name does, and a
// parameter's while the parameters stay bound. Otherwise the places are dropped and found again.
// A slot whose place is null is not known yet for this instance (or the instance has no such
// member): its lookup searches.
#pragma once

#include <cstdint>
#include <vector>

class value;

struct CInstanceFields {
  explicit CInstanceFields(std::uint64_t layoutId_) : layoutId(layoutId_) {}

  // The place of the field in slot, while the names are those given; null when not known.
  value* Place(std::uint32_t slot, std::uint64_t nameChanges_, std::uint64_t parameterLayout_) const {
    if (nameChanges != nameChanges_ || parameterLayout != parameterLayout_ || slot >= places.size()) return nullptr;
    return places[slot];
  }
  // Records the place of the field in slot for the names given (the others are dropped when the
  // names changed since).
  void Record(std::uint32_t slot, value* place, std::uint64_t nameChanges_, std::uint64_t parameterLayout_) {
    if (nameChanges != nameChanges_ || parameterLayout != parameterLayout_) {
      places.clear();
      nameChanges = nameChanges_;
      parameterLayout = parameterLayout_;
    }
    if (slot >= places.size()) places.resize(slot + 1, nullptr);
    places[slot] = place;
  }

  const std::uint64_t layoutId;      // the class's (CClassDef::GetLayoutId)
  std::uint64_t nameChanges = 0;     // the member scope's variable map's, when the places were found
  std::uint64_t parameterLayout = 0; // the member scope's parameters', then
  std::vector<value*> places;        // by slot
};
