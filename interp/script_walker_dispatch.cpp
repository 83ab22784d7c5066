// The operations that evaluate prepared expression nodes (see script_walker_prepare.cpp):
// literals, names, unary and binary operators, assignments, "++" and "--", "?:", arrays,
// indexing, members by name, built-in methods and properties, and `print` (calls are
// script_walker_call.cpp's).
// Each does exactly what its alternative of evaluateFullExpression (script_walker.g) does, in the
// same order: the node's position is made current first, operands are evaluated left to right
// with the modes the alternative gives them, and the same operation of value or walker member
// finishes it. What this saves is the generated rule's counted node handles and temporaries and
// every decision the preparation took once; the grammar stays the reference of what each kind
// does.
#include "interp/script_walker.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "interp/script_walker_support.h"
#include "script/array.h"
#include "script/int_operations.h"
#include "script/messages.h"

namespace {

using Node = LineNodeCache;

// Both operands plain integers (neither a reference): the operators' integer paths give exactly
// what value's operations give for them.
bool BothPlainInt(const value& a, const value& b) {
  return a.GetType() == value::kInt && b.GetType() == value::kInt;
}

// The operators' integer paths: exactly what value's operations give for two integers. Functions
// of this unit, so that whether a path is given is a constant in every build (the address of an
// inline function of another header is not one to every compiler's mode).
std::int32_t Sum(std::int32_t a, std::int32_t b) { return int_operations::Sum(a, b); }
std::int32_t Difference(std::int32_t a, std::int32_t b) { return int_operations::Difference(a, b); }
std::int32_t Product(std::int32_t a, std::int32_t b) { return int_operations::Product(a, b); }
std::int32_t Quotient(std::int32_t a, std::int32_t b) { return int_operations::Quotient(a, b, L"/"); }
std::int32_t Remainder(std::int32_t a, std::int32_t b) { return int_operations::Remainder(a, b, L"%"); }
std::int32_t IsLess(std::int32_t a, std::int32_t b) { return a < b; }
std::int32_t IsGreater(std::int32_t a, std::int32_t b) { return a > b; }
std::int32_t IsLessEqual(std::int32_t a, std::int32_t b) { return a <= b; }
std::int32_t IsGreaterEqual(std::int32_t a, std::int32_t b) { return a >= b; }
std::int32_t IsEqual(std::int32_t a, std::int32_t b) { return a == b; }
std::int32_t IsNotEqual(std::int32_t a, std::int32_t b) { return a != b; }

// The operator on two operands: its integer path, when it has one, for two plain integers.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
[[gnu::always_inline]] inline void Apply(const value& a, const value& b, value& r) {
  if constexpr (IntOperation != nullptr) {
    if (BothPlainInt(a, b)) {
      r = value(IntOperation(a.ToInt(), b.ToInt()));
      return;
    }
  }
  Operation(a, b, r);
}

// Apply as a function of its own, for an operator whose operands are already values.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
void Combine(const value& a, const value& b, value& r) {
  Apply<Operation, IntOperation>(a, b, r);
}

// The integer path of a binary operator node on operands read where they lie, when both are plain
// integers: of the positions the walk would make current only the right operand's shows, and it
// is current when the operation raises its error. False, changing nothing, otherwise.
template <std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
[[gnu::always_inline]] inline bool IntResult(const value& a, const value& b, LineNodeCache& node,
                                             std::int32_t& result) {
  if (!BothPlainInt(a, b)) return false;
  // Read before the position is stored, which the compiler cannot see past.
  const std::int32_t x = a.ToInt();
  const std::int32_t y = b.ToInt();
  node.second->MakeCurrent();
  result = IntOperation(x, y);
  return true;
}

// IntResult into r, when r is a plain place.
template <std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
[[gnu::always_inline]] inline bool ApplyToPlainInts(const value& a, const value& b, LineNodeCache& node, value& r) {
  std::int32_t result = 0;
  if (!r.IsPlainPlace() || !IntResult<IntOperation>(a, b, node, result)) return false;
  r.SetPlainInt(result);
  return true;
}

// IntResult as the condition it gives.
template <std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
[[gnu::always_inline]] inline bool TestPlainInts(const value& a, const value& b, LineNodeCache& node, bool& holds) {
  std::int32_t result = 0;
  if (!IntResult<IntOperation>(a, b, node, result)) return false;
  holds = result != 0;
  return true;
}

// The array a container holds, or refers to (no other kind of object indexes its own way).
CArray* PlainArray(const value& container) { return CArray::HeldBy(container); }

// The room of this thread's printed text as print's arguments make it (CPrintRoom).
thread_local std::wstring t_printText;

}  // namespace

