// The script value: every variable, argument, result and intermediate of the interpreter.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/value_list.h"
#include "script/variable_tree.h"
#include "script/member_ref.h"

class CContext;
class CPropertyWriteBack;
class CScriptObject;
class CUserFunction;

// Holds nothing, an integer (also booleans 0 and 1), a double, a text, a counted script object, a
// member reference, or a reference to another value (an assignable place, followed on every read).
// Copies share objects and count them; a value never deletes an object (garbage collection does).
// Not synchronised: only the thread that runs script code uses values.
class value {
public:
  // Type codes. They are bits on purpose: `%=` empties its target when the target's and the right
  // operand's codes share none.
  enum Type : std::uint8_t {
    kEmpty = 0,
    kInt = 1,
    kDouble = 3,
    kString = 4,
    kObject = 8,
    kMemberRef = 16,
    kReference = 128,
  };

  // --- Construction (never const, except as the copy of a const value) ---
  value() = default;
  value(bool b) : type_(kInt) { payload_.SetInt(b ? 1 : 0); }
  value(std::int32_t i) : type_(kInt) { payload_.SetInt(i); }
  value(double d) : type_(kDouble) { payload_.d = d; }
  value(const std::wstring& s);
  value(const wchar_t* s);
  explicit value(CScriptObject* object);
  explicit value(const CMemberRef& memberRef);
  // Copies share the text or member reference box and take their own hold on an object.
  value(const value& other) : payload_(other.payload_), type_(other.type_), isConst_(other.isConst_) {
    if (HoldsSomething()) AddHold();
  }
  value(value&& other) noexcept : payload_(other.payload_), type_(other.type_), isConst_(other.isConst_) {
    other.type_ = kEmpty;  // the hold moves with the content
  }
  // Copies type, content and the const flag (a container's plain copy; scripts assign with Assign).
  value& operator=(const value& other);
  value& operator=(value&& other) noexcept {
    if (this == &other) return *this;
    // A container's plain replacement: the old hold goes, without a const check.
    if (HoldsSomething()) DropHoldQuietly();
    payload_ = other.payload_;
    type_ = other.type_;
    isConst_ = other.isConst_;
    other.type_ = kEmpty;
    return *this;
  }
  // Always inline: a temporary that holds nothing, the common case, costs a test, not a call.
  [[gnu::always_inline]] ~value() {
    if (HoldsSomething()) DropHoldQuietly();
  }

  // A reference to target (const when the target is, or when there is no target).
  static value MakeReference(value* target) {
    value ref;
    ref.type_ = kReference;
    ref.payload_.target = target;
    ref.isConst_ = target ? target->isConst_ : true;
    return ref;
  }

