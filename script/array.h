// The script's array: a sequence of values. Brace lists, the `array` construction and every
// vector (positions, colours, quaternions) are arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/number_list.h"
#include "script/script_object.h"

class CArray final : public CScriptObject {
public:
  CArray() : CScriptObject(true) {}
  // One element per value, each given its value by script assignment.
  explicit CArray(ValueList values);
  // The elements copied as values (element objects shared); a new, unregistered object.
  explicit CArray(const CArray& other);
  ~CArray() override;
  // An empty, unregistered array: one of the thread's spare arrays when it keeps one
  // (spare_arrays.h), else a new one.
  static CArray* Make();
  // Empties the array and gives it to the thread's spare arrays, or deletes it when they take no
  // more. Every way an array ends in a run comes through here (collection, an error while it is
  // made).
  void Destroy() override;

  // Resets the element objects; the elements stay.
  void Reset() override;
  // The display text: "{ }", "{1, 2, 3}", "{1, 2, 3, 4}", "{1, 2, 3..., 10}"; an array met again
  // inside itself shows as "{...}".
  std::wstring AsTypeName() override;
  void CollectSimulationObjects(CSimCollection& collection) override;
  // The elements as values. An array of numbers turns into values here for good: the caller may
  // keep references into the list.
  ValueList* GetArrayValues() override { return &Elements(); }
  ValueList& Elements() {
    // Inline for an array that never had numbers, as every brace list is made.
    if (!general_) {
      if (numbers_.capacity() == 0)
        general_ = true;
      else
        SpreadNumbers();
    }
    return elements_;
  }
  // The array a value holds, or refers to; null for anything else.
  static CArray* HeldBy(const value& container) {
    const value& resolved = container.Resolved();
    if (resolved.GetType() != value::kObject) return nullptr;
    CScriptObject* object = resolved.ToObject();
    return object && object->IsArray() ? static_cast<CArray*>(object) : nullptr;
  }
  // Whether the elements are still kept as numbers (number_list.h).
  bool InNumberForm() const { return !general_; }
  // The number of elements, whichever form they are in.
  std::size_t Count() const { return general_ ? elements_.size() : numbers_.size(); }
  // Room for how many elements the array keeps when emptied.
  std::size_t Capacity() const { return std::max(elements_.capacity(), numbers_.capacity()); }
  // Settles each element as script assignment would have put it there (an array filled directly
  // through Elements).
  void SettleElements() {
    for (value& element : elements_) element.SettleAsAssigned();
  }
  // Empties the array and gives its room back, keeping its form: references into its values may
  // still be held (the end of a run, which breaks the cycles of arrays that hold each other).
  void DropElements();
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // The element at the index (rounded); mode 1 gives a reference to it. E136 out of bounds.
  value& Index(value& result, const value& index, int mode) override;
  // Index with the index as an integer. Inline, in either form: the walker indexes arrays through
  // it directly.
  [[gnu::always_inline]] value& ElementAt(value& result, std::int32_t index, int mode) {
    // One test covers the common case of either form: an array kept as numbers has no values, so
    // each of its indexes takes the other side (a negative index is a large one here).
    if (static_cast<std::size_t>(index) >= elements_.size()) [[unlikely]] {
      if (!general_ && mode != 1) return NumberAt(result, index);
      return ElementPastValues(result, index, mode);
    }
    return ValueAt(result, elements_[static_cast<std::size_t>(index)], mode);
  }
  // The element at the index read where it lies, for an operand that is only read: the element
  // value itself, or for an array kept as numbers the number put into scratch, which holds nothing
  // but numbers. Null, with nothing
  // changed, for an index out of bounds and for an element that ElementAt would not copy as it is
  // (a reference, a const value): the caller then takes ElementAt's path, which reports or follows.
  [[gnu::always_inline]] const value* ElementInPlace(std::int32_t index, value& scratch) const {
    if (static_cast<std::size_t>(index) < elements_.size()) {
      const value& element = elements_[static_cast<std::size_t>(index)];
      return element.IsReference() || element.IsConst() ? nullptr : &element;
    }
    if (general_ || static_cast<std::size_t>(index) >= numbers_.size()) return nullptr;
    scratch.SetPlainNumber(numbers_.At(static_cast<std::size_t>(index)));
    return &scratch;
  }
  // An array kept as numbers: the element at the index as a new value in number; false, with
  // nothing changed, when the array keeps values or the index is out of bounds.
  bool ReadNumber(std::int32_t index, value& number) const {
    if (general_ || static_cast<std::size_t>(index) >= numbers_.size()) return false;
    number = numbers_.At(static_cast<std::size_t>(index));
    return true;
  }
  // An array kept as numbers: puts the number (resolved) at the index as assigning it to the
  // element would; false, with nothing changed, when the array keeps values, the index is out of
  // bounds or the list cannot keep the value (number_list.h).
  bool TrySetNumber(std::int32_t index, const value& number) {
    if (general_ || static_cast<std::size_t>(index) >= numbers_.size()) return false;
    return numbers_.TrySet(static_cast<std::size_t>(index), number);
  }
  // The element value at the index, the place ElementAt's mode 1 refers to, when the array keeps
  // values; null for an array kept as numbers and for an index out of bounds.
  [[gnu::always_inline]] value* ValuePlace(std::int32_t index) {
    return static_cast<std::size_t>(index) < elements_.size() ? &elements_[static_cast<std::size_t>(index)] : nullptr;
  }
  // E136 for the index.
  [[noreturn]] static void OutOfBounds(std::int32_t index);
  void CollectBindings(CBindingList& list, CBindingScope& scope) override;
  void RecordChanges(RecordedFrame& frame) override;
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  value& count(value& result, CContext* callingScope, const ValueList& args) override;
  value& insertAt(value& result, CContext* callingScope, const ValueList& args) override;
  value& removeAt(value& result, CContext* callingScope, const ValueList& args) override;
  value& append(value& result, CContext* callingScope, const ValueList& args) override;
  value& prepend(value& result, CContext* callingScope, const ValueList& args) override;
  value& copy(value& result, CContext* callingScope, const ValueList& args) override;
  value& clear(value& result, CContext* callingScope, const ValueList& args) override;

private:
  // ElementAt's answer from an element value.
  static value& ValueAt(value& result, value& element, int mode) {
    if (mode == 1) {
      value::MakeReference(&element).CopyTo(result);
      return result;
    }
    // The element's content itself, without an intermediate copy; a reference that leads nowhere
    // reads as empty.
    const value& content = element.Resolved();
    if (content.IsReference())
      value().CopyTo(result);
    else
      content.CopyTo(result);
    return result;
  }
  // ElementAt for an index past the values: a reference into an array kept as numbers, which
  // turns them into values to refer to, or E136.
  value& ElementPastValues(value& result, std::int32_t index, int mode);
  // ElementAt's copy of an element kept as a number.
  value& NumberAt(value& result, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= numbers_.size()) OutOfBounds(index);
    numbers_.At(static_cast<std::size_t>(index)).CopyTo(result);
    return result;
  }
  // Turns the numbers into values, for good (until the array is destroyed).
  void SpreadNumbers();

  // Empties the array, its list keeping its room. The elements leave the array before they are
  // released: a release that reports an error reads the type text of the object, which may be
  // this array itself.
  void ReleaseElements();

  // The elements are in one of two forms. An array starts with numbers_ (general_ false) and keeps
  // them while every element it is given is a plain number and nothing asks for the elements as
  // values; then they move to elements_ (general_ true), where they stay. The other list is empty.
  ValueList elements_;
  NumberList numbers_;
  bool general_ = false;
};
