#include "script/array.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "script/context.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/spare_arrays.h"
#include "script/text_format.h"

namespace {

// The display and the inspect pane show this many leading elements, then the last one.
constexpr std::size_t kShownElements = 3;

// The walks over an array's elements. An array may hold itself (directly or through other
// arrays); each walk remembers which arrays it is inside so that it enters each only once. Arrays
// nested without a cycle can still be deep (a loop of a = {a}), so a walk also stops entering
// arrays past a depth that the thread's stack bears.
enum class Walk { kDisplay, kReset, kSimulation, kBindings, kRecord, kVrml, kCount };
constexpr int kMaxWalkDepth = 64;

// Marks an array as entered by a walk on this thread for the guard's lifetime. Kept per thread
// because the user-interface thread may display an array while the script thread walks it.
class WalkGuard {
public:
  WalkGuard(const CArray* array, Walk walk)
      : key_(array, walk), entered_(Depth(walk) < kMaxWalkDepth && Entered().insert(key_).second) {
    if (entered_) ++Depth(walk);
  }
  ~WalkGuard() {
    if (!entered_) return;
    Entered().erase(key_);
    --Depth(key_.second);
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

  // False when the array was already being walked, or the walk is as deep as it may go: the
  // caller must not enter it.
  bool IsFirstEntry() const { return entered_; }

private:
  using Key = std::pair<const CArray*, Walk>;
  static std::set<Key>& Entered() {
    thread_local std::set<Key> entered;
    return entered;
  }
  static int& Depth(Walk walk) {
    thread_local int depth[static_cast<int>(Walk::kCount)] = {};
    return depth[static_cast<int>(walk)];
  }

  Key key_;
  bool entered_;
};

// Calls f on the object of every element that holds one (through its reference chain), in index
// order. An array already inside the same walk is skipped silently: these walks run outside any
// script statement, where an error would end the program.
template <class F>
void ForEachElementObject(CArray& array, const ValueList& elements, Walk walk, F&& f) {
  // Most arrays hold only numbers: with no element object there is nothing to enter or guard
  // (the reset of a run meets every array the run left behind).
  if (std::none_of(elements.begin(), elements.end(), [](const value& v) { return v.ToObject(); })) return;
  const WalkGuard guard(&array, walk);
  if (!guard.IsFirstEntry()) return;
  // By index: a forwarded call must not be able to invalidate the loop.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (CScriptObject* object = elements[i].ToObject()) f(*object);
  }
}

// A new element holding source by script assignment.
value NewElement(const value& source) {
  value element;
  element.Assign(source);
  return element;
}

void ExpectNoArguments(const wchar_t* method, const ValueList& args) {
  if (!args.empty()) throw CError(kMsgNoArgumentsExpected, method);
}

void ExpectOneArgument(const wchar_t* method, const ValueList& args) {
  if (args.size() != 1) throw CError(kMsgOneArgumentExpected, method);
}

// The element index that a script value names; E136 with the converted index unless it names an
// existing element.
std::size_t CheckedIndex(const value& index, std::size_t count) {
  const std::int32_t i = index.ToInt();
  if (i < 0 || static_cast<std::size_t>(i) >= count) CArray::OutOfBounds(i);
  return static_cast<std::size_t>(i);
}

value& SetCount(value& result, std::size_t count) {
  result.SetInt(static_cast<std::int32_t>(count));
  return result;
}

}  // namespace

CArray::CArray(ValueList values) : CScriptObject(true), elements_(std::move(values)), general_(true) {
  SettleElements();
}

CArray::CArray(const CArray& other)
    : CScriptObject(true), elements_(other.elements_), numbers_(other.numbers_), general_(other.general_) {}

void CArray::SpreadNumbers() {
  // Reserved first: when there is no room, the numbers stay as they are.
  elements_.reserve(numbers_.size());
  for (std::size_t i = 0; i < numbers_.size(); ++i) elements_.push_back(numbers_.At(i));
  numbers_.Free();
  general_ = true;
}

void CArray::DropElements() {
  ValueList released;
  released.swap(elements_);
  numbers_.Free();
}

// Inline: a collection runs it for every array it destroys. The array starts again in numbers.
inline void CArray::ReleaseElements() {
  ValueList released;
  released.swap(elements_);
  released.clear();
  elements_.swap(released);
  numbers_.clear();
  general_ = false;
}

CArray::~CArray() { ReleaseElements(); }

CArray* CArray::Make() {
  if (CArray* array = spare_arrays::TakeArray()) return array;
  return new CArray;
}

void CArray::Destroy() {
  // As a new array is: the collection has already taken it out of the registry.
  ReleaseElements();
  ClearForReuse();
  if (!spare_arrays::KeepArray(this)) delete this;
}

void CArray::Reset() {
  CScriptObject::Reset();
  ForEachElementObject(*this, elements_, Walk::kReset, [](CScriptObject& object) { object.Reset(); });
}