bool CScriptWalker::EvaluateDirect(const LineAST* line, int mode, value& r) {
  Node& node = Prepared(line);
  if (node.evaluate == &EvaluateByRule) return false;
  node.evaluate(*this, node, mode, r);
  return true;
}

void CScriptWalker::EvaluateOperand(const LineAST* line, int mode, value& r) {
  if (!line) {
    r = evaluateFullExpression(antlr::RefAST(line), mode);
    return;
  }
  Node& node = Prepared(line);
  node.evaluate(*this, node, mode, r);
}

void CScriptWalker::EvaluateByRule(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  r = walker.evaluateFullExpression(antlr::RefAST(node.node), mode);
}

void CScriptWalker::EvaluateLiteral(CScriptWalker&, LineNodeCache& node, int, value& r) {
  node.MakeCurrent();
  if (node.literal.GetType() == value::kEmpty) {
    const antlr::RefAST handle(node.node);
    switch (node.node->NodeType()) {
      case NUM_INT: node.literal = DecimalLiteral(handle); break;
      case NUM_HEX: node.literal = HexLiteral(handle); break;
      case NUM_FLOAT: node.literal = FloatLiteral(handle); break;
      case LITERAL_newline: node.literal = value(L"\n"); break;
      default: node.literal = TextLiteral(handle); break;
    }
  }
  r = node.literal;
}

void CScriptWalker::EvaluateTruth(CScriptWalker&, LineNodeCache& node, int, value& r) {
  node.MakeCurrent();
  r.SetInt(node.node->NodeType() == LITERAL_true ? 1 : 0);
}

void CScriptWalker::EvaluateName(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  node.MakeCurrent();
  // A place found where it was last time gives its value, or a reference to it, as LookupCached
  // would. A plain copy calls nothing and a held one ends in the copy's call, so the common case
  // saves no registers (see EvaluateIntsInPlace).
  if (value* place = walker.m_scope->CachedPlace<true>(node.PreparedFacts().lookup)) {
    CContext::CopyPlace(place, r, mode);
    return;
  }
  LookUp(walker, node, mode, r);
}

void CScriptWalker::LookUp(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  // There is no implicit declaration: assigning to an unknown name fails as reading it does.
  if (!walker.m_scope->LookupCached(node.Facts().text, r, mode, node.Facts().lookup)) throw CError(kMsgUnknownVariable, node.Facts().text);
}

void CScriptWalker::EvaluateUnary(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  node.MakeCurrent();
  value a;
  node.first->EvaluateInto(walker, 0, a);
  switch (node.node->NodeType()) {
    case UNARY_MIN: value::Negate(a, r); break;
    case UNARY_PLUS: r = a.Deref(); break;
    case BNOT: value::BitNot(a, r); break;
    default: value::Not(a, r); break;
  }
}

// Always inline: it runs for most operands, and a call would cost as much as the read.
// The place of a name found where it was last time (a parameter's in its call frame while that
// call's scope is unmade), or a literal's value once it is known; null for anything else. Nothing
// is evaluated and no position is made current.
template <bool kCallFree>
[[gnu::always_inline]] inline const value* CScriptWalker::InPlace(LineNodeCache& node) {
  if (node.operand == Node::kName) return m_scope->CachedPlace<kCallFree>(node.PreparedFacts().lookup);
  if (node.operand == Node::kParameter) {
    if (const value* slot = FrameSlot(node)) return slot;
    return m_scope->CachedPlace<kCallFree>(node.PreparedFacts().lookup);
  }
  if (node.operand == Node::kLiteral && node.literal.GetType() != value::kEmpty) return &node.literal;
  if (node.operand == Node::kField) return FieldInPlace<kCallFree>(node);
  if constexpr (!kCallFree) {
    if (node.operand == Node::kIndex) return ElementInPlace(node);
  }
  return nullptr;
}

