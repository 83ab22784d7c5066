// `eval`: texts parsed on their own and executed in the calling scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/eval_text.h"
#include "interp/run_error_text.h"
#include "lang/script_parsing.h"
#include "script/context.h"
#include "script/member_ref.h"
#include "script/source_position.h"
#include "tests/interp/script_run_fixture.h"

namespace {

// Records, for every statement, its position and whether it came from eval text.
class CEvalRecordingHook : public IStatementHook {
public:
  void OnStatement(const SourcePosition& position) override {
    positions.push_back(position);
    insideEval.push_back(IsEvaluatingText());
  }
  std::vector<SourcePosition> positions;
  std::vector<bool> insideEval;
};

class EvalTextTest : public ScriptRunTest {
protected:
  EvalTextTest() {
    StartRun();
    // eval is called from a statement of the test document.
    SetSourcePosition(fileIndex_, 5, 1);
  }

  // The text of the error that eval raises; "" when it raises none.
  std::wstring ErrorOf(const std::vector<std::wstring>& texts) {
    try {
      EvaluateTexts(Walker(), texts, &root_);
    } catch (...) {
      return CurrentExceptionText();
    }
    return L"";
  }

  std::wstring Prefix(int line) { return std::wstring(kFileName) + L" (" + std::to_wstring(line) + L", "; }
};

TEST_F(EvalTextTest, TextsRunInTheCallingScopeAndTheLastValueIsTheResult) {
  CContext* calling = CContext::NewChild(&root_, nullptr);
  const value result = EvaluateTexts(Walker(), {L"var t = 6;", L"t * 7"}, calling);
  EXPECT_EQ(result.ToString(), L"42");
  ASSERT_EQ(calling->variables.count(L"t"), 1u);
  EXPECT_EQ(calling->variables.at(L"t").ToString(), L"6");
  EXPECT_EQ(root_.variables.count(L"t"), 0u);
  // The walker is back in the scope it was in.
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  calling->Pop();
}

TEST_F(EvalTextTest, EachTextRunsInTurnAndTextsWithoutStatementsLeaveTheResult) {
  EXPECT_EQ(EvaluateTexts(Walker(), {L"2 + 3", L"4 * 5"}, &root_).ToString(), L"20");
  EXPECT_EQ(EvaluateTexts(Walker(), {L"4 * 5", L"// nothing"}, &root_).ToString(), L"20");
  EXPECT_EQ(EvaluateTexts(Walker(), {}, &root_).GetType(), value::kEmpty);
  EXPECT_EQ(EvaluateTexts(Walker(), {L""}, &root_).GetType(), value::kEmpty);
}

TEST_F(EvalTextTest, ArgumentsAreEvaluatedAsTheirText) {
  // A double prints with three significant digits, and that text is what runs.
  EXPECT_EQ(EvaluateArguments(Walker(), {value(3.14159)}, &root_).ToString(), L"3.14");
  EXPECT_EQ(EvaluateArguments(Walker(), {value(L"1 + 1"), value(L"\"x\"")}, &root_).ToString(), L"x");
}

TEST_F(EvalTextTest, ErrorsNameTheCallingFileAndTheLineWithinTheText) {
  const std::wstring syntax = ErrorOf({L"1 +"});
  EXPECT_EQ(syntax.rfind(Prefix(1), 0), 0u) << syntax;
  const std::wstring unknown = ErrorOf({L"var q = 1;\nq + nowhere"});
  EXPECT_EQ(unknown.rfind(Prefix(2), 0), 0u) << unknown;
  EXPECT_NE(unknown.find(L"nowhere"), std::wstring::npos) << unknown;
  EXPECT_EQ(ErrorOf({L"#include \"other.orx\""}), Prefix(1) + L"1): Including not possible");
}

TEST_F(EvalTextTest, ATextEvaluatedAgainRunsWhereItIsCalledAndRaisesItsErrorsAgain) {
  // Declared in each calling scope; read from each.
  CContext* first = CContext::NewChild(&root_, nullptr);
  CContext* second = CContext::NewChild(first, nullptr);
  EvaluateTexts(Walker(), {L"var t = 3;"}, first);
  EvaluateTexts(Walker(), {L"var t = 4;"}, second);
  EXPECT_EQ(EvaluateTexts(Walker(), {L"t * 2"}, second).ToString(), L"8");
  EXPECT_EQ(EvaluateTexts(Walker(), {L"t * 2"}, first).ToString(), L"6");
  second->Pop();
  first->Pop();
  // Where the name is not, the text that found it before raises E119, at the text's own position.
  const std::wstring unknown = ErrorOf({L"t * 2"});
  EXPECT_EQ(unknown, Prefix(1) + L"1): E119: Unknown variable: 't'");
  // A text that does not parse raises the same error each time.
  const std::wstring syntax = ErrorOf({L"1 +"});
  EXPECT_FALSE(syntax.empty());
  EXPECT_EQ(ErrorOf({L"1 +"}), syntax);
  // Under another file's index, the same text's errors name that file.
  const std::int32_t other = frame_.GetFileIndex(L"other.orx");
  SetSourcePosition(other, 2, 1);
  EXPECT_EQ(ErrorOf({L"t * 2"}), L"other.orx (1, 1): E119: Unknown variable: 't'");
}

TEST_F(EvalTextTest, StatementsOfTheTextAreMarkedAsEvalTextForTheHook) {
  CEvalRecordingHook hook;
  Walker().SetStatementHook(&hook);
  EvaluateTexts(Walker(), {L"var a = 1;\nvar b = 2;"}, &root_);
  Walker().Program(ParseText(L"var c = 3;", fileIndex_));
  Walker().SetStatementHook(nullptr);

  ASSERT_EQ(hook.positions.size(), 3u);
  EXPECT_EQ(hook.positions[0], (SourcePosition{1, 1, fileIndex_}));
  EXPECT_EQ(hook.positions[1], (SourcePosition{2, 1, fileIndex_}));
  EXPECT_EQ(hook.insideEval, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(IsEvaluatingText());
}

TEST_F(EvalTextTest, AnErrorLeavesNeitherTheScopeNorTheEvalMarkBehind) {
  CContext* calling = CContext::NewChild(&root_, nullptr);
  EXPECT_THROW(EvaluateTexts(Walker(), {L"missing()"}, calling), CError);
  EXPECT_EQ(Walker().GetCurrentScope(), &root_);
  EXPECT_FALSE(IsEvaluatingText());
  calling->Pop();
}

TEST_F(EvalTextTest, TextThatEvaluatesItselfStopsAtTheCallLimit) {
  Walker().Program(ParseText(L"var n = 0; var s = \"n++; eval(s)\";", fileIndex_));
  const std::wstring error = ErrorOf({L"eval(s)"});
  EXPECT_NE(error.find(L"E125: Stack overflow"), std::wstring::npos) << error;
  // 21 levels ran (the test's own text and 20 that counted); the 22nd is the overflow. The depth
  // is back where it was.
  EXPECT_EQ(root_.variables.at(L"n").ToString(), L"20");
  EXPECT_EQ(g_callDepth, 0);
  // Calls and evals share the limit: a function that evals its own call.
  Walker().Program(ParseText(L"function f() { return eval(\"f()\"); };", fileIndex_));
  EXPECT_NE(ErrorOf({L"f()"}).find(L"E125: Stack overflow"), std::wstring::npos);
  EXPECT_EQ(g_callDepth, 0);
}

}  // namespace
