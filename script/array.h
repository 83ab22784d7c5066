// The script's array: a sequence of values. Brace lists, the `array` construction and every
// vector (positions, colours, quaternions) are arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  ValueList* GetArrayValues() override { return &elements; }
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // The element at the index (rounded); mode 1 gives a reference to it. E136 out of bounds.
  value& Index(value& result, const value& index, int mode) override;
  // Index with the index as an integer. Inline: the walker indexes arrays through it directly.
  value& ElementAt(value& result, std::int32_t index, int mode) {
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) OutOfBounds(index);
    value& element = elements[static_cast<std::size_t>(index)];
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

  ValueList elements;

private:
  // Empties the array, its list keeping its room. The elements leave the array before they are
  // released: a release that reports an error reads the type text of the object, which may be
  // this array itself.
  void ReleaseElements();
};
