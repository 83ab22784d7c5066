#include "script/value.h"

#include <utility>

#include "script/callable.h"
#include "script/error.h"
#include "script/math3d.h"
#include "script/messages.h"
#include "script/script_object.h"
#include "script/text_format.h"

namespace {

// The object that a value of this type holds a counted reference to, if any.
CScriptObject* HeldObject(value::Type type, CScriptObject* object, const CMemberRef& memberRef) {
  if (type == value::kObject) return object;
  if (type == value::kMemberRef) return memberRef.object;
  return nullptr;
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------------

value::value(bool b) : type_(kInt) { payload_.i = b ? 1 : 0; }
value::value(std::int32_t i) : type_(kInt) { payload_.i = i; }
value::value(double d) : type_(kDouble) { payload_.d = d; }
value::value(const std::wstring& s) : text_(s), type_(kString) {}
value::value(const wchar_t* s) : text_(s ? s : L""), type_(kString) {}

value::value(CScriptObject* object) : type_(kObject) {
  payload_.object = object;
  AddHold();
}

value::value(const CMemberRef& memberRef) : memberRef_(memberRef), type_(kMemberRef) { AddHold(); }

// Only the field that the type gives meaning is copied: values are copied on every step of the
// interpreter, and the member reference and the text are the expensive parts.
value::value(const value& other) : isConst_(other.isConst_), payload_(other.payload_), type_(other.type_) {
  if (type_ == kMemberRef) memberRef_ = other.memberRef_;
  if (type_ == kString) text_ = other.text_;
  AddHold();
}

value::value(value&& other) noexcept
    : isConst_(other.isConst_), payload_(other.payload_), type_(other.type_) {
  if (type_ == kMemberRef) memberRef_ = std::move(other.memberRef_);
  if (type_ == kString) text_ = std::move(other.text_);
  // The hold moves with the content.
  other.type_ = kEmpty;
}

value& value::operator=(const value& other) {
  if (this == &other) return *this;
  value copy(other);
  return *this = std::move(copy);
}

value& value::operator=(value&& other) noexcept {
  if (this == &other) return *this;
  // A container's plain replacement: the old hold goes, without a const check.
  try {
    DropHold();
  } catch (const CError&) {
    // An unbalanced count is already reported where it arose; never let a move fail.
  }
  isConst_ = other.isConst_;
  payload_ = other.payload_;
  type_ = other.type_;
  if (type_ == kMemberRef) memberRef_ = std::move(other.memberRef_);
  if (type_ == kString) text_ = std::move(other.text_);
  other.type_ = kEmpty;
  return *this;
}

value::~value() {
  isConst_ = false;
  // A destructor must not throw: an unbalanced count (E9004) is left at 0 and dropped here.
  try {
    DropHold();
  } catch (const CError&) {
  }
}

value value::MakeReference(value* target) {
  value ref;
  ref.type_ = kReference;
  ref.payload_.target = target;
  ref.isConst_ = target ? target->isConst_ : true;
  return ref;
}

// --- Holds ----------------------------------------------------------------------------------------

void value::AddHold() {
  if (CScriptObject* held = HeldObject(type_, payload_.object, memberRef_)) held->AddRef();
}

void value::DropHold() {
  CScriptObject* held = HeldObject(type_, payload_.object, memberRef_);
  // Empty first, so a failing release leaves no second chance to release again.
  type_ = kEmpty;
  if (held) held->Release();
}

void value::TakeContent(const value& src) {
  type_ = src.type_;
  switch (src.type_) {
    case kInt: payload_.i = src.payload_.i; break;
    case kDouble: payload_.d = src.payload_.d; break;
    case kString: text_ = src.text_; break;
    case kObject: payload_.object = src.payload_.object; break;
    case kMemberRef: memberRef_ = src.memberRef_; break;
    case kReference: payload_.target = src.payload_.target; break;
    default: break;
  }
  AddHold();
}

// --- Changing a value -----------------------------------------------------------------------------

void value::Reset() { DropHold(); }

void value::Clear(bool follow) {
  value* v = this;
  for (;;) {
    if (v->isConst_) throw CError(kMsgClearConst);
    if (v->type_ != kReference || !follow) break;
    v = v->payload_.target;
  }
  v->DropHold();
}

void value::Assign(const value& source) {
  if (isConst_) throw CError(kMsgValueIsConst, L"=");
  if (type_ == kMemberRef && memberRef_.object) {
    CScriptObject* object = memberRef_.object;
    switch (memberRef_.kind) {
      case CMemberRef::kBuiltInProperty:
        if (memberRef_.setter) {
          value result;
          (object->*memberRef_.setter)(result, source, false);
          DropHold();
          result.CopyTo(*this);
          return;
        }
        break;
      case CMemberRef::kComProperty: {
        value result;
        object->CallMember(result, nullptr, memberRef_.dispId, ValueList{source}, true);
        DropHold();
        result.CopyTo(*this);
        return;
      }
      case CMemberRef::kComEvent:
        object->ConnectEvent(memberRef_.eventIid, memberRef_.dispId, source);
        return;
      default: break;
    }
  }
  // Hold the source's content before emptying the target: the source may live in the target.
  const value content = source.Deref();
  if (type_ == kReference) {
    payload_.target->Clear(true);
  } else {
    DropHold();
  }
  Resolved().TakeContent(content);
}

void value::CopyTo(value& target) const {
  if (target.isConst_) throw CError(kMsgValueIsConst, L"=");
  if (&target == this) return;
  const value copy(*this);
  target.DropHold();
  target.TakeContent(copy);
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
  const CMemberRef copy(memberRef);  // memberRef may be this value's own
  Clear(true);
  value& v = Resolved();
  v.type_ = kMemberRef;
  v.memberRef_ = copy;
  v.AddHold();
}

void value::SetInt(std::int32_t i) {
  Clear(true);
  value& v = Resolved();
  v.type_ = kInt;
  v.payload_.i = i;
}

void value::SetDouble(double d) {
  Clear(true);
  value& v = Resolved();
  v.type_ = kDouble;
  v.payload_.d = d;
}

void value::SetString(const std::wstring& s) {
  std::wstring copy(s);  // s may be this value's own text
  Clear(true);
  value& v = Resolved();
  v.type_ = kString;
  v.text_ = std::move(copy);
}

void value::SetString(const wchar_t* s) { SetString(std::wstring(s ? s : L"")); }

// --- Reading --------------------------------------------------------------------------------------

const value& value::Resolved() const {
  const value* v = this;
  while (v->type_ == kReference && v->payload_.target) v = v->payload_.target;
  return *v;
}

value& value::Resolved() { return const_cast<value&>(std::as_const(*this).Resolved()); }

bool value::IsFalse() const {
  const value& v = Resolved();
  switch (v.type_) {
    case kInt: return v.payload_.i == 0;
    case kDouble: return v.payload_.d == 0.0;
    case kString: return v.text_.empty();
    case kObject: return v.payload_.object == nullptr;
    case kMemberRef: return v.memberRef_.object == nullptr;
    default: return true;
  }
}

std::int32_t value::ToInt() const {
  const value& v = Resolved();
  if (v.type_ == kInt) return v.payload_.i;
  return v.type_ == kDouble ? RoundToInt(v.payload_.d) : 0;
}

double value::ToDouble() const {
  const value& v = Resolved();
  if (v.type_ == kInt) return v.payload_.i;
  if (v.type_ == kDouble) return v.payload_.d;
  return 0.0;
}

CScriptObject* value::ToObject() const {
  const value& v = Resolved();
  return v.type_ == kObject ? v.payload_.object : nullptr;
}

CMemberRef value::GetMemberRef() const {
  const value& v = Resolved();
  return v.type_ == kMemberRef ? v.memberRef_ : CMemberRef();
}

std::wstring value::ToString() const {
  const value& v = Resolved();
  switch (v.type_) {
    case kInt: return FormatTextOf(L"%ld", v.payload_.i);
    case kDouble: return FormatTextOf(L"%.3g", v.payload_.d);
    case kString: return v.text_;
    case kObject: return v.payload_.object ? v.payload_.object->AsTypeName() : L"NULL";
    case kMemberRef: return v.memberRef_.GetText();
    default: return L"?";
  }
}

std::wstring value::GetTextPointer() const { return ToString(); }

value value::Deref() const {
  const value& v = Resolved();
  value copy;
  if (v.type_ != kReference) copy.TakeContent(v);
  return copy;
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
      if (plainCategory) InsertFormattedItem(kInspectImageValue, tree, parent, L"%s = %s", {name, v.text_});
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
      if (v.memberRef_.callable) v.memberRef_.callable->InspectDisplay(tree, parent, name, display, category);
      return parent;
    default: return parent;
  }
}