// The number an index operand read in place names, when it is one; false otherwise (the full
// walk converts whatever it is, or reports it).
[[gnu::always_inline]] inline bool PlainIndex(const value* index, std::int32_t& at) {
  if (!index) return false;
  const value& number = index->Resolved();
  if (number.GetType() != value::kInt && number.GetType() != value::kDouble) return false;
  at = number.ToInt();
  return true;
}

[[gnu::always_inline]] inline CArray* CScriptWalker::InPlaceArray(LineNodeCache& node, std::int32_t& at) {
  // Container and index read in place change nothing, so neither can move the other. The
  // container read so is the array that its place (mode 1) refers to as well.
  const value* container = InPlace(*node.first);
  if (!container || !PlainIndex(InPlace(*node.second), at)) return nullptr;
  return PlainArray(*container);
}

const value* CScriptWalker::ElementInPlace(LineNodeCache& node) {
  // The element where it lies, or for an array of numbers in the node's scratch value.
  std::int32_t at = 0;
  const CArray* array = InPlaceArray(node, at);
  return array ? array->ElementInPlace(at, node.literal) : nullptr;
}

value* CScriptWalker::ElementPlace(LineNodeCache& node) {
  std::int32_t at = 0;
  CArray* array = InPlaceArray(node, at);
  return array ? array->ValuePlace(at) : nullptr;
}

CArray* CScriptWalker::IndexedArray(LineNodeCache& node, std::int32_t& at) { return InPlaceArray(node, at); }

// Always inline: it runs for most operands, and a call would cost as much as the read. An operand
// that is computed (a call, an operator) is evaluated without asking for its place first.
[[gnu::always_inline]] inline const value& CScriptWalker::Borrow(LineNodeCache& node, value& temp) {
  if (node.operand == Node::kComputed) {
    node.evaluate(*this, node, 0, temp);
    return temp;
  }
  if (const value* place = InPlace(node)) {
    MakeReadCurrent(node);
    return *place;
  }
  node.evaluate(*this, node, 0, temp);
  return temp;
}

// A target as a place: a name found where it was last time gives the reference its lookup
// would give, without the lookup's call; anything else is evaluated in place mode.
[[gnu::always_inline]] inline void CScriptWalker::PlaceOf(LineNodeCache& node, value& place) {
  if (node.operand == Node::kName) {
    node.MakeCurrent();
    if (value* found = m_scope->CachedPlace(node.PreparedFacts().lookup)) {
      place = value::MakeReference(found);
      return;
    }
  } else if (node.operand == Node::kField) {
    node.MakeCurrent();
    if (value* found = FieldInPlace<false>(node)) {
      place = value::MakeReference(found);
      return;
    }
  } else if (node.operand == Node::kIndex) {
    // An element of an array that keeps values: the reference its index in place mode gives.
    if (value* element = ElementPlace(node)) {
      MakeReadCurrent(node);
      place = value::MakeReference(element);
      return;
    }
  }
  node.evaluate(*this, node, 1, place);
}

[[gnu::always_inline]] inline const value& CScriptWalker::BorrowBefore(LineNodeCache& node, const LineNodeCache& next, value& temp) {
  // A field whose cached lookup does not hold makes its frame's scope, moving the locals a
  // borrowed operand could lie in; so may an element whose container or index is one.
  if (next.operand != Node::kComputed && next.operand != Node::kField && next.operand != Node::kIndex)
    return Borrow(node, temp);
  node.evaluate(*this, node, 0, temp);
  return temp;
}

// Both operands always (no short circuit for && and ||); two plain integers take the operator's
// integer path, where it has one, inline.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
void CScriptWalker::EvaluateArithmetic(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // Two operands that are both read where they lie: the reads change nothing and cannot fail, so
  // of the positions the walk would make current only the last one, the right operand's, shows.
  if (const value* a = walker.InPlace(*node.first)) {
    if (const value* b = walker.InPlace(*node.second)) {
      MakeReadCurrent(*node.second);
      Apply<Operation, IntOperation>(*a, *b, r);
      return;
    }
  }
  EvaluateOperands<Operation, IntOperation>(walker, node, 0, r);
}

