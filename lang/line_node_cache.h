// What the interpreter keeps of a syntax-tree node after its first visit: the node prepared for
// running (the operation its kind and shape select, its children prepared likewise, its source
// position) and what running it converts or finds once: its text as wide characters, a literal's
// value, where a name was last found. Valid for as long as the node lives, because a parsed tree
// never changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lang/block_pool.h"
#include "script/lookup_cache.h"
#include "script/source_position.h"
#include "script/value.h"

class CContext;
class CScriptWalker;
class LineAST;
struct SwitchTable;

struct LineNodeCache : PooledAllocation<LineNodeCache> {
  // The operations that run the node as an expression (mode 0 a value, 1 a place, 2 a callee) and
  // as a statement; chosen by the interpreter when it first meets the node.
  using Evaluate = void (*)(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  using Execute = void (*)(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  Evaluate evaluate = nullptr;
  Execute execute = nullptr;
  // Evaluates the node by its operation into r.
  void EvaluateInto(CScriptWalker& walker, int mode, value& r) { evaluate(walker, *this, mode, r); }
  // The node as the condition of an `if`, `while` or `for`: whether it holds, as evaluating it
  // into scratch (the caller's, which lives as long as that value would) and testing the value
  // does. A comparison of two integers skips making the value. Set with the operation, so that the
  // two always agree.
  using Test = bool (*)(CScriptWalker& walker, LineNodeCache& node, value& scratch);
  static bool TestValue(CScriptWalker& walker, LineNodeCache& node, value& scratch) {
    node.evaluate(walker, node, 0, scratch);
    return !scratch.IsFalse();
  }
  Test test = &TestValue;
  void SetEvaluate(Evaluate operation, Test asCondition = &TestValue) {
    evaluate = operation;
    test = asCondition;
  }
  // What a binary operator does to its two operand values, into r.
  using Combine = void (*)(const value& a, const value& b, value& r);
  // An operation with its test as a condition, set together; a binary operator's also says how
  // it combines its operands.
  struct Operation {
    Evaluate evaluate;
    Test test = &TestValue;
    Combine combine = nullptr;
  };
  void Set(const Operation& operation) { SetEvaluate(operation.evaluate, operation.test); }
  bool Holds(CScriptWalker& walker, value& scratch) { return test(walker, *this, scratch); }
  // What evaluating the node as an operand does: kComputed for anything; a name, a literal or a
  // parameter of a body that runs in a call frame (call_frame.h) only reads, so an operand of
  // any of these kinds can be read where it lies. So can a field read in a method's frame
  // (kField) when its cached lookup holds; when it does not, evaluating it makes the frame's scope,
  // which moves the frame's locals. An element of an array indexed by operands of these kinds
  // (kIndex) only reads too; its container and index are read in place when they can be, and the
  // element where it lies.
  enum Operand : std::uint8_t { kComputed, kName, kLiteral, kParameter, kField, kIndex };
  Operand operand = kComputed;
  // A function body's: whether it runs in a call frame (1), or not (-1); 0 until worked out.
  std::int8_t runsInFrame = 0;
  // A member call's: whether its arguments only read (1: literals, names and operators on them,
  // which can neither assign a variable nor run code), or not (-1); 0 until worked out.
  std::int8_t argumentsOnlyRead = 0;
  // Whether the node is a statement: as an expression statement its value is read, if at all, only
  // as the statement's, once it has run (a body's value), never as an operand.
  bool isStatement = false;
  // A binary operator's: how many binary operators lie below it down its left operands.
  std::uint32_t chainDepth = 0;

  const LineAST* node = nullptr;  // the node this is the cache of
  // The node's source position (see LineAST::GetPosition).
  std::int32_t line = -1;
  std::int32_t column = -1;
  std::int32_t fileIndex = -1;
  // Makes the node's position the current source position.
  [[gnu::always_inline]] void MakeCurrent() const { SetSourcePosition(fileIndex, line, column); }
  // The position's bit in the statement hook's breakpoint filter.
  std::uint32_t breakpointFilterBit = 0;
  // The prepared children the operations use, by their place; a statement list, arguments or
  // elements in list.
  LineNodeCache* first = nullptr;
  LineNodeCache* second = nullptr;
  LineNodeCache* third = nullptr;
  std::vector<LineNodeCache*> list;

  // A literal's value, empty until the literal is first evaluated; a kIndex operand's element
  // when it is read in place from an array kept as numbers.
  value literal;

  // What only names, declarations and bodies need, kept apart: most nodes (operators, literals,
  // calls) never have any, and a script of a million statements has millions of nodes. Made on
  // first use; a node without one reads it as empty.
  struct NameFacts : PooledAllocation<NameFacts> {
    std::wstring text;          // the node's text as wide characters
    std::uint64_t nameBit = 0;  // a name's filter bit (NameFilterBit)
    CLookupCache lookup;        // a name's last lookup
    // A kParameter name's body and the slot of its call frame it reads; a local variable's
    // declaration in such a body, and the slot it declares.
    const LineAST* frameBody = nullptr;
    std::uint32_t slot = 0;
    // A body that runs in a call frame: its local variables in the order they are declared (their
    // slots follow the parameters'), and the filter bits of its parameters' and locals' names.
    std::vector<std::wstring> frameLocals;
    std::uint64_t frameBits = 0;
    // A `switch`'s groups and its labels by value, made when it first runs (interp/switch_table.h).
    std::shared_ptr<const SwitchTable> switchTable;
    // A member call's callee: the object it was last called on, under that object's identifier
    // and the binding epoch then, and the object's member scope (null when it is no instance of a
    // script class). An address may be reused, but not an identifier under one epoch: a new root
    // moves the epoch when it starts the identifiers again.
    const void* receiver = nullptr;
    std::int32_t receiverId = 0;
    std::uint64_t receiverEpoch = 0;
    CContext* receiverMembers = nullptr;
  };
  NameFacts& Facts() {
    if (!facts_) [[unlikely]]
      return MakeFacts();
    return *facts_;
  }
  const NameFacts& Facts() const { return facts_ ? *facts_ : NoFacts(); }
  // The facts of a name or a frame's parameter, made when it was prepared: for the operations
  // that read names, which run most often of all, without the test.
  NameFacts& PreparedFacts() { return *facts_; }
  const NameFacts& PreparedFacts() const { return *facts_; }

private:
  // Out of line, so that Facts stays small enough to go inline in the operations that read names.
  [[gnu::cold, gnu::noinline]] NameFacts& MakeFacts() {
    facts_ = std::make_unique<NameFacts>();
    return *facts_;
  }
  static const NameFacts& NoFacts() {
    static const NameFacts none;
    return none;
  }
  std::unique_ptr<NameFacts> facts_;
};
