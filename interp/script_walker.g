// The executing walker of the script interpreter: a tree grammar over the parser's syntax trees
// (shared vocabulary, imported as ScriptTokenTypes.txt). The parser generator turns it into
// CScriptWalker. Each rule sets the current source position from its node and never restores it,
// so an error carries the position of the last node entered. Actions stay short: the work is done
// by members written by hand in script_walker_statements.cpp, script_walker_expressions.cpp and
// script_walker_builtins.cpp, each named after the rule or the alternative it implements, and by
// the built-in functions of builtin_functions.h.

header "post_include_cpp" {
#include "interp/builtin_functions.h"
#include "interp/eval_text.h"
#include "interp/solver.h"
#include "script/root_context.h"
#include "script/script_com_object.h"
#include "script/vector_builtins.h"

#include <utility>
}

header "pre_include_hpp" {
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "interp/call_frame.h"
#include "interp/script_walker_base.h"
#include "script/context.h"
#include "script/error.h"
#include "script/value.h"

class CArray;
struct SwitchTable;
}

options {
  language = "Cpp";
}

class CScriptWalker extends TreeParser("CScriptWalkerBase");

options {
  importVocab = Script;
  // Errors travel unchanged to the top of the script thread; no rule recovers from one.
  defaultErrorHandler = false;
}