// EvaluateArithmetic for operands that are names or literals, when the operator has an integer
// path: two integers read where they lie into a plain result are worked out without calling
// anything. A function that calls saves and restores registers on every path, which would cost
// this, the most common case of all, a quarter of its time. Anything else goes on as
// EvaluateArithmetic.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
void CScriptWalker::EvaluateIntsInPlace(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  const value* a = walker.InPlace<true>(*node.first);
  const value* b = a ? walker.InPlace<true>(*node.second) : nullptr;
  if (b && ApplyToPlainInts<IntOperation>(*a, *b, node, r)) return;
  EvaluateArithmetic<Operation, IntOperation>(walker, node, mode, r);
}

template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
bool CScriptWalker::TestIntsInPlace(CScriptWalker& walker, LineNodeCache& node, value& scratch) {
  const value* a = walker.InPlace<true>(*node.first);
  const value* b = a ? walker.InPlace<true>(*node.second) : nullptr;
  if (bool holds = false; b && TestPlainInts<IntOperation>(*a, *b, node, holds)) return holds;
  EvaluateArithmetic<Operation, IntOperation>(walker, node, 0, scratch);
  return !scratch.IsFalse();
}

template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
bool CScriptWalker::TestParameterAndInt(CScriptWalker& walker, LineNodeCache& node, value& scratch) {
  const Node& parameter = *node.first;
  if (const CallFrame* frame = walker.m_callFrames.UnmadeRunning(parameter.PreparedFacts().frameBody)) {
    bool holds = false;
    if (TestPlainInts<IntOperation>(frame->slots[parameter.PreparedFacts().slot], node.second->literal, node, holds)) return holds;
  }
  // What evaluating the operands in place and testing the value gives, as a jump: the path above
  // then keeps nothing across a call.
  return TestIntsInPlace<Operation, IntOperation>(walker, node, scratch);
}

// Operands in place among which an element is: read in place as EvaluateArithmetic reads them,
// two plain integers tested without making the value.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
bool CScriptWalker::TestElementsInPlace(CScriptWalker& walker, LineNodeCache& node, value& scratch) {
  if (const value* a = walker.InPlace(*node.first)) {
    if (const value* b = walker.InPlace(*node.second); b && BothPlainInt(*a, *b)) {
      const std::int32_t x = a->ToInt();
      const std::int32_t y = b->ToInt();
      MakeReadCurrent(*node.second);
      return IntOperation(x, y) != 0;
    }
  }
  EvaluateArithmetic<Operation, IntOperation>(walker, node, 0, scratch);
  return !scratch.IsFalse();
}

// A frame's parameter against an integer literal: the same path, with the operands' kinds known.
// The literal's value is cached at its first evaluation, which the general path does.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
void CScriptWalker::EvaluateParameterAndInt(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  const Node& parameter = *node.first;
  if (const CallFrame* frame = walker.m_callFrames.UnmadeRunning(parameter.PreparedFacts().frameBody)) {
    if (ApplyToPlainInts<IntOperation>(frame->slots[parameter.PreparedFacts().slot], node.second->literal, node, r)) return;
  }
  EvaluateIntsInPlace<Operation, IntOperation>(walker, node, mode, r);
}

// Kept out of the fast path above, so that its temporaries cost that path nothing.
template <value& (*Operation)(const value&, const value&, value&),
          std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
[[gnu::noinline]] void CScriptWalker::EvaluateOperands(CScriptWalker& walker, LineNodeCache& node, int,
                                                        value& r) {
  node.MakeCurrent();
  value leftTemp;
  value rightTemp;
  const value& a = walker.BorrowBefore(*node.first, *node.second, leftTemp);
  Apply<Operation, IntOperation>(a, walker.Borrow(*node.second, rightTemp), r);
}

void CScriptWalker::EvaluateAssignment(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // The right-hand side completely, then the target as a place.
  node.MakeCurrent();
  const std::size_t pendingAtEntry = walker.GetPendingWriteBackCount();
  value a;
  value b;
  node.first->EvaluateInto(walker, 0, a);
  // A statement's element of an array kept as numbers is written where it lies: the statement's
  // value, which nothing reads before the statement has run, need not be a reference to it.
  if (node.isStatement && node.second->evaluate == &EvaluateIndex) {
    walker.AssignElementStatement(node, a, pendingAtEntry, r);
    return;
  }
  walker.PlaceOf(*node.second, b);
  CScriptWalker::ApplyAssignment(node.node->NodeType(), b, a);
  walker.FinishAssignment(b, pendingAtEntry, r);
}

