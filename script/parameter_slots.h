// The parameters of a call's scope: one value per parameter name, in the order of the names, so
// that binding a call allocates nothing for a few parameters and a lookup can remember a
// parameter by its position.
//
// Invariant: the names and the number of slots are fixed from binding until the slots are
// cleared; a layout identifier names one list of names for as long as the program runs (never
// reused), so a lookup remembered as "slot i of layout L" finds the same parameter in any scope
// bound with L. Of equal names the last one is the parameter (binding in order, a later argument
// replaced an earlier one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/lookup_cache.h"
#include "script/value.h"

class CParameterSlots {
public:
  using NameList = std::vector<std::wstring>;

  CParameterSlots() = default;
  CParameterSlots(const CParameterSlots&) = delete;
  CParameterSlots& operator=(const CParameterSlots&) = delete;

  // A layout identifier not given before.
  static std::uint64_t NewLayoutId();
  // The bit a name has in a scope's filter (CVariableMap::BitOf).
  static std::uint64_t BitOf(const std::wstring& name);
  // The bits of all the names (BitsOf of a list that is bound often is worked out once).
  static std::uint64_t BitsOf(const NameList& names);

  // Binds dereferenced copies of the arguments, missing ones empty, surplus ones ignored. The
  // names are borrowed: they must outlive the binding. layoutId names them (NewLayoutId), bits
  // are their filter bits (BitsOf).
  // Inline: every call binds, and most find nothing bound and names that fit the inline slots.
  void BindBorrowed(const NameList& names, std::uint64_t layoutId, std::uint64_t bits, std::span<const value> args) {
    if (count_ != 0 || more_ || names.size() > kInlineSlots) MakeRoom(names.size());
    names_ = &names;
    layoutId_ = layoutId;
    count_ = names.size();
    bits_ = bits;
    // (Not "slots": Qt defines that word away in files that include its headers.)
    value* places = Slots();
    const std::size_t bound = count_ < args.size() ? count_ : args.size();
    for (std::size_t i = 0; i < bound; ++i) places[i] = args[i].Deref();
  }
  // The same with a copy of the names, under a layout of its own.
  void Bind(const NameList& names, const ValueList& args);
  // Binds the names to values that lie elsewhere, one per name, which stay where they are: the
  // slots are those values from now on. Both are borrowed and must outlive the binding; clearing
  // empties the values but leaves them where they are.
  void BindElsewhere(const NameList& names, std::uint64_t layoutId, std::uint64_t bits, value* places) {
    if (count_ != 0 || more_) MakeRoom(0);
    names_ = &names;
    layoutId_ = layoutId;
    count_ = names.size();
    bits_ = bits;
    if (count_ != 0) slots_ = places;
  }

  // False when no parameter can have a name with that bit.
  bool MayHold(std::uint64_t bit) const { return (bits_ & bit) != 0; }
  std::uint64_t Bits() const { return bits_; }
  // The parameter of that name, null when there is none.
  value* Find(const std::wstring& name, std::uint64_t bit);
  value* Find(const std::wstring& name) { return Find(name, BitOf(name)); }
  const value* Find(const std::wstring& name) const { return const_cast<CParameterSlots*>(this)->Find(name); }
  // The parameter of that name; std::out_of_range when there is none.
  value& operator[](const std::wstring& name);
  // The slot's position and the slot at a position (below the bound count).
  std::size_t IndexOf(const value* slot) const { return static_cast<std::size_t>(slot - Slots()); }
  value& At(std::size_t index) { return Slots()[index]; }
  std::uint64_t GetLayoutId() const { return layoutId_; }
  // The number of distinct names bound.
  std::size_t size() const;
  bool empty() const { return count_ == 0; }
  // Drops the names and the values; moves the binding epoch when a cached lookup searched them.
  // Inline: every call's scope clears them.
  void clear() {
    if (count_ == 0) return;
    if (searched_) BumpBindingEpoch();
    // Cleared one by one: an object's release may run code that reads the other slots.
    value* places = Slots();
    for (std::size_t i = 0; i < count_; ++i) places[i] = value();
    if (more_ || !owned_.empty()) ReleaseStorage();
    slots_ = inline_;
    count_ = 0;
    bits_ = 0;
    layoutId_ = 0;
    names_ = nullptr;
  }
  // A cached lookup relies on the slots.
  void MarkSearched() { searched_ = true; }
  // No lookup can reach the slots any more (their scope is going).
  void ForgetSearches() { searched_ = false; }

private:
  static constexpr std::size_t kInlineSlots = 4;
  // Empties the slots and gives them room for count names.
  void MakeRoom(std::size_t count);
  // Lets go of the slots beyond the inline ones and of owned names.
  void ReleaseStorage();
  value* Slots() { return slots_; }
  const value* Slots() const { return slots_; }

  const NameList* names_ = nullptr;  // borrowed, or owned_
  NameList owned_;
  std::uint64_t layoutId_ = 0;       // 0 while nothing is bound
  std::uint64_t bits_ = 0;
  std::size_t count_ = 0;
  bool searched_ = false;
  value inline_[kInlineSlots];
  std::unique_ptr<value[]> more_;
  // The slots: inline_, more_'s or BindElsewhere's values. The object never moves, so pointing at
  // its own inline_ is safe.
  value* slots_ = inline_;
};
