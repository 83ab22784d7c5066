// The elements of an array that has held nothing but numbers: 8 bytes each, half of a value.
//
// An array built by appending numbers (a table of samples, a row of a matrix) is the script's
// usual large array, and as values its elements take twice the memory the numbers need. Here each
// is one word: a double as its own bits, an integer in the low half of a word whose high half is a
// signalling-NaN pattern that no arithmetic makes (arithmetic on a NaN gives a quiet one). A double
// with exactly that high half is not taken, so every double keeps its bits.
//
// The room grows by doubling. Large room is mapped by itself and grows in place (mremap): the old
// and the new list are never both resident, and pages are resident only once written. No huge
// pages: a 2 MiB page is resident whole, more than an array of up to 256K numbers needs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "script/value.h"

class NumberList {
public:
  NumberList() = default;
  NumberList(const NumberList& other);
  NumberList& operator=(const NumberList& other) = delete;
  ~NumberList() { Free(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  // Appends the number the element holds when it is a plain one (an integer or a double, neither
  // const nor a reference); false, with nothing done, for anything else. std::bad_alloc when there
  // is no room.
  bool TryAppend(const value& element) {
    std::uint64_t word;
    if (!Encode(element, word)) return false;
    if (size_ == capacity_) Grow();
    words_[size_++] = word;
    return true;
  }
  // Puts the number that the value holds (an integer or a double; const or not, as an assignment
  // copies it) at the index, which is below size(); false, with nothing done, for anything else and
  // for a double this list cannot tell from an integer.
  bool TrySet(std::size_t index, const value& number) {
    std::uint64_t word;
    if (!EncodeNumber(number, word)) return false;
    words_[index] = word;
    return true;
  }
  // The element as a new value, as appending it left it.
  value At(std::size_t index) const {
    const std::uint64_t word = words_[index];
    if ((word >> 32) == kIntTag) return value(static_cast<std::int32_t>(static_cast<std::uint32_t>(word)));
    return value(std::bit_cast<double>(word));
  }
  // Empties the list; its room stays.
  void clear() { size_ = 0; }
  // Empties the list and gives its room back.
  void Free() noexcept;

private:
  // The high half of an integer's word: a signalling NaN with a payload of its own.
  static constexpr std::uint64_t kIntTag = 0xFFF5'A17Du;

  static bool Encode(const value& element, std::uint64_t& word) {
    return !element.IsConst() && EncodeNumber(element, word);
  }
  static bool EncodeNumber(const value& element, std::uint64_t& word) {
    if (element.GetType() == value::kInt) {
      word = kIntTag << 32 | static_cast<std::uint32_t>(element.ToInt());
      return true;
    }
    if (element.GetType() != value::kDouble) return false;
    word = std::bit_cast<std::uint64_t>(element.ToDouble());
    return (word >> 32) != kIntTag;
  }
  // Doubles the room (or makes the first); std::bad_alloc when there is no memory.
  void Grow();

  std::uint64_t* words_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