  // --- Changing a value ---
  // Releases what the value holds and empties it; no const check, references not followed. Inline
  // for a value that holds nothing: every body starts by emptying its result.
  void Reset() {
    if (HoldsSomething()) {
      DropHold();
    } else {
      type_ = kEmpty;
    }
  }
  // Empties the value as assigning it an empty one would: what it holds let go of without a
  // const check, the const flag dropped. Inline for a value that holds nothing.
  [[gnu::always_inline]] void ResetQuietly() noexcept {
    if (HoldsSomething()) DropHoldQuietly();
    payload_.word = 0;
    type_ = kEmpty;
    isConst_ = false;
  }
  // Empties the value, or with follow the end of its reference chain; E9002 on a const value.
  void Clear(bool follow);
  // The script's assignment "=": writes through references and member references. E103 on const.
  // A number into a place that holds nothing, directly or through one reference (a variable or an
  // element), is inline: every numeric assignment takes it.
  void Assign(const value& source) {
    const value& from = source.Resolved();
    if ((from.type_ == kInt || from.type_ == kDouble) && !isConst_) {
      value* place = type_ == kReference ? payload_.target : this;
      if (place && place->IsPlainPlace()) {
        place->SetPlainNumber(from);
        return;
      }
    }
    AssignHeld(source);
  }
  // Leaves this value as assigning it to a new, empty place would leave that place. A number or an
  // object stays as it is (assigning would take a second hold on the object and drop this one);
  // anything else goes through Assign.
  void SettleAsAssigned() {
    if ((type_ == kInt || type_ == kDouble || type_ == kObject) && !isConst_) return;
    Assign(std::exchange(*this, value()));
  }
  // Plain copy into target (a reference is copied as a reference); E103 when target is const.
  void CopyTo(value& target) const {
    if (CopiesPlainlyTo(target)) {
      target.type_ = type_;
      target.payload_ = payload_;
      return;
    }
    CopyHeldTo(target);
  }
  // Setters: clear with following (E9002 on const), then store into the resolved value.
  void SetObject(CScriptObject* object);
  void SetMemberRef(const CMemberRef& memberRef);
  // A place that a setter can overwrite at once: not const, no reference to follow, nothing held.
  bool IsPlainPlace() const { return !isConst_ && type_ != kReference && !HoldsSomething(); }
  // Whether CopyTo moves only the content: nothing held on either side and nothing to refuse.
  bool CopiesPlainlyTo(const value& target) const {
    return !HoldsSomething() && !target.HoldsSomething() && !target.isConst_;
  }
  // Assign of a number (an integer or a double, resolved) to a value that IsPlainPlace.
  void SetPlainNumber(const value& number) {
    type_ = number.type_;
    payload_ = number.payload_;
  }
  // SetInt on a value that IsPlainPlace: nothing to let go of or to follow.
  void SetPlainInt(std::int32_t i) {
    type_ = kInt;
    payload_.SetInt(i);
  }
  void SetInt(std::int32_t i) {
    if (IsPlainPlace()) {
      SetPlainInt(i);
      return;
    }
    SetIntThroughPlace(i);
  }
  void SetDouble(double d) {
    if (IsPlainPlace()) {
      type_ = kDouble;
      payload_.d = d;
      return;
    }
    SetDoubleThroughPlace(d);
  }
  void SetString(const std::wstring& s);
  void SetString(const wchar_t* s);  // null stores the empty text

  // --- Reading (all on the resolved value) ---
  Type GetType() const { return type_; }
  Type GetResolvedType() const { return Resolved().type_; }
  bool IsConst() const { return isConst_; }
  bool IsReference() const { return type_ == kReference; }
  // The value at the end of the reference chain (this value when it is no reference).
  const value& Resolved() const {
    const value* v = this;
    while (v->type_ == kReference && v->payload_.target) v = v->payload_.target;
    return *v;
  }
  value& Resolved() { return const_cast<value&>(static_cast<const value&>(*this).Resolved()); }

  // The readers answer the common types inline, the rest (references followed) out of line.
  // Whether the value counts as false.
  bool IsFalse() const { return type_ == kInt ? payload_.i == 0 : ResolvedIsFalse(); }
  // floor(x + 0.5) for doubles (halves go upward); out-of-range doubles saturate, NaN gives 0.
  std::int32_t ToInt() const { return type_ == kInt ? payload_.i : ResolvedToInt(); }
  double ToDouble() const {
    if (type_ == kDouble) return payload_.d;
    return type_ == kInt ? payload_.i : ResolvedToDouble();
  }
  CScriptObject* ToObject() const { return type_ == kObject ? payload_.object : ResolvedToObject(); }
  CMemberRef GetMemberRef() const { return PeekMemberRef(); }
  // The member reference of the resolved value without a copy (an empty one when it holds none);
  // valid only while that value keeps holding it.
  const CMemberRef& PeekMemberRef() const;
  // The script function that the value itself (no reference followed) names plainly, as a
  // function rather than as a method or a class, kept alive by the reference; null otherwise.
  // Worked out once, when the reference is made: every call by name asks.
  const CUserFunction* PeekPlainFunction() const;
  // "%ld" for integers, "%.3g" for doubles, the type text of an object ("NULL" for none), the
  // display text of a member reference, "?" for empty.
  std::wstring ToString() const;
  // Appends the text ToString gives, without a text of its own for a number or a text.
  void AppendString(std::wstring& out) const;
  // Appends the text of right (as ToString gives it) to the text this value holds when no other
  // value shares it (the text is changed in place); false, with nothing done, for a shared text or
  // anything else.
  bool AppendTextOf(const value& right);
  // The text of the value for callers that need plain characters (file and control names); by
  // value, so that the text of a non-text value cannot vanish under the caller.
  std::wstring GetTextPointer() const;
  // A new, non-const, non-reference value with a copy of the resolved content. Inline for a
  // plain number, which every return hands on.
  value Deref() const {
    value copy;
    if (type_ == kInt || type_ == kDouble) {
      copy.type_ = type_;
      copy.payload_ = payload_;
      return copy;
    }
    DerefInto(copy);
    return copy;
  }
  // Makes the value its own Deref; a number that is not const is one already, and stays as it is.
  [[gnu::always_inline]] void DerefInPlace() {
    if ((type_ == kInt || type_ == kDouble) && !isConst_) return;
    DerefInPlaceHeld();
  }