{
public:
  // A walker whose current scope is scope (the root context, when the root makes it).
  explicit CScriptWalker(CContext* scope);

  // --- Entry points ---
  // Runs the statements from first on in the current scope, as long as they are statements; the
  // value of the last one that ran, dereferenced (empty when none ran).
  value Program(const SyntaxTree& first);
  // Program for a tree that runs again (an eval text kept parsed): its statements keep what
  // preparing them made.
  value ProgramRunAgain(const SyntaxTree& first);
  // The value of one expression subtree; mode 0 asks for a value, 1 for a place, 2 for a callee.
  value EvaluateExpression(const SyntaxTree& node, int mode) override;
  // Runs a function or class body in the current scope; result receives the value of its last
  // statement or of a `return` directly in it, dereferenced.
  void ExecuteBody(value& result, const SyntaxTree& body) override;
  void ExecuteFunctionBody(value& result, const SyntaxTree& body) override;
  // A call of a script function (script_walker_call.cpp).
  void CallFunction(value& result, CContext* callingScope, const CUserFunction& function,
                    const ValueList& args) override;

private:
  // --- Statements (script_walker_statements.cpp) ---
  // Each takes the statement's node and returns the statement's value.
  value ExecuteIf(const antlr::RefAST& node, int& returnState);
  value ExecuteWhile(const antlr::RefAST& node, int& returnState);
  value ExecuteFor(const antlr::RefAST& node, int& returnState);
  void ExecuteSwitch(const antlr::RefAST& node);
  // Ends the body directly with the returned value r, dereferenced (returnState 1 becomes 2), or
  // throws CReturn with it. Inline: every call of a function that returns ends here.
  [[gnu::always_inline]] static void ExecuteReturn(value& r, int& returnState) {
    r.DerefInPlace();
    if (returnState != 1) [[unlikely]] ThrowReturn(r);
    returnState = 2;
  }
  // The throw of ExecuteReturn, out of line: its unwinding would keep the common path from
  // going inline.
  [[noreturn, gnu::cold, gnu::noinline]] static void ThrowReturn(const value& r);
  // Declare in the current scope after checking that it does not define the name yet.
  void DeclareVariable(const antlr::RefAST& name, const value& initial, bool isIvar);
  void DeclareClass(const antlr::RefAST& name, const CContext::NameList& parameters, const antlr::RefAST& body);
  void DeclareFunction(const antlr::RefAST& name, const CContext::NameList& parameters, const antlr::RefAST& body);
  // Whether a case label selects its group: label == selector, the label on the left.
  static bool CaseLabelMatches(const value& label, const value& selector);

  // --- Prepared statements (script_walker_statement_dispatch.cpp) ---
  // Runs the statement into r as its alternative of executeFullStatement would, when it is of a
  // kind prepared here and its children have the shape that alternative matches; false, with
  // nothing done, otherwise. inLoop: the statement lies in the body of a loop that runs it
  // through these operations with only blocks and `if` between, so a `break` or `continue` there
  // ends the pass by m_jump instead of an exception.
  bool ExecuteDirect(const LineAST* node, int& returnState, value& r, bool inLoop);
  // A function or class body as executeBody runs it, on the nodes when it has the BODY shape.
  void RunBody(const SyntaxTree& body, value& last);
  // The statements of a prepared BODY node; true when a `return` directly in it ended it (the
  // return has dereferenced last).
  bool RunBodyStatements(LineNodeCache& body, value& last);
  // ExecuteFunctionBody (functionBody) or ExecuteBody: RunBody with the flag, its value
  // dereferenced.
  void RunBodyValue(const SyntaxTree& body, bool functionBody, value& result);
  // The same for a function body that runs in a call frame (prepared when it was worked out).
  void RunFrameBodyValue(LineNodeCache& body, value& result);
  // One pass of a loop body: false when the loop ends (`break`, or `return` ending the function
  // body); last receives the value of a pass that was not cut short.
  bool RunPass(LineNodeCache& body, int& returnState, value& last);
  // The operations of the statement kinds (see LineNodeCache::Execute).
  static void ExecuteByRule(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteExpressionStatement(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteEmpty(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteBlock(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // Its body, inline for a loop's pass.
  static void RunBlock(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // ExecuteBlock for a block whose locals live in a frame (past the common path).
  [[gnu::noinline]] static void ExecuteBlockInFrame(CScriptWalker& walker, LineNodeCache& node, int& returnState,
                                                    value& r, bool inLoop);
  // A block's statements in its scope, made, deferred or a frame.
  static void RunBlockStatements(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // A `var` declaration (script_walker_declarations.cpp).
  static void ExecuteDeclaration(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // A local's declaration in a body that runs in a call frame: into the frame's slot while the
  // call's scope is unmade, else as ExecuteDeclaration.
  static void ExecuteFrameDeclaration(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                      bool inLoop);
  // The declaration's name entered in the current scope with the initial value (E126 when the
  // scope or the script's classes have it); a declaration has no value.
  void Declare(const LineNodeCache& node, const value& initial, value& r);
  static void ExecuteIf(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteWhile(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteFor(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteJump(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  static void ExecuteReturnStatement(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // A `switch` (script_walker_switch.cpp): its groups as the table made on its first run finds
  // them, or by evaluating the labels; each returns false when the switch ends early (`break`,
  // `continue` or `return`, a `continue` left in m_jump).
  static void ExecuteSwitchStatement(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                     bool inLoop);
  bool RunSwitchGroups(const SwitchTable& table, const value& selector, int& returnState, value& r);
  template <class Iterator>
  bool RunSelectedGroups(const SwitchTable& table, Iterator selected, Iterator end, int& returnState, value& r);
  bool RunMatchingGroups(const SwitchTable& table, const value& selector, int& returnState, value& r);
  bool RunCaseStatements(LineNodeCache& statements, int& returnState, value& r);
  const SwitchTable& SwitchTableOf(LineNodeCache& node);
  std::shared_ptr<const SwitchTable> MakeSwitchTable(LineNodeCache& node);
  static void CollectSwitchGroups(SwitchTable& table, const LineAST* selector);
  // The operations of expression statements, `if` and `return`, and a statement run through its
  // node with those three inline (statement_runners.h).
  void RunExpressionStatement(LineNodeCache& node, value& r);
  void RunIf(LineNodeCache& node, int& returnState, value& r, bool inLoop);
  void RunReturnStatement(LineNodeCache& node, int& returnState, value& r);
  void RunStatement(LineNodeCache& node, int& returnState, value& r, bool inLoop);
  // A `break` or `continue` on its way to the loop whose pass it ends (see ExecuteDirect).
  enum class Jump : std::uint8_t { kNone, kBreak, kContinue };
  Jump m_jump = Jump::kNone;
  // A script function's body is running (not a class body): a block there passes a returnState
  // of 1 on, so a `return` inside braces ends the body as one directly in it does.
  bool m_inFunctionBody = false;
  // The next program (the rule) keeps its statements prepared: its tree runs again.
  bool m_keepPrepared = false;

  // --- Expressions (script_walker_expressions.cpp) ---
  // The value of a literal or named constant node.
  static value DecimalLiteral(const antlr::RefAST& node);
  static value HexLiteral(const antlr::RefAST& node);
  static value FloatLiteral(const antlr::RefAST& node);
  static value TextLiteral(const antlr::RefAST& node);
  static value NamedConstant(const antlr::RefAST& node);
  // A name in the current scope and its parents (E119 when nothing defines it).
  void LookupName(const antlr::RefAST& name, int mode, value& result);
  // The result of an assignment is its target as the operation left it; then the newest
  // write-back recorded inside the assignment reaches its property.
  // Inline: every assignment ends here.
  void FinishAssignment(const value& target, std::size_t pendingAtEntry, value& result) {
    target.CopyTo(result);
    ApplyPendingWriteBack(pendingAtEntry);
  }
  // "++" (step 1) and "--" (step -1) on a place, finished like an assignment.
  void PostIncrement(value& place, std::int32_t step, std::size_t pendingAtEntry, value& result);
  // Evaluates the branch of "?:" that the condition selects.
  value EvaluateConditional(const value& condition, const antlr::RefAST& whenTrue, const antlr::RefAST& whenFalse);
  // A new array of the values, registered for the current scope without factory defaults.
  value NewArray(ValueList elements);
  // Registers the unregistered array (CArray::Make) whose elements are in place, as NewArray does.
  value AdoptArray(CArray* array);
  // container[index]; in place mode it records the write-back of an indexed property.
  void IndexElement(const value& container, const value& index, int mode, value& result);
  // The current scope's factory object.
  value CurrentFactory() const;
  // A run-time member of an object by name (E119 when the object has none of that name).
  void FindNamedMember(const value& object, const antlr::RefAST& name, int mode, value& result);
  // Writes the text to the output pane with CR LF line breaks.
  static void Print(const std::wstring& text);

  // --- Built-in members (script_walker_builtins.cpp) ---
  // Calls the method of the keyword node on the object: the object is checked (E134) before the
  // arguments, the keyword node's children, are evaluated; the value is what the operation gives.
  value CallBuiltInMethod(const antlr::RefAST& method, const value& object);
  // The same for a prepared method node, whose second is the keyword and whose list holds the
  // arguments; the value goes to r.
  void CallPreparedBuiltInMethod(const LineNodeCache& node, const value& object, value& r);
  // Mode 1: a member reference to the keyword's property of the object, nothing called; any other
  // mode: the value its getter gives. E134 when the value holds no object.
  value AccessBuiltInProperty(const value& object, const antlr::RefAST& property, int mode);
  // The same for a prepared property node's keyword; the value goes to r.
  void AccessPreparedBuiltInProperty(const LineNodeCache& keyword, const value& object, int mode, value& r);
  // E118 with the name of a construction or function not available yet.
  [[noreturn]] static void RaiseNotYetAvailable(const antlr::RefAST& node);

  // --- Prepared nodes (script_walker_prepare.cpp) ---
  // The node's cache with the operations that run it chosen and its children prepared, made on
  // the node's first visit. Inline for a prepared node: every call asks for its body's.
  static LineNodeCache& Prepared(const LineAST* node) {
    LineNodeCache* cache = node->interpreterCache.get();
    if (cache && cache->evaluate) [[likely]] return *cache;
    return Prepare(node);
  }
  static LineNodeCache& Prepare(const LineAST* node);
  // Prepares the unprepared binary operators down the left edge below the node, the deepest
  // first, so that preparing each finds its left operand ready instead of recursing into it.
  static void PrepareLeftEdge(const LineAST* node);
  static void PrepareExpression(LineNodeCache& node);
  static void PrepareStatement(LineNodeCache& node);
  // Lets go of the caches of a statement of a program that has run, unless the statement declares
  // a function or a class anywhere in it; the nodes stay, and would be prepared again if run.
  static void ReleasePrepared(const LineAST* statement);
  // A block that was not prepared with the statement it stands in: prepares it whole, then runs
  // it as ExecuteBlock.
  static void ExecuteUnpreparedBlock(CScriptWalker& walker, LineNodeCache& node, int& returnState, value& r,
                                     bool inLoop);

  // --- Prepared expressions (script_walker_dispatch.cpp) ---
  // Evaluates the node into r (a fresh value) as its alternative of evaluateFullExpression would,
  // when it is of a kind prepared here and its children have the shape that alternative matches;
  // false, with nothing done, otherwise.
  bool EvaluateDirect(const LineAST* node, int mode, value& r);
  // An operand: by its prepared operation, which may be evaluateFullExpression.
  void EvaluateOperand(const LineAST* node, int mode, value& r);
  // The operations of the expression kinds (see LineNodeCache::Evaluate).
  static void EvaluateByRule(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateLiteral(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateTruth(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateName(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // EvaluateName past its common path: the name looked up, E119 when nothing defines it.
  [[gnu::noinline]] static void LookUp(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateUnary(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A binary operator: Operation, or IntOperation (when given) for two plain integers. Never
  // inline: the operations below go on to it only off their common paths, which call nothing.
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t) = nullptr>
  [[gnu::noinline]] static void EvaluateArithmetic(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // EvaluateArithmetic with a path that calls nothing, for operands that are names or literals.
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static void EvaluateIntsInPlace(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // EvaluateIntsInPlace for a parameter of a frame's body against an integer literal.
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static void EvaluateParameterAndInt(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // EvaluateArithmetic when an operand is not read in place: each operand in turn, as the rule;
  // also the operation of an operator with an integer path whose operand is computed.
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static void EvaluateOperands(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A name or literal operand read where it lies when its place is known, else evaluated into
  // temp; the position is made current either way.
  const value& Borrow(LineNodeCache& node, value& temp);
  // What Borrow reads in place, without making the position current; null when it would evaluate.
  // kCallFree: also null where finding the place would call a function (CContext::CachedPlace).
  template <bool kCallFree = false>
  const value* InPlace(LineNodeCache& node);
  // A kIndex operand's element read where it lies (CArray::ElementInPlace), its container and
  // index read in place; null when any of them cannot be.
  const value* ElementInPlace(LineNodeCache& node);
  // A kIndex target's element value, the place its evaluation in mode 1 refers to, found as
  // ElementInPlace finds it; null when it cannot be (an array kept as numbers among others).
  value* ElementPlace(LineNodeCache& node);
  // The array a kIndex node's container holds, read in place, and the index read in place into at;
  // null when either cannot be read so or the container holds no array. InPlaceArray is the same,
  // inline, for the reads in place.
  CArray* IndexedArray(LineNodeCache& node, std::int32_t& at);
  CArray* InPlaceArray(LineNodeCache& node, std::int32_t& at);
  // Makes current the position that evaluating an operand read in place leaves current: an
  // element's is its index's, the last of its children the walk evaluates.
  static void MakeReadCurrent(const LineNodeCache& node) {
    const LineNodeCache* last = &node;
    while (last->operand == LineNodeCache::kIndex) last = last->second;
    last->MakeCurrent();
  }
  // IndexedArray for a kIndex target, its container and index evaluated as its place mode does
  // (the container into container, which holds the array) when they cannot be read in place.
  CArray* TargetArray(LineNodeCache& target, std::int32_t& at, value& container);
  // An assignment statement (any of =, +=, ...) whose target is an element (EvaluateIndex), its
  // right side in right: as the assignment does it, except that an element of an array kept as
  // numbers changes in the list when the result can stay a number there, and the statement's value
  // is then a copy of it.
  void AssignElementStatement(LineNodeCache& node, const value& right, std::size_t pendingAtEntry, value& r);
  // AssignElementStatement for a target not read in place: its container and index evaluated.
  [[gnu::noinline]] void AssignEvaluatedElement(LineNodeCache& node, const value& right, std::size_t pendingAtEntry,
                                                value& r);
  // The rest of AssignElementStatement once the array and the index are known; the common cases
  // of `=` inline, the others AssignElementAtLength's.
  void AssignElementOf(CArray& array, std::int32_t at, int type, const value& right, std::size_t pendingAtEntry,
                       value& r);
  [[gnu::noinline]] void AssignElementAtLength(CArray& array, std::int32_t at, int type, const value& right,
                                               std::size_t pendingAtEntry, value& r);
  // Its change of an element kept as a number by the assignment of the type (ASSIGN, PLUS_ASSIGN,
  // ...); false, with nothing changed, when the element is none or the result cannot stay one.
  static bool StoreNumberElement(CArray& array, std::int32_t at, int type, const value& right, value& r);
  // The assignment of the type to a place, as its alternative of the rule makes it.
  static void ApplyAssignment(int type, value& place, const value& right) {
    switch (type) {
      case ASSIGN: place.Assign(right); break;
      case PLUS_ASSIGN: value::AddAssign(place, right); break;
      case MINUS_ASSIGN: value::SubtractAssign(place, right); break;
      case STAR_ASSIGN: value::MultiplyAssign(place, right); break;
      case DIV_ASSIGN: value::DivideAssign(place, right); break;
      default: value::ModuloAssign(place, right); break;
    }
  }
  // "++" or "--" on a kIndex element of an array kept as numbers, as PostIncrement does it; false,
  // with nothing done, when the element is no such number.
  bool StepNumberElement(LineNodeCache& target, std::int32_t step, value& r);
  // An operand evaluated before next: read in place (Borrow) only when next cannot change it.
  const value& BorrowBefore(LineNodeCache& node, const LineNodeCache& next, value& temp);
  // The place a target names (mode 1 of its evaluation) into place.
  void PlaceOf(LineNodeCache& node, value& place);
  // The operation of a binary operator's kind for the shape of its operands.
  // kElements: in place, an element among them, which takes a call to read.
  enum class Operands { kInPlace, kParameterAndInt, kElements, kComputed };
  static LineNodeCache::Operation BinaryOperation(int type, Operands operands);
  static Operands OperandsOf(const LineNodeCache& left, const LineNodeCache& right);
  // The tests of comparisons as conditions: the integer path of EvaluateIntsInPlace and
  // EvaluateParameterAndInt without making the value; anything else through the operation.
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static bool TestIntsInPlace(CScriptWalker& walker, LineNodeCache& node, value& scratch);
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static bool TestParameterAndInt(CScriptWalker& walker, LineNodeCache& node, value& scratch);
  // The same for operands in place among which an element is (Operands::kElements).
  template <value& (*Operation)(const value&, const value&, value&),
            std::int32_t (*IntOperation)(std::int32_t, std::int32_t)>
  static bool TestElementsInPlace(CScriptWalker& walker, LineNodeCache& node, value& scratch);
  // Whether the node runs the operation BinaryOperation chose for its binary operator, or
  // EvaluateChain, not its rule.
  static bool IsBinaryOperation(const LineNodeCache& node);
  // A binary operator with at least this many binary operators down its left operands evaluates
  // its chain in a loop; shorter chains recurse, on their faster paths.
  static constexpr std::uint32_t kLoopedChainDepth = 16;
  // A long chain of binary operators down the left edge (a + b + c ...), evaluated from its
  // deepest operator up in a loop, as the recursion through EvaluateOperands would: positions,
  // operands and operations in the same order.
  static void EvaluateChain(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateAssignment(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateAssignToName(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateAssignToField(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // Both: a number is written straight into the place findPlace(target) gives, when it has one.
  template <typename FindPlace>
  static void AssignPlainNumber(CScriptWalker& walker, LineNodeCache& node, value& r, FindPlace findPlace);
  static void EvaluateStep(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // EvaluateStep past its common path.
  [[gnu::noinline]] static void StepAtLength(CScriptWalker& walker, LineNodeCache& node, std::int32_t step, value& r);
  static void EvaluateIndex(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateCall(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A call by name of a script function found by the callee's cached lookup: in a frame when
  // there is room for one.
  static void CallByName(CScriptWalker& walker, LineNodeCache& node, const CUserFunction& function, value& r);
  // CallByName of a function that the root does not keep (a function value), which the call holds
  // (held) until it has returned; apart, so that the common call keeps no hold.
  [[gnu::noinline]] static void CallHeldFunction(CScriptWalker& walker, LineNodeCache& node,
                                                 std::shared_ptr<CCallable> held, const CUserFunction& function,
                                                 value& r);
  // EvaluateCall past its common path: a call by name when no frame is left for its arguments;
  // any other call.
  [[gnu::noinline]] static void CallWithoutFrame(CScriptWalker& walker, LineNodeCache& node,
                                                 const CUserFunction& function, value& r);
  [[gnu::noinline]] static void EvaluateCallGenerally(CScriptWalker& walker, LineNodeCache& node, value& r);
  // EvaluateCallGenerally once the callee is in callee (the arguments come next, into arguments).
  static void CallEvaluatedCallee(CScriptWalker& walker, LineNodeCache& node, const value& callee,
                                  ValueList& arguments, value& r);
  // A call of a method of a script class's instance: by name in a method (found by the callee's
  // cached lookup; members is the instance's member scope), or after a dot (obj.name(...)).
  [[gnu::noinline]] static void CallMethodByName(CScriptWalker& walker, LineNodeCache& node,
                                                 const CUserFunction& method, CContext* members, value& r);
  // CallMethodByName of a method whose body runs in a method frame, when there is room for one:
  // the arguments in the frame's slots, the frame entered (unheld as CCallFrameScope::EnterMethod
  // takes it), the body run.
  static void CallMethodInFrame(CScriptWalker& walker, LineNodeCache& node, const CUserFunction& method,
                                CContext* members, CScriptObject* unheld, value& r);
  [[gnu::noinline]] static void EvaluateMemberCall(CScriptWalker& walker, LineNodeCache& node, value& r);
  // The place of the variable that a member call's receiver reads, when it holds an object the
  // call may use without a hold of its own (CallFrame::unheldInstance): a variable of a scope that
  // is no instance's member scope, or a parameter in a frame, found where it was last time, and
  // arguments that only read. Null otherwise; nothing is evaluated.
  const value* UnheldReceiver(LineNodeCache& call);
  // Whether the expression only reads: literals, names and the operators on them, `?:`.
  static bool OnlyReads(const LineNodeCache& node);
  // An argument's value into its slot, as evaluating it does: a literal whose value is known, or a
  // name or a parameter found where it was last time, copied without a call.
  void ArgumentInto(LineNodeCache& argument, value& slot);
  // The member of an object named by the member node, as value::GetMember finds it (mode as
  // there): through the node's cached lookup for an instance of a script class.
  static void FindMemberOf(const value& object, LineNodeCache& member, int mode, value& r);
  // --- Calls of script functions (script_walker_call.cpp) ---
  // The script function that a callee value calls as CMemberRef::Call would through
  // CUserFunction::Call with this walker: a function value (not a reference) with no instance,
  // not named by identifier, kept by its owner, when the root runs calls on this walker; else null.
  const CUserFunction* DirectCallee(const value& callee) const;
  // CallFunction with the arguments in place. The call-depth check is the caller's.
  void RunCall(value& result, CContext* callingScope, const CUserFunction& function, std::span<const value> args);
  // Whether a call of the function from the current scope runs in a call frame (call_frame.h).
  bool CanRunInFrame(const CUserFunction& function);
  // A call from the current scope whose arguments lie in the claimed frame: in the frame when it
  // can run in one, else in a scope of its own; with the call-depth check.
  void RunClaimedCall(value& result, const CUserFunction& function, CCallFrameScope& frame);
  // RunCall from the current scope.
  [[gnu::noinline]] void RunCallHere(value& result, const CUserFunction& function, std::span<const value> args);
  // The body run, its value (that of a `return` too) into result.
  void RunFunctionBody(value& result, const CUserFunction& function);
  // The function's body prepared, kept in the function from its first call on; null for a body
  // without the BODY shape, which runs by its rule.
  static LineNodeCache* PreparedBody(const CUserFunction& function);

  // --- Call frames (script_walker_frames.cpp) ---
  // Whether the function's body runs in a call frame; worked out on its first call, when its
  // parameters become kParameter operands.
  bool RunsInFrame(const CUserFunction& function) {
    // The answer of every call but the first of a function that runs in a frame: one test.
    if (function.GetFrameUse() == 1) [[likely]]
      return true;
    if (function.GetFrameUse() == 0) WorkOutFrameUse(function);
    return function.GetFrameUse() == 1;
  }
  void WorkOutFrameUse(const CUserFunction& function);
  // Whether a method's body runs in a method frame: as a function's in a call frame, its other
  // names read as its instance's fields (EvaluateFrameField), assigned to as well, and its calls
  // by name as its instance's methods (EvaluateMethodFrameCall). Worked out on its first call as
  // a method; a function body serves only one of the two kinds of frame.
  bool RunsInMethodFrame(const CUserFunction& method) {
    if (method.GetFrameUse() == 0) [[unlikely]] WorkOutMethodFrameUse(method);
    return method.GetFrameUse() == 2;
  }
  void WorkOutMethodFrameUse(const CUserFunction& method);
  // Whether the body runs in a frame (a method's frame when inMethod); if so, its parameters and
  // locals marked as kParameter operands and its locals' declarations as ExecuteFrameDeclaration,
  // the locals' names and the frame's name bits kept in the body.
  static bool WorkOutFrameBody(LineNodeCache& body, const CContext::NameList& parameters, bool inMethod = false);
  // names: the parameters, then the locals declared before the node. In a method's body
  // (inMethod) any other name is a field's, which may be assigned to.
  static bool IsFrameStatement(const LineNodeCache& node, const CContext::NameList& names, bool inMethod);
  static bool IsFrameExpression(const LineNodeCache& node, const CContext::NameList& names, bool inMethod);
  // inMethod: any other name read is marked as a field's, and calls by name as a method frame's.
  static void MarkParameters(LineNodeCache& node, const CContext::NameList& names, const LineAST* body,
                             bool inMethod = false);
  // The node's operation once its operands are marked: a binary operator of a parameter and an
  // integer literal takes that path; an assignment to a parameter looks it up.
  static void SettleMarkedOperation(LineNodeCache& node);
  // Marks the statements of a body or block that runs in a frame, whose slots hold names (the
  // parameters) and then the locals as they are declared; keeps the locals and the names' bits.
  static void MarkFrame(LineNodeCache& statements, CContext::NameList names, CContext::NameList locals,
                        bool inMethod = false);
  // Whether the block's locals live in a frame (CBlockFrameScope); worked out on its first run,
  // when the names that read them become kParameter operands and its declarations
  // ExecuteFrameDeclaration.
  static bool RunsInBlockFrame(LineNodeCache& block);
  static bool WorkOutBlockFrame(LineNodeCache& block);
  static bool IsBlockFrameStatement(const LineNodeCache& node);
  // Whether every name in the node that is one of the block's locals can be marked to read the
  // frame: read by a name operand after its declaration (visible), never by a rule or a callee.
  static bool ReadsLocalsInFrame(const LineNodeCache& node, const CContext::NameList& visible,
                                 const CContext::NameList& locals);
  // A parameter or local read from the frame of the call running its body, when that call's scope
  // is unmade; null otherwise (the name is looked up).
  value* FrameSlot(const LineNodeCache& node) {
    CallFrame* frame = m_callFrames.UnmadeRunning(node.PreparedFacts().frameBody);
    return frame ? &frame->slots[node.PreparedFacts().slot] : nullptr;
  }
  static void EvaluateParameter(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A kField operand's place: while its method's frame is unmade, the field its cached lookup
  // found, if that holds; else the place its cached lookup gives from the current scope. Null
  // when neither holds; nothing is evaluated.
  template <bool kCallFree>
  [[gnu::always_inline]] value* FieldInPlace(const LineNodeCache& node) {
    if (CallFrame* frame = m_callFrames.UnmadeRunning(node.PreparedFacts().frameBody))
      return frame->members->CachedOwnField(node.PreparedFacts().lookup);
    return m_scope->CachedPlace<kCallFree>(node.PreparedFacts().lookup);
  }
  // A name in a method frame's body that is no parameter or local: while the frame is unmade, the
  // field of its instance that the name's cached lookup found; else, or when that does not hold,
  // the name looked up in the method's scope, made first.
  static void EvaluateFrameField(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A call by name in a method frame's body: while the frame is unmade, the method of its
  // instance that the callee's cached lookup found; else, or when that does not hold, the call
  // as EvaluateCall makes it, in the method's scope, made first.
  static void EvaluateMethodFrameCall(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  CCallFrames m_callFrames{*this, m_deferredScopes};
  // Calls with at most this many arguments evaluate them in place: as many as a call frame takes,
  // so that every call of a function whose body runs in a frame takes its arguments there.
  static constexpr std::size_t kDirectArguments = CallFrame::kSlots;
  static void EvaluateBuiltInMethod(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateBuiltInProperty(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateNamedMember(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateChoice(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluateNewArray(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  static void EvaluatePrint(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // A vector or quaternion function whose arguments its operation takes as they are (see
  // PlainVectorOperation), evaluated into a spare argument list (script_walker_builtins.cpp).
  static void EvaluateVectorFunction(CScriptWalker& walker, LineNodeCache& node, int mode, value& r);
  // Argument lists of finished calls, empty, kept with their memory for the next calls.
  std::vector<ValueList> m_spareArgumentLists;
  friend class CArgumentList;

  // --- Construction (script_walker_construction.cpp) ---
  // The object of a construction keyword: the arguments (the keyword node's children) in order,
  // the class's constructor, the value, the adoption in the current scope with its factory's
  // defaults, then the class's own step. E118 for a class that cannot be made yet.
  value ConstructObject(const antlr::RefAST& keyword);
  // The root context's texture of the file named by the single argument (E106 otherwise).
  value ConstructTexture(const antlr::RefAST& keyword);
  // A State of the first child's expression, unevaluated, standing in the current scope; it is
  // registered without the factory's defaults.
  value ConstructState(const antlr::RefAST& keyword);
  // The values of the keyword node's children, each evaluated as a value.
  ValueList ConstructionArguments(const antlr::RefAST& keyword);
  // A built-in object of the root context; E118 with its name while the root has none.
  static value BuiltInObject(const antlr::RefAST& keyword, CScriptObject* object);
}

// ---------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------

// The statements of a program, from the first node on, while they are statements. Each runs
// once, so what preparing it made goes as soon as it has run (ReleasePrepared), unless the tree
// runs again (m_keepPrepared, for this program only: one that its statements run is another tree).
program returns [value r]
{
  int returnState = 0; MakePositionCurrent(_t); const LineAST* statement = nullptr;
  const bool keepPrepared = std::exchange(m_keepPrepared, false);
}
  : ( { statement = LineAST::AsLine(_t.get()); }
      r=executeStatement[returnState]
      { if (!keepPrepared) ReleasePrepared(statement); }
    )*
  ;

// One statement. returnState is 1 directly under a function or class body (through `if`, `while`
// and `for`), where `return` sets it to 2 instead of throwing; 0 everywhere else. The common kinds
// run directly on the nodes (ExecuteStatementLine, which does what their alternatives of
// executeFullStatement do); every other kind goes to executeFullStatement.
executeStatement[int& returnState] returns [value r]
{
  if (const LineAST* node = LineAST::AsLine(_t.get()); node && ExecuteDirect(node, returnState, r, false)) {
    _retTree = _t->getNextSibling();
    return r;
  }
}
  : r=executeFullStatement[returnState]
  ;

// One statement, each kind by its own alternative.
executeFullStatement[int& returnState] returns [value r]
{ BeginStatement(_t); }
  : executeBlock
  // The empty branch or loop body: it reaches the statement hook and does nothing else.
  | EMPTY_STAT
  | i:"if"     { r = ExecuteIf(i, returnState); }
  | w:"while"  { r = ExecuteWhile(w, returnState); }
  | f:"for"    { r = ExecuteFor(f, returnState); }
  | s:"switch" { ExecuteSwitch(s); }
  | "break"    { throw CBreak(); }
  | "continue" { throw CContinue(); }
  | #("return" ( r=evaluateExpression[0] )? ) { ExecuteReturn(r, returnState); }
  | executeDeclaration
  | r=evaluateExpression[0]
  ;

// A block: its statements in a scope of their own.
executeBlock
{ int returnState = 0; std::optional<CPassScope> scope; value dropped; }
  : #(b:BLOCK { MakePositionCurrent(b); scope.emplace(*this, m_deferredScopes, LineAST::AsLine(b.get())); }
      ( dropped=executeStatement[returnState] )*
    )
  ;

// `var`, `ivar`, `class` and `function`. A variable's initial value is computed before the name
// is checked; a class or function body is kept, not walked.
executeDeclaration
{ MakePositionCurrent(_t); value initial; CContext::NameList parameters; }
  : #("var" v:IDENT ( initial=evaluateExpression[0] )? )            { DeclareVariable(v, initial, false); }
  | #("ivar" iv:IDENT ( initial=evaluateExpression[0] )? )          { DeclareVariable(iv, initial, true); }
  | #("class" c:IDENT parameters=formalArguments cb:BODY)          { DeclareClass(c, parameters, cb); }
  | #("function" f:IDENT parameters=formalArguments fb:BODY)       { DeclareFunction(f, parameters, fb); }
  ;

// The parameter names of a class or function, in order.
formalArguments returns [CContext::NameList names]
  : #(FORMAL_ARGLIST ( p:IDENT { names.push_back(TextOf(p)); } )* )
  ;

// The body of a function or class, run when it is called or instantiated, in the scope prepared
// for that. A `return` directly in it (possibly under `if`, `while` or `for`) ends it at once.
executeBody returns [value r]
{ int returnState = 1; }
  : #(b:BODY { MakePositionCurrent(b); }
      ( r=executeStatement[returnState]
        // A return ended the body: the remaining statements are skipped.
        { if (returnState == 2) _t = antlr::RefAST(); }
      )*
    )
  ;

// The FOR_INIT of a `for`: nothing, expressions or one declaration, in the enclosing scope.
executeForInit
  : #(FOR_INIT ( evaluateExpressionList | executeDeclaration )? )
  ;

// The condition of a `for`; an empty one is true.
evaluateForCondition returns [value r]
  : #(c:FOR_CONDITION { MakePositionCurrent(c); r = value(std::int32_t{1}); }
      ( r=evaluateExpression[0] )?
    )
  ;

// The iterator expressions of a `for`.
executeForIterator
  : #(i:FOR_ITERATOR { MakePositionCurrent(i); } ( evaluateExpressionList )? )
  ;

// Expressions evaluated for their effects alone.
evaluateExpressionList
{ value dropped; }
  : #(e:ELIST { MakePositionCurrent(e); } ( dropped=evaluateExpression[0] )* )
  ;

// The labels of one case group, all evaluated: whether one equals the selector, and whether the
// group holds the `default` label.
evaluateCaseLabels[const value& selector, bool& matches, bool& holdsDefault]
{ value label; }
  : ( #("case" label=evaluateExpression[0]) { if (!matches) matches = CaseLabelMatches(label, selector); }
    | "default" { holdsDefault = true; }
    )+
  ;

// The statements of a case group, in the scope of the `switch`.
executeCaseStatements
{ int returnState = 0; value dropped; }
  : #(s:SLIST { MakePositionCurrent(s); } ( dropped=executeStatement[returnState] )* )
  ;

// ---------------------------------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------------------------------

// One expression node and its subtree. The common kinds are evaluated directly on the nodes
// (EvaluateDirect, which does what their alternatives of evaluateFullExpression do); every other
// kind goes to evaluateFullExpression, whose lookahead this rule has.
evaluateExpression[int mode] returns [value r]
{
  if (const LineAST* node = LineAST::AsLine(_t.get()); node && EvaluateDirect(node, mode, r)) {
    _retTree = _t->getNextSibling();
    return r;
  }
}
  : r=evaluateFullExpression[mode]
  ;

// One expression node and its subtree. The result starts as the integer 0; operands are
// evaluated left to right in mode 0 unless an alternative says otherwise, and every operator is an
// operation of value.
evaluateFullExpression[int mode] returns [value r]
{
  r = value(std::int32_t{0});
  MakePositionCurrent(_t);
  const std::size_t pendingAtEntry = GetPendingWriteBackCount();
  value a;
  value b;
  ValueList args;
  std::wstring text;
}
  // Literals and names.
  : n:NUM_INT        { r = DecimalLiteral(n); }
  | h:NUM_HEX        { r = HexLiteral(h); }
  | d:NUM_FLOAT      { r = FloatLiteral(d); }
  | s:STRING_LITERAL { r = TextLiteral(s); }
  | c:CHAR_LITERAL   { r = TextLiteral(c); }
  | "true"           { r = value(std::int32_t{1}); }
  | "false"          { r = value(std::int32_t{0}); }
  | r=namedConstant
  | "newline"        { r = value(L"\n"); }
  | "version"        { r = value(L"1,5,0,3"); }
  | id:IDENT         { LookupName(id, mode, r); }
  | "self"           { r = value(m_scope->GetSelf()); }
  | "factory"        { r = CurrentFactory(); }

  // Prefix operators give fresh values.
  | #(UNARY_MIN a=evaluateExpression[0])  { value::Negate(a, r); }
  | #(UNARY_PLUS a=evaluateExpression[0]) { r = a.Deref(); }
  | #(BNOT a=evaluateExpression[0])       { value::BitNot(a, r); }
  | #(LNOT a=evaluateExpression[0])       { value::Not(a, r); }

  // Two operands, both always evaluated (no short circuit for && and ||).
  | #(STAR a=evaluateExpression[0] b=evaluateExpression[0])      { value::Multiply(a, b, r); }
  | #(DIV a=evaluateExpression[0] b=evaluateExpression[0])       { value::Divide(a, b, r); }
  | #(MOD a=evaluateExpression[0] b=evaluateExpression[0])       { value::Modulo(a, b, r); }
  | #(PLUS a=evaluateExpression[0] b=evaluateExpression[0])      { value::Add(a, b, r); }
  | #(MINUS a=evaluateExpression[0] b=evaluateExpression[0])     { value::Subtract(a, b, r); }
  | #(SL a=evaluateExpression[0] b=evaluateExpression[0])        { value::ShiftLeft(a, b, r); }
  | #(SR a=evaluateExpression[0] b=evaluateExpression[0])        { value::ShiftRight(a, b, r); }
  | #(LT a=evaluateExpression[0] b=evaluateExpression[0])        { value::Less(a, b, r); }
  | #(GT a=evaluateExpression[0] b=evaluateExpression[0])        { value::Greater(a, b, r); }
  | #(LE a=evaluateExpression[0] b=evaluateExpression[0])        { value::LessEqual(a, b, r); }
  | #(GE a=evaluateExpression[0] b=evaluateExpression[0])        { value::GreaterEqual(a, b, r); }
  | #(EQUAL a=evaluateExpression[0] b=evaluateExpression[0])     { value::Equal(a, b, r); }
  | #(NOT_EQUAL a=evaluateExpression[0] b=evaluateExpression[0]) { value::NotEqual(a, b, r); }
  | #(BAND a=evaluateExpression[0] b=evaluateExpression[0])      { value::BitAnd(a, b, r); }
  | #(BXOR a=evaluateExpression[0] b=evaluateExpression[0])      { value::BitXor(a, b, r); }
  | #(BOR a=evaluateExpression[0] b=evaluateExpression[0])       { value::BitOr(a, b, r); }
  | #(LAND a=evaluateExpression[0] b=evaluateExpression[0])      { value::LogicalAnd(a, b, r); }
  | #(LOR a=evaluateExpression[0] b=evaluateExpression[0])       { value::LogicalOr(a, b, r); }

  // Assignments: the right-hand side (first child) completely, then the target as a place.
  | #(ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { b.Assign(a); FinishAssignment(b, pendingAtEntry, r); }
  | #(PLUS_ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { value::AddAssign(b, a); FinishAssignment(b, pendingAtEntry, r); }
  | #(MINUS_ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { value::SubtractAssign(b, a); FinishAssignment(b, pendingAtEntry, r); }
  | #(STAR_ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { value::MultiplyAssign(b, a); FinishAssignment(b, pendingAtEntry, r); }
  | #(DIV_ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { value::DivideAssign(b, a); FinishAssignment(b, pendingAtEntry, r); }
  | #(MOD_ASSIGN a=evaluateExpression[0] b=evaluateExpression[1])
    { value::ModuloAssign(b, a); FinishAssignment(b, pendingAtEntry, r); }
  | #(POST_INC a=evaluateExpression[1]) { PostIncrement(a, 1, pendingAtEntry, r); }
  | #(POST_DEC a=evaluateExpression[1]) { PostIncrement(a, -1, pendingAtEntry, r); }

  // Only the branch that the condition selects is evaluated.
  | #(QUESTION a=evaluateExpression[0] whenTrue:. whenFalse:.)
    { r = EvaluateConditional(a, whenTrue, whenFalse); }

  // Arrays from brace lists and from `array(...)`.
  | #(VECTOR_EXPR ( a=evaluateExpression[0] { args.push_back(a); } )* ) { r = NewArray(args); }
  | #("array" ( a=evaluateExpression[0] { args.push_back(a); } )* )    { r = NewArray(args); }

  // Indexing, member access by name and calls: the callee before the arguments.
  | #(INDEX_OP a=evaluateExpression[mode] b=evaluateExpression[0]) { IndexElement(a, b, mode, r); }
  | #(T_DOT a=evaluateExpression[0] member:IDENT)                  { FindNamedMember(a, member, mode, r); }
  | #(T_DOT_STR a=evaluateExpression[0] quoted:STRING_LITERAL)     { FindNamedMember(a, quoted, mode, r); }
  // The callee value holds its object (the instance of a method) until the call has returned, even
  // when an argument drops every other value naming it.
  | #(FUNCTION_CALL a=evaluateExpression[2] ( b=evaluateExpression[0] { args.push_back(b); } )* )
    { value::Call(m_scope, r, a, args); }

  // Output: each argument's text as soon as it is evaluated; the result stays the integer 0.
  | #("print" ( a=evaluateExpression[0] { text += a.ToString(); } )* ) { Print(text); }

  // Script text run as a program of its own in the calling scope.
  | #("eval" ( a=evaluateExpression[0] { args.push_back(a); } )* ) { r = EvaluateArguments(*this, args, m_scope); }

  // Built-in members: the object first; the keyword node goes to the member rule unwalked, so
  // that no argument is evaluated before the object is checked.
  | #(T_DOT_BUILD_IN_METHOD a=evaluateExpression[0] method:.)     { r = CallBuiltInMethod(method, a); }
  | #(T_DOT_BUILD_IN_PROPERTY a=evaluateExpression[0] property:.) { r = AccessBuiltInProperty(a, property, mode); }

  // Built-in functions.
  | r=numberFunction
  | #("abs" a=evaluateExpression[0])                         { r = AbsoluteValue(a); }
  | #("sgn" a=evaluateExpression[0])                         { r = SignOf(a); }
  | #("max" a=evaluateExpression[0] b=evaluateExpression[0]) { r = Maximum(a, b); }
  | #("min" a=evaluateExpression[0] b=evaluateExpression[0]) { r = Minimum(a, b); }
  | "rand"                                                   { r = value(RandomNumber()); }
  | #("srand" a=evaluateExpression[0])                       { SeedRandom(a.ToDouble()); r = value(); }
  | #("RGB" ( a=evaluateExpression[0] { args.push_back(a); } )* )       { r = RgbColor(args); }
  | #("WaitFrame" ( a=evaluateExpression[0] { args.push_back(a); } )* ) { WaitFrame(args); }
  // The equation of a State integrates or differentiates the expression itself, unevaluated.
  | #("int" integrated:.)     { r = value(m_scope->Integrate(integrated)); }
  | #("ddt" differentiated:.) { r = value(m_scope->Differentiate(differentiated)); }
  | r=vectorFunction

  // The external lock's safe point, and objects of other programs.
  | #("syncExtLock" a=evaluateExpression[0]) { r = SyncExternalLock(a); }
  | #("createObject" ( a=evaluateExpression[0] { args.push_back(a); } )* ) { r = ScriptCreateObject(nullptr, args, m_scope); }
  | #("getObject" ( a=evaluateExpression[0] { args.push_back(a); } )* )    { r = ScriptGetObject(args, m_scope); }

  // The numerical solver: the variables from the fifth argument on arrive as places, and the
  // solver leaves the solution in them.
  | #("solve" ( a=evaluateExpression[SolveArgumentMode(args.size())] { args.push_back(a); } )* )
    { r = CSolver().solve(args, m_scope); }

  | r=constructObject
  ;

// The construction of a built-in script object, and the built-in objects that exist already. The
// keyword node goes to the construction unwalked: whether the class can be made is known before
// its arguments are evaluated (see script_walker_construction.cpp for the classes).
constructObject returns [value r]
{ const antlr::RefAST node = _t; }
  : ( "Mesh" | "Box" | "Cylinder" | "Sphere" | "HollowCylinder" | "Light"
    | "PointJoint" | "FixedAxisJoint" | "FreeAxisJoint" | "Spring" | "Damper"
    | "Force" | "Arrow" | "AbsForce" | "RelForce"
    | "Texture" | "VideoTexture" | "EnvTexture" | "Material" | "Trace" | "Graph" | "Canvas"
    | "FEElement" | "State"
    )
    { r = ConstructObject(node); }
  | "scene"     { r = BuiltInObject(node, g_rootContext ? g_rootContext->GetScene() : nullptr); }
  | "simulator" { r = BuiltInObject(node, g_rootContext ? g_rootContext->GetSimulator() : nullptr); }
  ;

// A named constant of the language: an integer.
namedConstant returns [value r]
{ const antlr::RefAST constant = _t; }
  : ( "GRAPH_MIN_Y" | "GRAPH_MAX_Y" | "GRAPH_ON_SIM" | "GRAPH_ON_WAITFRAME" | "GRAPH_ON_UPDATE"
    | "FACE_TOP" | "FACE_BOTTOM" | "FACE_LEFT" | "FACE_RIGHT" | "FACE_FRONT" | "FACE_BACK"
    | "FACE_SIDE" | "FACE_INNER_SIDE"
    | "LIGHT_POINT" | "LIGHT_SPOT" | "LIGHT_DIRECTIONAL"
    | "VT_STOP" | "VT_PLAY" | "VT_PAUSE" | "VT_NEXT" | "VT_PREV" | "VT_REWIND" | "VT_LOOP"
    | "FLIP_HORZ" | "FLIP_VERT" | "WRAP_MIRRORED"
    | "SIM_RK1" | "SIM_RK2" | "SIM_RK2A" | "SIM_RK4" | "SIM_RK4A"
    | "SOLVE_MIN" | "SOLVE_MAX" | "SOLVE_EQ" | "DETECT_COLLISION_ALL"
    | "SYNC_NONE" | "SYNC_ONCE" | "SYNC_ALWAYS"
    )
    { r = NamedConstant(constant); }
  ;

// A function of numbers: each argument as a double (0.0 for what is no number), the result a
// double.
numberFunction returns [value r]
{ const antlr::RefAST function = _t; value a; value b; }
  : ( #("sqrt" a=evaluateExpression[0]) | #("sqr" a=evaluateExpression[0])
    | #("sin" a=evaluateExpression[0]) | #("cos" a=evaluateExpression[0]) | #("tan" a=evaluateExpression[0])
    | #("exp" a=evaluateExpression[0]) | #("ln" a=evaluateExpression[0]) | #("log" a=evaluateExpression[0])
    | #("asin" a=evaluateExpression[0]) | #("acos" a=evaluateExpression[0]) | #("atan" a=evaluateExpression[0])
    | #("floor" a=evaluateExpression[0]) | #("ceil" a=evaluateExpression[0])
    | #("pow" a=evaluateExpression[0] b=evaluateExpression[0])
    )
    { r = value(NumberFunction(function->getType(), a.ToDouble(), b.ToDouble())); }
  ;

// The vector and quaternion functions: the arguments as values, handed to their operation.
vectorFunction returns [value r]
{ value a; value b; ValueList args; }
  : #("norm" a=evaluateExpression[0])            { r = CallVectorOperation(BuiltinLength, {a}); }
  | #("cross" a=evaluateExpression[0] b=evaluateExpression[0]) { r = CallVectorOperation(BuiltinCross, {a, b}); }
  | #("dot" a=evaluateExpression[0] b=evaluateExpression[0])   { r = CallVectorOperation(BuiltinDot, {a, b}); }
  | #("pitchYawRollToQuaternion" ( a=evaluateExpression[0] { args.push_back(a); } )* )
    { r = CallVectorOperation(BuiltinPitchYawRollToQuaternion, args); }
  // The angle as a number, the axis as it is.
  | #("rotAxisToQuaternion" a=evaluateExpression[0] b=evaluateExpression[0])
    { r = CallVectorOperation(BuiltinRotAxisToQuaternion, {value(a.ToDouble()), b}); }
  | #("quaternionAngle" a=evaluateExpression[0]) { r = CallVectorOperation(BuiltinQuaternionAngle, {a}); }
  | #("quaternionAxis" a=evaluateExpression[0])  { r = CallVectorOperation(BuiltinQuaternionAxis, {a}); }
  | #("quaternionInv" a=evaluateExpression[0])   { r = CallVectorOperation(BuiltinQuaternionInv, {a}); }
  | #("quaternionRot" a=evaluateExpression[0] b=evaluateExpression[0])
    { r = CallVectorOperation(BuiltinQuaternionRot, {a, b}); }
  | #("quaternionInvRot" a=evaluateExpression[0] b=evaluateExpression[0])
    { r = CallVectorOperation(BuiltinQuaternionInvRot, {a, b}); }
  ;