// A plain `=` whose target is a name or a field: as EvaluateAssignment does it, with the common
// case, a number into a place that holds none of the things Assign lets go of, written straight
// into it.
template <typename FindPlace>
void CScriptWalker::AssignPlainNumber(CScriptWalker& walker, LineNodeCache& node, value& r, FindPlace findPlace) {
  node.MakeCurrent();
  const std::size_t pendingAtEntry = walker.GetPendingWriteBackCount();
  value a;
  node.first->EvaluateInto(walker, 0, a);
  Node& target = *node.second;
  target.MakeCurrent();
  value* place = findPlace(target);
  const value& from = a.Resolved();
  if (place && (from.GetType() == value::kInt || from.GetType() == value::kDouble) && place->IsPlainPlace() &&
      r.IsPlainPlace() && walker.GetPendingWriteBackCount() == pendingAtEntry) {
    place->SetPlainNumber(from);
    r = value::MakeReference(place);
    return;
  }
  value b;
  walker.PlaceOf(target, b);
  b.Assign(a);
  walker.FinishAssignment(b, pendingAtEntry, r);
}

// The name's place through the scope's cached lookup.
void CScriptWalker::EvaluateAssignToName(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  AssignPlainNumber(walker, node, r,
                    [&walker](Node& target) { return walker.m_scope->CachedPlace(target.PreparedFacts().lookup); });
}

// A field in a method's frame (kField): its place found as PlaceOf finds it.
void CScriptWalker::EvaluateAssignToField(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  AssignPlainNumber(walker, node, r, [&walker](Node& target) { return walker.FieldInPlace<false>(target); });
}

void CScriptWalker::EvaluateStep(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  const std::int32_t step = node.node->NodeType() == POST_INC ? 1 : -1;
  // A variable holding a plain integer, found where it was last time: the value before, then the
  // wrapped step in place, as PostIncrement gives them; of the positions only the variable's
  // shows, and no write-back can be pending.
  // Without calling anything (see EvaluateIntsInPlace) when the result is a plain place too.
  Node& target = *node.first;
  if (target.operand == Node::kName) {
    value* place = walker.m_scope->CachedPlace<true>(target.PreparedFacts().lookup);
    if (place && place->GetType() == value::kInt && !place->IsConst() && r.IsPlainPlace()) {
      target.MakeCurrent();
      const std::int32_t before = place->ToInt();
      r.SetPlainInt(before);
      place->SetPlainInt(int_operations::Sum(before, step));
      return;
    }
  }
  StepAtLength(walker, node, step, r);
}

void CScriptWalker::StepAtLength(CScriptWalker& walker, LineNodeCache& node, std::int32_t step, value& r) {
  node.MakeCurrent();
  const std::size_t pendingAtEntry = walker.GetPendingWriteBackCount();
  // An element of an array kept as numbers steps where it lies (the value is the one before, a
  // copy in any case).
  if (node.first->operand == Node::kIndex && walker.StepNumberElement(*node.first, step, r)) return;
  value a;
  walker.PlaceOf(*node.first, a);
  walker.PostIncrement(a, step, pendingAtEntry, r);
}

void CScriptWalker::EvaluateIndex(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  // Indexing runs no script code (only arrays index, and a property's getter is built in), so a
  // container read as a value is read where it lies when the index cannot change it.
  node.MakeCurrent();
  r.SetInt(0);
  value containerTemp;
  value indexTemp;
  if (mode != 0) node.first->EvaluateInto(walker, mode, containerTemp);
  const value& container = mode == 0 ? walker.BorrowBefore(*node.first, *node.second, containerTemp) : containerTemp;
  const value& index = walker.Borrow(*node.second, indexTemp);
  // An array's element straight from the array, as its Index gives it: a container that holds an
  // array, or refers to one, is no property's, so IndexElement would have nothing else to do.
  if (CArray* array = PlainArray(container)) {
    array->ElementAt(r, index.ToInt(), mode);
    return;
  }
  walker.IndexElement(container, index, mode, r);
}