  // --- Operators: both operands already evaluated; results are new, non-const values ---
  // Comparisons ("==", "!=", "<", ">", "<=", ">=").
  static value& Equal(const value& left, const value& right, value& result);
  static value& NotEqual(const value& left, const value& right, value& result);
  static value& Less(const value& left, const value& right, value& result);
  static value& Greater(const value& left, const value& right, value& result);
  static value& LessEqual(const value& left, const value& right, value& result);
  static value& GreaterEqual(const value& left, const value& right, value& result);
  // Arithmetic ("+", "-", "*", "/", "%"), element by element on arrays.
  static value& Add(const value& left, const value& right, value& result);
  static value& Subtract(const value& left, const value& right, value& result);
  static value& Multiply(const value& left, const value& right, value& result);
  static value& Divide(const value& left, const value& right, value& result);
  static value& Modulo(const value& left, const value& right, value& result);
  // Bits and logic ("&", "|", "^", "<<", ">>", "&&", "||").
  static value& BitAnd(const value& left, const value& right, value& result);
  static value& BitOr(const value& left, const value& right, value& result);
  static value& BitXor(const value& left, const value& right, value& result);
  static value& ShiftLeft(const value& left, const value& right, value& result);
  static value& ShiftRight(const value& left, const value& right, value& result);
  static value& LogicalAnd(const value& left, const value& right, value& result);
  static value& LogicalOr(const value& left, const value& right, value& result);
  // Unary "-", "!", "~".
  static value& Negate(const value& operand, value& result);
  static value& Not(const value& operand, value& result);
  static value& BitNot(const value& operand, value& result);
  // Compound assignments on a place (a reference, an element, a property member reference).
  static value& MultiplyAssign(value& target, const value& right);
  static value& DivideAssign(value& target, const value& right);
  static value& ModuloAssign(value& target, const value& right);
  static value& AddAssign(value& target, const value& right);
  static value& SubtractAssign(value& target, const value& right);
  // "++" (n = 1) and "--" (n = -1); reported as "+=".
  static value& AddInt(value& target, std::int32_t n);

  // Calls the member reference that callee holds (E130 when it holds none).
  static value& Call(CContext* callingScope, value& result, const value& callee, const ValueList& args);
  // The member of the value's object by name (modes as CScriptObject::FindMember); false when the
  // object has no such run-time member. E134 when the value holds no object.
  static bool GetMember(const value& object, const std::wstring& name, value& out, int mode);
  // Indexes the object that indexed holds, or the container read through a property member
  // reference (then recorded in writeBack, if given, so the property's setter can receive the
  // changed container). Mode 1 gives a reference to the element. E132 without an object.
  static value& Index(const value& index, CPropertyWriteBack* writeBack, const value& indexed, value& result,
                      int mode);

