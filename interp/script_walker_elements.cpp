// Assignments to array elements that run as statements, and "++" and "--" on elements: an array
// kept as numbers (script/number_list.h) has its number changed in the list, where it stays, instead
// of turning into values so that the element has a place to refer to. Everything else happens as
// the assignment's evaluation makes it (script_walker_dispatch.cpp), in the same order, with the
// same positions made current.
#include <cstddef>
#include <cstdint>

#include "interp/script_walker.h"
#include "script/array.h"

namespace {

using Node = LineNodeCache;

}  // namespace

CArray* CScriptWalker::TargetArray(LineNodeCache& target, std::int32_t& at, value& container) {
  if (CArray* array = IndexedArray(target, at)) return array;
  // Not found in place (as in the first pass of a loop): container and index evaluated as the
  // target's evaluation in place mode evaluates them. Doing so again changes nothing, so the
  // caller may still leave the target to that evaluation.
  target.MakeCurrent();
  target.first->EvaluateInto(*this, 1, container);
  value index;
  target.second->EvaluateInto(*this, 0, index);
  CArray* array = CArray::HeldBy(container);
  if (array) at = index.ToInt();
  return array;
}

bool CScriptWalker::StoreNumberElement(CArray& array, std::int32_t at, int type, const value& right, value& r) {
  if (type == ASSIGN) {
    const value& number = right.Resolved();
    if (!array.TrySetNumber(at, number)) return false;
    number.CopyTo(r);
    return true;
  }
  // A compound assignment works on a copy of the element, as it would on the element itself; a
  // result the list cannot keep is worked out again on the element once the numbers are values.
  value element;
  if (!array.ReadNumber(at, element)) return false;
  ApplyAssignment(type, element, right);
  if (!array.TrySetNumber(at, element)) return false;
  element.CopyTo(r);
  return true;
}

[[gnu::always_inline]] inline void CScriptWalker::AssignElementOf(CArray& array, std::int32_t at, int type,
                                                                  const value& right, std::size_t pendingAtEntry,
                                                                  value& r) {
  // The common cases of `=` inline: a number into a list of numbers, or into an element value that
  // holds none of the things Assign lets go of, as AssignPlainNumber writes a variable.
  if (type == ASSIGN && GetPendingWriteBackCount() == pendingAtEntry) {
    const value& number = right.Resolved();
    if (array.InNumberForm()) {
      if (array.TrySetNumber(at, number)) {
        number.CopyTo(r);
        return;
      }
    } else if (value* element = array.ValuePlace(at);
               element && (number.GetType() == value::kInt || number.GetType() == value::kDouble) &&
               element->IsPlainPlace() && r.IsPlainPlace()) {
      element->SetPlainNumber(number);
      r = value::MakeReference(element);
      return;
    }
  }
  AssignElementAtLength(array, at, type, right, pendingAtEntry, r);
}

void CScriptWalker::AssignElementStatement(LineNodeCache& node, const value& right, std::size_t pendingAtEntry,
                                           value& r) {
  // The target as its evaluation in place mode finds it, read in place when it can be.
  Node& target = *node.second;
  std::int32_t at = 0;
  CArray* array = target.operand == Node::kIndex ? IndexedArray(target, at) : nullptr;
  if (!array) {
    AssignEvaluatedElement(node, right, pendingAtEntry, r);
    return;
  }
  MakeReadCurrent(target);
  AssignElementOf(*array, at, node.node->NodeType(), right, pendingAtEntry, r);
}

void CScriptWalker::AssignEvaluatedElement(LineNodeCache& node, const value& right, std::size_t pendingAtEntry,
                                           value& r) {
  // Container in place mode and index, each evaluated once, as the target's evaluation does.
  Node& target = *node.second;
  target.MakeCurrent();
  value container;
  value index;
  target.first->EvaluateInto(*this, 1, container);
  target.second->EvaluateInto(*this, 0, index);
  if (CArray* array = CArray::HeldBy(container)) {
    AssignElementOf(*array, index.ToInt(), node.node->NodeType(), right, pendingAtEntry, r);
    return;
  }
  value place;
  IndexElement(container, index, 1, place);
  ApplyAssignment(node.node->NodeType(), place, right);
  FinishAssignment(place, pendingAtEntry, r);
}

void CScriptWalker::AssignElementAtLength(CArray& array, std::int32_t at, int type, const value& right,
                                          std::size_t pendingAtEntry, value& r) {
  // An array kept as numbers keeps the number in its list when it can.
  if (array.InNumberForm() && GetPendingWriteBackCount() == pendingAtEntry &&
      StoreNumberElement(array, at, type, right, r))
    return;
  value place;
  array.ElementAt(place, at, 1);
  ApplyAssignment(type, place, right);
  FinishAssignment(place, pendingAtEntry, r);
}

bool CScriptWalker::StepNumberElement(LineNodeCache& target, std::int32_t step, value& r) {
  std::int32_t at = 0;
  value container;
  CArray* array = TargetArray(target, at, container);
  value before;
  if (!array || !array->ReadNumber(at, before)) return false;
  MakeReadCurrent(target);
  // The value before, and the element stepped as PostIncrement steps a place.
  value after = before;
  value::AddInt(after, step);
  if (!array->TrySetNumber(at, after)) return false;
  before.CopyTo(r);
  return true;
}