std::wstring CArray::AsTypeName() {
  const WalkGuard guard(this, Walk::kDisplay);
  if (!guard.IsFirstEntry()) return L"{...}";
  const std::size_t n = Count();
  if (n == 0) return L"{ }";
  // Read where the elements lie, in either form: the display must not change the array.
  const auto elementText = [this](std::size_t i) {
    return general_ ? elements_[i].ToString() : numbers_.At(i).ToString();
  };
  const std::size_t shown = std::min(n, kShownElements);
  std::wstring text = L"{";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += L", ";
    text += elementText(i);
  }
  if (shown + 1 < n) {
    text += L"..., " + elementText(n - 1);
  } else if (shown < n) {
    text += L", " + elementText(n - 1);
  }
  return text + L"}";
}

void CArray::CollectSimulationObjects(CSimCollection& collection) {
  ForEachElementObject(*this, elements_, Walk::kSimulation,
                       [&](CScriptObject& object) { object.CollectSimulationObjects(collection); });
}

InspectItem CArray::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 6) return parent;
  const std::size_t n = Count();
  const InspectItem item = InsertFormattedItem(kInspectImageArray, tree, parent, L"%s[%ld]", {name, n});
  // A refused item has nowhere to put the elements.
  if (n == 0 || item == 0) return parent;
  const auto addElement = [&](std::size_t i) {
    const std::wstring elementName = FormatTextOf(L"%s[%ld]", name, i);
    // Read where the elements lie, in either form: the pane must not change the array.
    if (general_)
      elements_[i].Inspect(expanding, tree, item, elementName, 0, display);
    else
      numbers_.At(i).Inspect(expanding, tree, item, elementName, 0, display);
  };
  const std::size_t shown = std::min(n, kShownElements);
  for (std::size_t i = 0; i < shown; ++i) addElement(i);
  if (shown + 1 < n) tree.InsertItem(L"...", kInspectImageEllipsis, kInspectImageEllipsis, 0, item);
  if (shown < n) addElement(n - 1);
  return parent;
}

value& CArray::Index(value& result, const value& index, int mode) { return ElementAt(result, index.ToInt(), mode); }

value& CArray::ElementPastValues(value& result, std::int32_t index, int mode) {
  if (!general_) SpreadNumbers();
  if (index < 0 || static_cast<std::size_t>(index) >= elements_.size()) OutOfBounds(index);
  return ValueAt(result, elements_[static_cast<std::size_t>(index)], mode);
}

void CArray::OutOfBounds(std::int32_t index) { throw CError(kMsgIndexOutOfBounds, index); }

void CArray::CollectBindings(CBindingList& list, CBindingScope& scope) {
  ForEachElementObject(*this, elements_, Walk::kBindings,
                       [&](CScriptObject& object) { object.CollectBindings(list, scope); });
}

void CArray::RecordChanges(RecordedFrame& frame) {
  ForEachElementObject(*this, elements_, Walk::kRecord, [&](CScriptObject& object) { object.RecordChanges(frame); });
}

void CArray::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  ForEachElementObject(*this, elements_, Walk::kVrml,
                       [&](CScriptObject& object) {
                         if (written.FirstOffer(&object, scopeId)) object.WriteVrml(out, indent, written, scopeId);
                       });
}

value& CArray::count(value& result, CContext* /*callingScope*/, const ValueList& args) {
  ExpectNoArguments(L"count", args);
  return SetCount(result, Count());
}

value& CArray::insertAt(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.size() != 2) throw CError(kMsgArgumentsExpected, L"insertAt", 2);
  const std::size_t at = CheckedIndex(args[0], Count());
  // The new element takes its value before the vector moves: the argument may be a reference
  // into this array.
  value element = NewElement(args[1]);
  ValueList& elements = Elements();
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
  return SetCount(result, elements.size());
}

value& CArray::removeAt(value& result, CContext* /*callingScope*/, const ValueList& args) {
  ExpectOneArgument(L"removeAt", args);
  const std::size_t at = CheckedIndex(args[0], Count());
  ValueList& elements = Elements();
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(at));
  return SetCount(result, elements.size());
}

value& CArray::append(value& result, CContext* /*callingScope*/, const ValueList& args) {
  ExpectOneArgument(L"append", args);
  // The new element takes its value before the vector moves: the argument may be a reference
  // into this array.
  value element = NewElement(args[0]);
  // A plain number stays a number while the array holds only numbers.
  if (general_ || !numbers_.TryAppend(element)) Elements().push_back(std::move(element));
  return SetCount(result, Count());
}

value& CArray::prepend(value& result, CContext* /*callingScope*/, const ValueList& args) {
  ExpectOneArgument(L"prepend", args);
  value element = NewElement(args[0]);
  ValueList& elements = Elements();
  elements.insert(elements.begin(), std::move(element));
  return SetCount(result, elements.size());
}

value& CArray::copy(value& result, CContext* callingScope, const ValueList& args) {
  ExpectNoArguments(L"copy", args);
  // A garbage collection must not take the new array between its creation (count 0) and the
  // moment the result holds it.
  const CMutexLock lock(g_sceneMutex);
  auto* duplicate = new CArray(*this);
  callingScope->AdoptNewObject(duplicate);
  result.SetObject(duplicate);
  return result;
}

value& CArray::clear(value& result, CContext* /*callingScope*/, const ValueList& args) {
  ExpectNoArguments(L"clear", args);
  // The array keeps its form: references into its values may still be held.
  if (general_)
    elements_.clear();
  else
    numbers_.clear();
  result.Clear(false);
  return result;
}