  // Adds the value to the inspect pane under parent; returns the item under which members go.
  InspectItem Inspect(std::vector<CScriptObject*>& expanding, IInspectTree& tree, InspectItem parent,
                      const std::wstring& name, int category, bool display) const;

private:
  // Immutable boxes shared between copies, with a count of the values that share them. The
  // count is atomic because a value may be copied by a thread that inspects a paused script.
  struct TextBox;
  struct MemberRefBox;
  // The types that own something: a text box, a hold on an object, a member reference box.
  static constexpr std::uint8_t kHoldingTypes = kString | kObject | kMemberRef;

  bool HoldsSomething() const { return (type_ & kHoldingTypes) != 0; }
  // The general paths of the readers: the resolved value's answer.
  bool ResolvedIsFalse() const;
  std::int32_t ResolvedToInt() const;
  double ResolvedToDouble() const;
  CScriptObject* ResolvedToObject() const;
  const CMemberRef& ResolvedMemberRef() const;
  // What PeekMemberRef gives for a value that holds no member reference.
  static const CMemberRef kNoMemberRef;
  // The general paths of Assign, CopyTo, SetInt and SetDouble: holds, const checks and references.
  void AssignHeld(const value& source);
  void CopyHeldTo(value& target) const;
  // Deref's general path: copy is empty.
  void DerefInto(value& copy) const;
  // DerefInPlace of anything but a number that is not const.
  [[gnu::noinline]] void DerefInPlaceHeld();
  void SetIntThroughPlace(std::int32_t i);
  void SetDoubleThroughPlace(double d);
  // Takes a counted hold on the text box, the object, or the member reference box and its object.
  void AddHold();
  // Gives up that hold (CScriptObject::Release; E9004 when the count is already 0) and empties.
  void DropHold();
  // DropHold for destructors and moves, which must not throw (an unbalanced count is already
  // reported where it arose).
  void DropHoldQuietly() noexcept;
  // Copies type and content of src (already resolved by the caller when needed), counting holds.
  void TakeContent(const value& src) {
    type_ = src.type_;
    payload_ = src.payload_;
    if (HoldsSomething()) AddHold();
  }
  // The same with src's own hold, which moves here: src is left empty, and no count changes.
  void MoveContent(value& src) {
    type_ = src.type_;
    payload_ = src.payload_;
    src.type_ = kEmpty;
  }
  const std::wstring& Text() const;
  // Assign on a member reference place; false when the place takes a plain assignment.
  bool AssignThroughMember(const value& source);

  // 8 bytes of content and two bytes of type and flag: 16 bytes in all, cheap to copy and move.
  union Payload {
    // An integer is stored as the whole word, zero above it, never as its four bytes alone: the
    // payload is copied as a word, and a copy that reads a word soon after a narrower store to
    // it waits for that store to reach the cache (a whole store is forwarded to it at once).
    void SetInt(std::int32_t number) { word = static_cast<std::uint32_t>(number); }

    std::uint64_t word;
    std::int32_t i;  // the word's low half (little-endian)
    double d;
    CScriptObject* object;
    value* target;
    TextBox* text;
    MemberRefBox* memberRef;
  } payload_{};
  static_assert(std::endian::native == std::endian::little, "an integer is the low half of the payload's word");
  Type type_ = kEmpty;
  bool isConst_ = false;
};

// A member reference shared between the values that copy it, with a count of them.
struct value::MemberRefBox {
  explicit MemberRefBox(const CMemberRef& r);
  std::atomic<std::int32_t> count{1};
  const CMemberRef ref;
  const CUserFunction* const plainFunction;  // PeekPlainFunction's answer
};

// Inline for a value that holds the member reference itself: every call by name reads it.
inline const CMemberRef& value::PeekMemberRef() const {
  if (type_ == kMemberRef) return payload_.memberRef->ref;
  return type_ == kReference ? ResolvedMemberRef() : kNoMemberRef;
}

inline const CUserFunction* value::PeekPlainFunction() const {
  return type_ == kMemberRef ? payload_.memberRef->plainFunction : nullptr;
}