void CScriptWalker::EvaluateBuiltInMethod(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // The object first; the keyword node goes to the member unwalked, so that no argument is
  // evaluated before the object is checked.
  node.MakeCurrent();
  // Read in place when it can be: the member takes its own hold on the object before any argument
  // is evaluated, and reads the value no more after that.
  value temp;
  walker.CallPreparedBuiltInMethod(node, walker.Borrow(*node.first, temp), r);
}

void CScriptWalker::EvaluateBuiltInProperty(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  node.MakeCurrent();
  // The object is a value of its own, as in the rule: a getter may run script code (a State's
  // expression) that drops every other hold on it.
  value a;
  node.first->EvaluateInto(walker, 0, a);
  walker.AccessPreparedBuiltInProperty(*node.second, a, mode, r);
}

void CScriptWalker::EvaluateNamedMember(CScriptWalker& walker, LineNodeCache& node, int mode, value& r) {
  node.MakeCurrent();
  r.SetInt(0);
  value a;
  node.first->EvaluateInto(walker, 0, a);
  FindMemberOf(a, node, mode, r);
}

void CScriptWalker::EvaluateChoice(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // Only the branch that the condition selects is evaluated.
  node.MakeCurrent();
  value a;
  node.first->EvaluateInto(walker, 0, a);
  (a.IsFalse() ? node.third : node.second)->EvaluateInto(walker, 0, r);
}

void CScriptWalker::EvaluateNewArray(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  node.MakeCurrent();
  // Evaluated straight into the new array's own list, in the room of a destroyed array's when
  // there is one. Nothing else knows the array until it is registered: an error in an element
  // ends it here.
  struct Making {
    CArray* array;
    ~Making() {
      if (array) array->Destroy();
    }
  } making{CArray::Make()};
  // An empty list (`array()`, `{}`) leaves the new array in its form for numbers, for appending.
  if (!node.list.empty()) {
    ValueList& elements = making.array->Elements();
    elements.reserve(node.list.size());
    for (Node* element : node.list) element->EvaluateInto(walker, 0, elements.emplace_back());
  }
  r = walker.AdoptArray(std::exchange(making.array, nullptr));
}

void CScriptWalker::EvaluatePrint(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // Each argument's text as soon as it is evaluated; the result is the integer 0.
  node.MakeCurrent();
  r.SetInt(0);
  // In the room a print on this thread had before; a print inside an argument (a function that
  // prints) finds none and makes its own.
  CPrintRoom text(t_printText);
  for (Node* argument : node.list) {
    value a;
    argument->EvaluateInto(walker, 0, a);
    a.AppendString(text.Text());
  }
  Print(text.Text());
}

void CScriptWalker::EvaluateChain(CScriptWalker& walker, LineNodeCache& node, int, value& r) {
  // Down the edge: each operator whose left operand is another one makes its position current on
  // entry, as EvaluateOperands does.
  std::vector<Node*> edge;
  edge.reserve(node.chainDepth);
  Node* deepest = &node;
  for (; deepest->chainDepth > 0; deepest = deepest->first) {
    deepest->MakeCurrent();
    edge.push_back(deepest);
  }
  value left;
  deepest->evaluate(walker, *deepest, 0, left);
  // Up the edge: each right operand after everything left of it, then the operator; every result
  // but the top one's is a fresh value, as each level's left operand was.
  for (std::size_t level = edge.size(); level-- > 0;) {
    Node& link = *edge[level];
    value rightTemp;
    const value& b = walker.Borrow(*link.second, rightTemp);
    const LineNodeCache::Combine combine = BinaryOperation(link.node->NodeType(), Operands::kComputed).combine;
    if (level == 0) {
      combine(left, b, r);
      return;
    }
    value result;
    combine(left, b, result);
    left = std::move(result);
  }
}

bool CScriptWalker::IsBinaryOperation(const LineNodeCache& node) {
  const int type = node.node->NodeType();
  return node.evaluate == &EvaluateChain || node.evaluate == BinaryOperation(type, Operands::kInPlace).evaluate ||
         node.evaluate == BinaryOperation(type, Operands::kParameterAndInt).evaluate ||
         node.evaluate == BinaryOperation(type, Operands::kElements).evaluate ||
         node.evaluate == BinaryOperation(type, Operands::kComputed).evaluate;
}

