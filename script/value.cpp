#include "script/value.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <utility>

#include "script/callable.h"
#include "script/error.h"
#include "script/math3d.h"
#include "script/messages.h"
#include "script/script_object.h"
#include "script/text_format.h"
#include "script/user_function.h"

struct value::TextBox {
  explicit TextBox(std::wstring t) : text(std::move(t)) {}
  std::atomic<std::int32_t> count{1};
  // Changed only by AppendTextOf, while one value alone holds the box.
  std::wstring text;
};

namespace {

template <class Box>
void Share(Box* box) {
  box->count.fetch_add(1, std::memory_order_relaxed);
}

template <class Box>
void Unshare(Box* box) {
  if (box->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------------

value::value(const std::wstring& s) : type_(kString) { payload_.text = new TextBox(s); }
value::value(const wchar_t* s) : type_(kString) { payload_.text = new TextBox(s ? s : L""); }

value::value(CScriptObject* object) : type_(kObject) {
  payload_.object = object;
  AddHold();
}

namespace {

const CUserFunction* PlainFunctionOf(const CMemberRef& ref) {
  if (ref.object || ref.objectId != 0 || !ref.callableOwner) return nullptr;
  return ref.callable->AsUserFunction();
}

}  // namespace

value::MemberRefBox::MemberRefBox(const CMemberRef& r) : ref(r), plainFunction(PlainFunctionOf(r)) {}

value::value(const CMemberRef& memberRef) : type_(kMemberRef) {
  payload_.memberRef = new MemberRefBox(memberRef);
  if (memberRef.object) memberRef.object->AddRef();
}

value& value::operator=(const value& other) {
  if (this == &other) return *this;
  value copy(other);
  return *this = std::move(copy);
}

// --- Holds ----------------------------------------------------------------------------------------

void value::AddHold() {
  switch (type_) {
    case kString: Share(payload_.text); break;
    case kObject:
      if (payload_.object) payload_.object->AddRef();
      break;
    case kMemberRef:
      Share(payload_.memberRef);
      if (payload_.memberRef->ref.object) payload_.memberRef->ref.object->AddRef();
      break;
    default: break;
  }
}

void value::DropHold() {
  const Type type = type_;
  // Empty first, so a failing release leaves no second chance to release again.
  type_ = kEmpty;
  CScriptObject* held = nullptr;
  switch (type) {
    case kString: Unshare(payload_.text); break;
    case kObject: held = payload_.object; break;
    case kMemberRef:
      held = payload_.memberRef->ref.object;
      Unshare(payload_.memberRef);
      break;
    default: break;
  }
  if (held) held->Release();
}

void value::DropHoldQuietly() noexcept {
  isConst_ = false;
  try {
    DropHold();
  } catch (const CError&) {
  }
}

const std::wstring& value::Text() const {
  static const std::wstring empty;
  return type_ == kString ? payload_.text->text : empty;
}

// --- Changing a value -----------------------------------------------------------------------------

void value::Clear(bool follow) {
  value* v = this;
  for (;;) {
    if (v->isConst_) throw CError(kMsgClearConst);
    if (v->type_ != kReference || !follow) break;
    v = v->payload_.target;
  }
  v->DropHold();
}

// A property, COM property or COM event place: the assignment goes to the object.
bool value::AssignThroughMember(const value& source) {
  const value keep(*this);  // the member reference stays alive while its object runs code
  const CMemberRef& ref = keep.payload_.memberRef->ref;
  CScriptObject* object = ref.object;
  if (!object) return false;
  switch (ref.kind) {
    case CMemberRef::kBuiltInProperty: {
      if (!ref.setter) return false;
      value result;
      (object->*ref.setter)(result, source, false);
      DropHold();
      result.CopyTo(*this);
      return true;
    }
    case CMemberRef::kComProperty: {
      value result;
      object->CallMember(result, nullptr, ref.dispId, ValueList{source}, true);
      DropHold();
      result.CopyTo(*this);
      return true;
    }
    case CMemberRef::kComEvent: object->ConnectEvent(ref.eventIid, ref.dispId, source); return true;
    default: return false;
  }
}

void value::AssignHeld(const value& source) {
  if (isConst_) throw CError(kMsgValueIsConst, L"=");
  if (type_ == kMemberRef && AssignThroughMember(source)) return;
  const value& from = source.Resolved();
  // A number into a plain place, or through one reference (an element or a variable) into a
  // writable plain one: nothing to hold, nothing that the source can share with the place.
  if (from.type_ == kInt || from.type_ == kDouble) {
    value* place = type_ == kReference ? payload_.target : this;
    if (place && place->type_ != kReference && !place->isConst_) {
      const Type type = from.type_;
      const Payload payload = from.payload_;
      if (place->HoldsSomething()) place->DropHold();
      place->type_ = type;
      place->payload_ = payload;
      return;
    }
  }
  // An object into a plain place: the target's hold goes first, then one hold on the object.
  // Releasing never deletes, so the object (and a source that lives in what the target held)
  // stays valid in between; a failing release leaves the target empty and nothing taken.
  if (from.type_ == kObject && type_ != kReference) {
    CScriptObject* object = from.payload_.object;
    if (HoldsSomething()) DropHold();
    type_ = kObject;
    payload_.object = object;
    if (object) object->AddRef();
    return;
  }
  // Hold the source's content before emptying the target: the source may live in the target (a
  // text box goes with its last hold).
  value content = source.Deref();
  if (type_ == kReference) {
    payload_.target->Clear(true);
  } else {
    DropHold();
  }
  Resolved().MoveContent(content);
}

void value::CopyHeldTo(value& target) const {
  if (target.isConst_) throw CError(kMsgValueIsConst, L"=");
  if (&target == this) return;
  if (!HoldsSomething()) {
    if (target.HoldsSomething()) target.DropHold();
    target.type_ = type_;
    target.payload_ = payload_;
    return;
  }
  // Held before the target lets go of what it held: that may be what holds this value (an array
  // element copied over the array's own variable). The copy's hold then moves to the target.
  value copy(*this);
  target.DropHold();
  target.MoveContent(copy);
}

// Releasing never deletes, so an object that this value held and is given again stays valid
// between the release and the new hold.
void value::SetObject(CScriptObject* object) {
  Clear(true);
  value& v = Resolved();
  v.type_ = kObject;
  v.payload_.object = object;
  v.AddHold();
}

void value::SetMemberRef(const CMemberRef& memberRef) {
  value made(memberRef);  // memberRef may be this value's own: copied before the clear
  Clear(true);
  value& v = Resolved();
  v.type_ = kMemberRef;
  v.payload_ = made.payload_;
  made.type_ = kEmpty;  // the box and the hold move to v
}

void value::SetIntThroughPlace(std::int32_t i) {
  Clear(true);
  value& v = Resolved();
  v.type_ = kInt;
  v.payload_.SetInt(i);
}

void value::SetDoubleThroughPlace(double d) {
  Clear(true);
  value& v = Resolved();
  v.type_ = kDouble;
  v.payload_.d = d;
}

void value::SetString(const std::wstring& s) {
  value made(s);  // s may be this value's own text: copied before the clear
  Clear(true);
  value& v = Resolved();
  v.type_ = kString;
  v.payload_ = made.payload_;
  made.type_ = kEmpty;  // the box moves to v
}

void value::SetString(const wchar_t* s) { SetString(std::wstring(s ? s : L"")); }

// --- Reading --------------------------------------------------------------------------------------

bool value::ResolvedIsFalse() const {
  const value& v = Resolved();
  switch (v.type_) {
    case kInt: return v.payload_.i == 0;
    case kDouble: return v.payload_.d == 0.0;
    case kString: return v.Text().empty();
    case kObject: return v.payload_.object == nullptr;
    case kMemberRef: return v.payload_.memberRef->ref.object == nullptr;
    default: return true;
  }
}

std::int32_t value::ResolvedToInt() const {
  const value& v = Resolved();
  if (v.type_ == kInt) return v.payload_.i;
  return v.type_ == kDouble ? RoundToInt(v.payload_.d) : 0;
}

double value::ResolvedToDouble() const {
  const value& v = Resolved();
  if (v.type_ == kInt) return v.payload_.i;
  if (v.type_ == kDouble) return v.payload_.d;
  return 0.0;
}

CScriptObject* value::ResolvedToObject() const {
  const value& v = Resolved();
  return v.type_ == kObject ? v.payload_.object : nullptr;
}

const CMemberRef value::kNoMemberRef;

const CMemberRef& value::ResolvedMemberRef() const {
  const value& v = Resolved();
  return v.type_ == kMemberRef ? v.payload_.memberRef->ref : kNoMemberRef;
}

namespace {

// An integer's decimal digits, as "%ld" writes them, without reading a format: a view of the end
// of digits.
std::wstring_view IntegerDigits(std::int32_t i, wchar_t (&digits)[12]) {
  wchar_t* start = std::end(digits);
  // The magnitude as unsigned, so that the most negative integer has one too.
  std::uint32_t magnitude = i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
  do {
    *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (i < 0) *--start = L'-';
  return std::wstring_view(start, static_cast<std::size_t>(std::end(digits) - start));
}

std::wstring IntegerText(std::int32_t i) {
  wchar_t digits[12];
  return std::wstring(IntegerDigits(i, digits));
}

// Appends a number as "%.3g" writes it. The narrow conversion, widened: its characters are all
// ASCII (digits, sign, point, exponent, "inf", "nan"), and it costs a fraction of the wide one.
void AppendNumberText(std::wstring& out, double d) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.3g", d);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) {
    out += FormatTextOf(L"%.3g", d);
    return;
  }
  out.append(text, text + n);
}

std::wstring NumberText(double d) {
  std::wstring text;
  AppendNumberText(text, d);
  return text;
}

}  // namespace

std::wstring value::ToString() const {
  const value& v = Resolved();
  switch (v.type_) {
    case kInt: return IntegerText(v.payload_.i);
    case kDouble: return NumberText(v.payload_.d);
    case kString: return v.Text();
    case kObject: return v.payload_.object ? v.payload_.object->AsTypeName() : L"NULL";
    case kMemberRef: return v.payload_.memberRef->ref.GetText();
    default: return L"?";
  }
}

bool value::AppendTextOf(const value& right) {
  if (type_ != kString || payload_.text->count.load(std::memory_order_acquire) != 1) return false;
  // The right text is read whole before it grows, also when it is this very text.
  right.AppendString(payload_.text->text);
  return true;
}

void value::AppendString(std::wstring& out) const {
  const value& v = Resolved();
  switch (v.type_) {
    case kInt: {
      wchar_t digits[12];
      out += IntegerDigits(v.payload_.i, digits);
      return;
    }
    case kDouble: AppendNumberText(out, v.payload_.d); return;
    case kString: out += v.Text(); return;
    default: out += v.ToString(); return;
  }
}

std::wstring value::GetTextPointer() const { return ToString(); }

void value::DerefInPlaceHeld() { *this = Deref(); }

void value::DerefInto(value& copy) const {
  const value& v = Resolved();
  if (v.type_ != kReference) copy.TakeContent(v);
}

InspectItem value::Inspect(std::vector<CScriptObject*>& expanding, IInspectTree& tree, InspectItem parent,
                           const std::wstring& name, int category, bool display) const {
  const value& v = Resolved();
  const bool plainCategory = category == 0 || category == 1;
  switch (v.type_) {
    case kInt:
      if (plainCategory) InsertFormattedItem(kInspectImageValue, tree, parent, L"%s = %ld", {name, v.payload_.i});
      return parent;
    case kDouble:
      if (plainCategory) InsertFormattedItem(kInspectImageValue, tree, parent, L"%s = %.3g", {name, v.payload_.d});
      return parent;
    case kString:
      if (plainCategory) InsertFormattedItem(kInspectImageValue, tree, parent, L"%s = %s", {name, v.Text()});
      return parent;
    case kObject: {
      CScriptObject* object = v.payload_.object;
      if (!object) return parent;
      for (CScriptObject* open : expanding)
        if (open == object) return parent;  // a cycle: shown once
      expanding.push_back(object);
      InspectItem item = parent;
      try {
        item = object->AddInspectItems(tree, parent, name, expanding, category, display);
      } catch (...) {
        expanding.pop_back();
        throw;
      }
      expanding.pop_back();
      return item;
    }
    case kMemberRef:
      if (CCallable* callable = v.payload_.memberRef->ref.callable)
        callable->InspectDisplay(tree, parent, name, display, category);
      return parent;
    default: return parent;
  }
}
