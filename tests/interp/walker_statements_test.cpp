// The statement layer of the executing walker: program values, `if`, blocks and their scopes, the
// statement hook with the source position, and the write-backs of indexed properties.
#include <gtest/gtest.h>

#include <antlr/NoViableAltException.hpp>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "lang/script_parsing.h"
#include "lang/token_names.h"
#include "script/array.h"
#include "script/context.h"
#include "script/error.h"
#include "script/factory.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/source_position.h"
#include "interp/run_error_text.h"
#include "tests/interp/script_run_fixture.h"

namespace {

using WalkerStatementTest = ScriptRunTest;

TEST(WalkerVocabulary, NamesTheNodeTypesAsTheParserDoes) {
  CScriptWalker walker(nullptr);
  ASSERT_EQ(walker.getNumTokens(), kTokenTypeCount);
  const char* const* names = NarrowTokenNames();
  for (int type = 0; type < kTokenTypeCount; ++type) EXPECT_STREQ(walker.getTokenName(type), names[type]) << type;
  EXPECT_EQ(walker.getTokenName(kTokenTypeCount), nullptr);
}

TEST_F(WalkerStatementTest, ProgramYieldsTheValueOfItsLastStatement) {
  EXPECT_EQ(ProgramValue(L"").GetType(), value::kEmpty);
  EXPECT_EQ(ProgramValue(L";;").GetType(), value::kEmpty);
  EXPECT_EQ(ProgramValue(L"1+2;").ToInt(), 3);
  EXPECT_EQ(ProgramValue(L"var a = 1;").GetType(), value::kEmpty);
  EXPECT_EQ(ProgramValue(L"1+2; var a = 1;").GetType(), value::kEmpty);
  EXPECT_EQ(ProgramValue(L"1+2; { 4; }").GetType(), value::kEmpty);
  EXPECT_EQ(ProgramValue(L"if (1) 5; else 6;").ToInt(), 5);
  EXPECT_EQ(ProgramValue(L"if (0) 5;").GetType(), value::kEmpty);
  // A place is handed back as the value it holds.
  const value assigned = ProgramValue(L"var a = {1, 2}; a[1] = 7;");
  EXPECT_FALSE(assigned.IsReference());
  EXPECT_EQ(assigned.ToInt(), 7);
}

TEST_F(WalkerStatementTest, IfTakesOneBranch) {
  EXPECT_EQ(Output(L"var x = 0; if (0) x = 1; print(x);"), L"0");
  EXPECT_EQ(Output(L"if (\"\") print(\"t\"); else print(\"e\");"), L"e");
  EXPECT_EQ(Output(L"if (\"0\") print(\"t\"); else print(\"e\");"), L"t");
  EXPECT_EQ(Output(L"if ({}) print(\"t\");"), L"t");
  EXPECT_EQ(Output(L"if (0) if (1) print(\"a\"); else print(\"b\");"), L"");
  EXPECT_EQ(Output(L"if (1) if (0) print(\"a\"); else print(\"b\");"), L"b");
  // The condition is evaluated once, before the branch.
  EXPECT_EQ(Output(L"var n = 0; if ((n += 1) == 1) print(n); else print(\"e\");"), L"1");
}

// A block is prepared when it first runs, so that a block that never runs costs its parse alone;
// one that runs is prepared whole, the blocks inside it included. The statements are run one by
// one, not as a program, which would let go of their caches once they have run.
TEST_F(WalkerStatementTest, ABlockIsPreparedWhenItFirstRuns) {
  StartRun();
  const SyntaxTree tree = ParseText(L"var n = 0;\n"
                                    L"if (n) { n = 10; { n = 20; } }\n"
                                    L"while (n < 2) { n = n + 1; if (n > 5) { n = 30; } }",
                                    fileIndex_);
  int returnState = 0;
  for (antlr::RefAST statement = tree; statement; statement = statement->getNextSibling())
    Walker().executeStatement(statement, returnState);
  EXPECT_EQ(RootVariable(L"n").ToInt(), 2);
  const auto prepared = [](const LineAST* line) { return line->interpreterCache && line->interpreterCache->evaluate; };
  const LineAST* notRun = LineAST::AsLine(tree->getNextSibling().get())->FirstChildLine()->NextSiblingLine();
  ASSERT_EQ(notRun->NodeType(), CScriptWalker::BLOCK);
  EXPECT_TRUE(prepared(notRun));
  for (const LineAST* statement = notRun->FirstChildLine(); statement; statement = statement->NextSiblingLine())
    EXPECT_FALSE(prepared(statement));
  const LineAST* ran = LineAST::AsLine(tree->getNextSibling()->getNextSibling().get())->FirstChildLine()->NextSiblingLine();
  ASSERT_EQ(ran->NodeType(), CScriptWalker::BLOCK);
  const LineAST* neverTaken = ran->FirstChildLine()->NextSiblingLine()->FirstChildLine()->NextSiblingLine();
  ASSERT_EQ(neverTaken->NodeType(), CScriptWalker::BLOCK);
  EXPECT_TRUE(prepared(neverTaken->FirstChildLine()));
}

// A statement of a program runs once: once it has, its caches go, some 1 KB a statement of a
// script of a million. A statement that declares a function or a class keeps them: the function
// holds its prepared body. The tree itself stays, and what a later statement runs again (a
// function's body, a State's equation) is prepared again.
TEST_F(WalkerStatementTest, AProgramLetsGoOfTheCachesOfTheStatementsItRan) {
  StartRun();
  const SyntaxTree tree = ParseText(L"var n = 0;\n"
                                    L"function twice(a) { if (a > 0) { return a * 2; } return 0; };\n"
                                    L"while (n < 3) { n = n + twice(1); }\n"
                                    L"if (n) { function inner() { return 1; }; n = n + inner(); }\n"
                                    L"n = n + twice(n);",
                                    fileIndex_);
  Walker().Program(tree);
  EXPECT_EQ(RootVariable(L"n").ToInt(), 15);
  // Whether any node from the statement down holds a cache.
  const std::function<bool(const LineAST*, bool)> anyCache = [&](const LineAST* node, bool siblings) {
    for (; node; node = siblings ? node->NextSiblingLine() : nullptr) {
      if (node->interpreterCache || anyCache(node->FirstChildLine(), true)) return true;
    }
    return false;
  };
  std::vector<bool> cached;
  for (const LineAST* statement = LineAST::AsLine(tree.get()); statement; statement = statement->NextSiblingLine())
    cached.push_back(anyCache(statement, false));
  EXPECT_EQ(cached, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(WalkerStatementTest, BlocksHaveTheirOwnScope) {
  EXPECT_EQ(Error(L"{ var a = 1; print(a); }\nprint(a);"), L"test.orx (2, 7): E119: Unknown variable: 'a'");
  EXPECT_EQ(Run(L"{ var a = 1; print(a); }\nprint(a);").output, L"1");
  // A branch without braces declares in the enclosing scope.
  EXPECT_EQ(Output(L"if (1) var a = 3; print(a);"), L"3");
  // Assignments inside a block reach the outer variable.
  EXPECT_EQ(Output(L"var a = 1; { a = 2; { a += 3; } } print(a);"), L"5");
}

TEST_F(WalkerStatementTest, ObjectsKeepTheirIdentifiersWhetherOrNotAScopeIsMade) {
  // Blocks and loop passes whose statements declare nothing make no scope, but each still takes
  // the two identifiers of a scope and its factory, so that what is made among them is numbered
  // as it always was.
  Output(L"var keep = array(); var i = 0;\n"
         L"while (i < 2) { keep.append({i}); i++; }\n"
         L"for (i = 0; i < 2; i++) { var v = {i}; keep.append(v); }\n"
         L"if (1) { keep.append({9}); }\n"
         L"function f(n) { while (n > 0) { n--; } return {n}; };\n"
         L"keep.append(f(2));");
  auto* keep = dynamic_cast<CArray*>(RootVariable(L"keep").ToObject());
  ASSERT_NE(keep, nullptr);
  std::vector<std::int32_t> offsets;
  for (const value& element : keep->Elements()) {
    ASSERT_NE(element.ToObject(), nullptr);
    offsets.push_back(element.ToObject()->id - keep->id);
    EXPECT_EQ(element.ToObject()->ownerScopeId, 0);
  }
  EXPECT_EQ(offsets, (std::vector<std::int32_t>{5, 10, 15, 20, 23, 34}));
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
}

TEST_F(WalkerStatementTest, AScopesFactoryHasWhatTheEnclosingOneHadWhenTheScopeBegan) {
  // The copy is made when the factory is first used; the enclosing factory changed in between.
  EXPECT_EQ(Output(L"var f = factory;\n"
                   L"function g() { f.useDegrees = 1; return factory.useDegrees; };\n"
                   L"print(g(), \" \", factory.useDegrees);"),
            L"0 1");
  EXPECT_EQ(Output(L"var f = factory; factory.useDegrees = 1;\n"
                   L"{ var x; f.useDegrees = 0; print(factory.useDegrees); }\n"
                   L"print(factory.useDegrees);"),
            L"10");
}

TEST_F(WalkerStatementTest, AnErrorLeavesTheScopeAndAngleUnitWhereTheProgramStarted) {
  StartRun();
  root_.GetFactory()->useDegrees = true;
  g_useDegrees = false;
  EXPECT_THROW(Walker().Program(ParseText(L"{ var a; { var b; { var c; print(zz); } } }", fileIndex_)), CError);
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_TRUE(g_useDegrees);
  root_.GetFactory()->useDegrees = false;
  g_useDegrees = true;
  EXPECT_THROW(Walker().Program(ParseText(L"var i = 0; while (1) { i++; for (;;) { if (i) break; }; zz; }",
                                          fileIndex_)),
               CError);
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_FALSE(g_useDegrees);
}

TEST_F(WalkerStatementTest, EmptyControlledStatementsDoNothing) {
  // The parser leaves an empty controlled statement out of the tree; running it does nothing.
  EXPECT_EQ(Output(L"while (0) ; for (; 0; ) ; if (0) ; if (1) ;"), L"");
  EXPECT_EQ(Output(L"var i = 0; while ((i = i + 1) < 5) ; print(i);"), L"5");
  EXPECT_EQ(Output(L"var j; for (j = 0; j < 3; j++) ; print(j);"), L"3");
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
}

// Records each statement's position, and the current source line at the moment of the call.
class CLineRecordingHook : public CRecordingHook {
public:
  void OnStatement(const SourcePosition& position) override {
    CRecordingHook::OnStatement(position);
    linesAtCall.push_back(g_sourceLine.load());
  }
  std::vector<std::int32_t> linesAtCall;
};

TEST_F(WalkerStatementTest, TheHookSeesEveryStatementBeforeItsPositionIsCurrent) {
  CLineRecordingHook hook;
  Walker().SetStatementHook(&hook);
  Output(L"if (1)\n  print(1);\n{ var a = 2; }\nfunction f() { return 3; };\nf();");
  Walker().SetStatementHook(nullptr);
  const std::int32_t file = fileIndex_;
  // Conditions and initial values are no statements; a call's node is its "(".
  const std::vector<SourcePosition> expected = {{1, 1, file}, {2, 3, file}, {3, 1, file}, {3, 3, file},
                                                {4, 1, file}, {5, 2, file}, {4, 16, file}};
  EXPECT_EQ(hook.positions, expected);
  // The program makes the first position current, a body its own; other statements still see
  // the position of the last node entered before them.
  EXPECT_EQ(hook.linesAtCall, (std::vector<std::int32_t>{1, 1, 2, 3, 3, 4, 4}));
}

// A hook that ends the run at a given line, as a stop request does.
class CStoppingHook : public IStatementHook {
public:
  void OnStatement(const SourcePosition& position) override {
    if (position.line == stopLine) throw CError(kMsgUserStop);
  }
  std::int32_t stopLine = 0;
};

TEST_F(WalkerStatementTest, AStopFromTheHookEndsTheRunBeforeTheStatement) {
  CStoppingHook hook;
  hook.stopLine = 2;
  Walker().SetStatementHook(&hook);
  const RunOutcome outcome = Run(L"print(\"a\");\nprint(\"b\");");
  Walker().SetStatementHook(nullptr);
  EXPECT_EQ(outcome.output, L"a");
  // The hook runs before the statement's position becomes current.
  EXPECT_EQ(outcome.error, L"test.orx (1, 7): User stop");
}

// A hook with a common path, as execution control has one: a statement passes it unseen unless
// the breakpoint filter may hold its line or a bit of the attention word is set.
class CQuietHook : public IStatementHook {
public:
  explicit CQuietHook(const CBreakpointSet& breakpoints) { SetBreakpointFilter(&breakpoints); }
  void OnStatement(const SourcePosition& position) override { positions.push_back(position); }
  void Attend(bool on) { attention_.Set(CAttentionWord::kRunState, on); }
  std::size_t CallsOnLine(std::int32_t line) const {
    return static_cast<std::size_t>(
        std::count_if(positions.begin(), positions.end(), [&](const SourcePosition& p) { return p.line == line; }));
  }
  std::vector<SourcePosition> positions;
};

TEST_F(WalkerStatementTest, QuietStatementsPassTheHookUnseenExceptOnLinesWithBreakpointsAndNeverForLong) {
  // 2 statements, then 2 in each pass (the block and the increment).
  constexpr const wchar_t* kLoop = L"var i = 0;\nwhile (i < 3000) {\n  i++;\n}\n";
  constexpr std::size_t kStatements = 2 + 2 * 3000;
  constexpr std::size_t kPeriodic = kStatements / IStatementHook::kStatementsPerFullHook;
  CBreakpointSet breakpoints;
  CQuietHook hook(breakpoints);
  Walker().SetStatementHook(&hook);

  // Nothing pending: the hook still has its turn every so many statements (work due by time).
  Output(kLoop);
  EXPECT_GE(hook.positions.size(), kPeriodic);
  EXPECT_LE(hook.positions.size(), kPeriodic + 1);

  // A breakpoint on the loop's line (another file's same line does not count): every statement
  // on it reaches the hook.
  breakpoints.Set(fileIndex_ + 1, 3, true);
  hook.positions.clear();
  Output(kLoop);
  EXPECT_LE(hook.positions.size(), kPeriodic + 1);
  breakpoints.Set(fileIndex_, 3, true);
  hook.positions.clear();
  Output(kLoop);
  EXPECT_EQ(hook.CallsOnLine(3), 3000u);
  EXPECT_LE(hook.positions.size(), 3000 + kPeriodic + 1);

  // Something pending: every statement does.
  breakpoints.ClearFile(fileIndex_);
  hook.Attend(true);
  hook.positions.clear();
  Output(kLoop);
  EXPECT_EQ(hook.positions.size(), kStatements);
  Walker().SetStatementHook(nullptr);
}

TEST_F(WalkerStatementTest, AHookTakesTheBreakpointsItsSetHadBeforeAndTheSetForgetsAHookThatHasGone) {
  constexpr const wchar_t* kLoop = L"var i = 0;\nwhile (i < 3000) {\n  i++;\n}\n";
  constexpr std::size_t kPeriodic = (2 + 2 * 3000) / IStatementHook::kStatementsPerFullHook;
  CBreakpointSet breakpoints;
  breakpoints.Set(fileIndex_, 3, true);
  {
    CQuietHook hook(breakpoints);
    Walker().SetStatementHook(&hook);
    Output(kLoop);
    Walker().SetStatementHook(nullptr);
    EXPECT_EQ(hook.CallsOnLine(3), 3000u);
  }
  // The set changes after that hook has gone (the sanitizer build would see a write to it), and
  // a new hook, made once the set is empty, lets the statements pass again.
  breakpoints.Set(fileIndex_, 3, false);
  CQuietHook hook(breakpoints);
  Walker().SetStatementHook(&hook);
  Output(kLoop);
  Walker().SetStatementHook(nullptr);
  EXPECT_LE(hook.positions.size(), kPeriodic + 1);
}

// An object with a run-time member "pos" that stands for a built-in property holding an array:
// read in place mode it is the property's member reference, otherwise its value.
class CPositionedObject : public CScriptObject {
public:
  std::wstring AsTypeName() override { return L"Positioned"; }
  bool FindMember(const std::wstring& name, value& out, int mode, bool /*searchParents*/) override {
    if (name != L"pos") return false;
    if (mode == kAssign)
      out.SetMemberRef(CMemberRef::Property(this, &CScriptObject::GetPosition, &CScriptObject::SetPosition));
    else
      GetPosition(out);
    return true;
  }
  value& GetPosition(value& result) override {
    CMutexLock lock(g_sceneMutex);
    CScriptObject* array = NewArrayObject();
    for (double c : position) array->GetArrayValues()->push_back(value(c));
    result.SetObject(array);
    return result;
  }
  value& SetPosition(value& result, const value& newValue, bool /*binding*/) override {
    ++sets;
    const ValueList* elements = newValue.ToObject() ? newValue.ToObject()->GetArrayValues() : nullptr;
    for (std::size_t i = 0; elements && i < 3 && i < elements->size(); ++i) position[i] = (*elements)[i].ToDouble();
    newValue.CopyTo(result);
    return result;
  }
  double position[3] = {1, 2, 3};
  int sets = 0;
};

class WalkerWriteBackTest : public ScriptRunTest {
protected:
  // Runs the text with the object in the root variable "obj".
  RunOutcome RunWithObject(const std::wstring& text) {
    StartRun();
    root_.DeclareVariable(L"obj", value(static_cast<CScriptObject*>(&object_)), true);
    RunOutcome outcome;
    try {
      Walker().Program(ParseText(text, fileIndex_));
    } catch (...) {
      outcome.error = CurrentExceptionText();
    }
    outcome.output = frame_.PaneText(kOutputPane);
    return outcome;
  }
  std::wstring Position() const {
    return std::to_wstring(object_.position[0]) + L" " + std::to_wstring(object_.position[1]) + L" " +
           std::to_wstring(object_.position[2]);
  }
  CPositionedObject object_;
};

TEST_F(WalkerWriteBackTest, AssigningAnElementOfAPropertyWritesTheContainerBackOnce) {
  EXPECT_EQ(RunWithObject(L"obj.pos[1] = 5;").error, L"");
  EXPECT_EQ(object_.sets, 1);
  EXPECT_EQ(Position(), L"1.000000 5.000000 3.000000");
  EXPECT_EQ(RunWithObject(L"obj.pos[2] += 4; obj.pos[0]++;").error, L"");
  EXPECT_EQ(object_.sets, 3);
  EXPECT_EQ(Position(), L"2.000000 5.000000 7.000000");
  // A nested assignment writes back as each assignment ends.
  EXPECT_EQ(RunWithObject(L"var v; v = obj.pos[0] = 9;").error, L"");
  EXPECT_EQ(object_.sets, 4);
  EXPECT_EQ(Position(), L"9.000000 5.000000 7.000000");
}

TEST_F(WalkerWriteBackTest, ReadingOrCopyingAPropertyChangesNothing) {
  EXPECT_EQ(RunWithObject(L"print(obj.pos[1]); var p = obj.pos; p[0] = 8; print(p);").output, L"2{8, 2, 3}");
  EXPECT_EQ(object_.sets, 0);
  EXPECT_EQ(Position(), L"1.000000 2.000000 3.000000");
}

TEST_F(WalkerWriteBackTest, AWriteBackLeftByAnErrorIsDroppedAtTheNextStatement) {
  // The element's place was recorded, then the operation failed before the write-back.
  EXPECT_EQ(RunWithObject(L"obj.pos[0] /= 0;").error, L"test.orx (1, 9): E101: Divide by zero on operator '/='");
  EXPECT_EQ(object_.sets, 0);
  EXPECT_EQ(Walker().GetPendingWriteBackCount(), 1u);
  Walker().Program(ParseText(L"1;", fileIndex_));
  EXPECT_EQ(Walker().GetPendingWriteBackCount(), 0u);
  EXPECT_EQ(object_.sets, 0);
}

}  // namespace