// The binary operators, each with its operation of value and, for a comparison, its test as a
// condition. Operands in place: both are names or literals; a parameter and an integer: the left
// one a frame's parameter, the right one an integer literal; elements: both read in place, one of
// them an element; computed: one of them is none of these, and is never read in place (an operator
// without an integer path takes them all as any).
LineNodeCache::Operation CScriptWalker::BinaryOperation(int type, Operands operands) {
  using W = CScriptWalker;
  // The operation of an operator with an integer path, and how it combines two values.
#define ORX_WITH_INT_PATH(Operation, IntOperation)                                                     \
  (operands == Operands::kParameterAndInt ? &W::EvaluateParameterAndInt<&value::Operation, &IntOperation> \
   : operands == Operands::kInPlace       ? &W::EvaluateIntsInPlace<&value::Operation, &IntOperation>  \
   : operands == Operands::kElements      ? &W::EvaluateArithmetic<&value::Operation, &IntOperation>   \
                                          : &W::EvaluateOperands<&value::Operation, &IntOperation>),     \
      &LineNodeCache::TestValue, &Combine<&value::Operation, &IntOperation>
  // The same for a comparison, with the test that skips the value where the operation would.
#define ORX_COMPARISON(Operation, IntOperation)                                                               \
  {(operands == Operands::kParameterAndInt ? &W::EvaluateParameterAndInt<&value::Operation, &IntOperation>    \
    : operands == Operands::kInPlace       ? &W::EvaluateIntsInPlace<&value::Operation, &IntOperation>     \
    : operands == Operands::kElements      ? &W::EvaluateArithmetic<&value::Operation, &IntOperation>      \
                                           : &W::EvaluateOperands<&value::Operation, &IntOperation>),        \
   operands == Operands::kParameterAndInt ? &W::TestParameterAndInt<&value::Operation, &IntOperation>         \
   : operands == Operands::kInPlace       ? &W::TestIntsInPlace<&value::Operation, &IntOperation>             \
   : operands == Operands::kElements      ? &W::TestElementsInPlace<&value::Operation, &IntOperation>         \
                                          : &LineNodeCache::TestValue,                                        \
   &Combine<&value::Operation, &IntOperation>}
  // An operator without an integer path.
#define ORX_WITHOUT_INT_PATH(Operation) \
  {&W::EvaluateArithmetic<&value::Operation>, &LineNodeCache::TestValue, &Combine<&value::Operation, nullptr>}
  switch (type) {
    case W::STAR: return {ORX_WITH_INT_PATH(Multiply, Product)};
    case W::DIV: return {ORX_WITH_INT_PATH(Divide, Quotient)};
    case W::MOD: return {ORX_WITH_INT_PATH(Modulo, Remainder)};
    case W::PLUS: return {ORX_WITH_INT_PATH(Add, Sum)};
    case W::MINUS: return {ORX_WITH_INT_PATH(Subtract, Difference)};
    case W::SL: return ORX_WITHOUT_INT_PATH(ShiftLeft);
    case W::SR: return ORX_WITHOUT_INT_PATH(ShiftRight);
    case W::LT: return ORX_COMPARISON(Less, IsLess);
    case W::GT: return ORX_COMPARISON(Greater, IsGreater);
    case W::LE: return ORX_COMPARISON(LessEqual, IsLessEqual);
    case W::GE: return ORX_COMPARISON(GreaterEqual, IsGreaterEqual);
    case W::EQUAL: return ORX_COMPARISON(Equal, IsEqual);
    case W::NOT_EQUAL: return ORX_COMPARISON(NotEqual, IsNotEqual);
    case W::BAND: return ORX_WITHOUT_INT_PATH(BitAnd);
    case W::BXOR: return ORX_WITHOUT_INT_PATH(BitXor);
    case W::BOR: return ORX_WITHOUT_INT_PATH(BitOr);
    case W::LAND: return ORX_WITHOUT_INT_PATH(LogicalAnd);
    default: return ORX_WITHOUT_INT_PATH(LogicalOr);
  }
#undef ORX_WITHOUT_INT_PATH
#undef ORX_COMPARISON
#undef ORX_WITH_INT_PATH
}
