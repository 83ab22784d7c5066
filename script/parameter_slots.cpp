/*
 * Holds a call's argument values in slots that are found by parameter name, with a bit filter to
 * skip hopeless searches and heap room only for longer lists.
 */
#include "script/parameter_slots.h"

#include <atomic>
#include <stdexcept>

#include "script/lookup_cache.h"

namespace {

// Relaxed order suffices, as an identifier only has to be unique.
std::atomic<std::uint64_t> g_nextLayoutId{1};

}  // namespace

std::uint64_t CParameterSlots::NewLayoutId() { return g_nextLayoutId.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t CParameterSlots::BitOf(const std::wstring& name) { return NameFilterBit(name); }

std::uint64_t CParameterSlots::BitsOf(const NameList& names) {
  std::uint64_t bits = 0;
  for (const std::wstring& name : names) bits |= BitOf(name);
  return bits;
}

void CParameterSlots::MakeRoom(std::size_t count) {
  clear();
  if (count > kInlineSlots) {
    more_ = std::make_unique<value[]>(count);
    slots_ = more_.get();
  }
}

void CParameterSlots::Bind(const NameList& names, const ValueList& args) {
  // Copied before clearing, since names may be this object's own owned_.
  NameList copy = names;
  clear();
  owned_ = std::move(copy);
  BindBorrowed(owned_, NewLayoutId(), BitsOf(owned_), args);
}

value* CParameterSlots::Find(const std::wstring& name, std::uint64_t bit) {
  // A set bit proves nothing, as names can share one, so the names are still compared.
  if (!MayHold(bit)) return nullptr;
  value* slots = Slots();
  // Searches from the back so that the last of equal names wins: in (a, b, a), a gives slot 2.
  for (std::size_t i = count_; i-- > 0;)
    if ((*names_)[i] == name) return &slots[i];
  return nullptr;
}

value& CParameterSlots::operator[](const std::wstring& name) {
  if (value* slot = Find(name)) return *slot;
  throw std::out_of_range("no parameter of that name");
}

std::size_t CParameterSlots::size() const {
  std::size_t distinct = 0;
  // Counts a name at its last place only, so (a, b, a) gives 2.
  for (std::size_t i = 0; i < count_; ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < count_ && !later; ++j) later = (*names_)[j] == (*names_)[i];
    if (!later) ++distinct;
  }
  return distinct;
}

void CParameterSlots::ReleaseStorage() {
  // Points away from the heap array before that is freed.
  slots_ = inline_;
  more_.reset();
  owned_.clear();
}
