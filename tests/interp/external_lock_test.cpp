// The external lock on real threads: grants while idle, at the safe points of a running script,
// the sync modes, refusals, evaluation of external text, event handlers, and the faults of the
// hand-over (a stale resume, an owner that is gone, a run that ends while a lock waits).
//
// The thread that asks for a lock plays the user-interface thread: the test thread, or a thread of
// its own where the request waits for the script.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "interp/execution_control.h"
#include "script/member_ref.h"
#include "script/source_position.h"
#include "platform/text/utf8.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::CVariant;

constexpr platform::Milliseconds kLongMs = 30000;

// Counts for ever from line 4, once it has counted one and said so.
constexpr const wchar_t* kCounting = L"var n = 0;\nn++;\nprint(\"counting\", newline);\nwhile (1) { n++; }\n";

class ExternalLockTest : public ::testing::Test {
protected:
  ~ExternalLockTest() override {
    control_.reset();
    SetSourcePosition(-1, -1, -1);
  }

  std::int32_t Document(const std::wstring& text) { return host_.GetFileIndex(folder_.Write("main.orx", text)); }

  // Starts the script and waits until it has printed the line (or runs, when line is empty).
  void StartAndWaitFor(const std::wstring& text, const std::wstring& line = L"") {
    ASSERT_TRUE(control_->Start(Document(text)));
    ASSERT_TRUE(host_.WaitUntil([&] {
      if (line.empty()) return control_->GetRunState() == kRunRunning;
      for (const std::wstring& printed : host_.OutputLines())
        if (printed == line) return true;
      return false;
    }));
  }

  bool Printed(const std::wstring& line) {
    return host_.WaitUntil([&] {
      for (const std::wstring& printed : host_.OutputLines())
        if (printed == line) return true;
      return false;
    });
  }

  // Evaluates text inside the lock of cookie; the result (the error text goes to error).
  CVariant Evaluate(int cookie, const std::wstring& text, std::wstring* error = nullptr) {
    CVariant result;
    std::wstring message;
    control_->EvaluateExternal(message, cookie, text, result);
    if (error) *error = message;
    return result;
  }

  void StopAndWaitForEnd() {
    control_->OnStop();
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  }

  CTempFolder folder_;
  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

TEST_F(ExternalLockTest, WhileIdleTheLockIsGrantedAtOnceAndCounted) {
  const int cookie = control_->ExternalLock(0);
  EXPECT_GE(cookie, 1);
  EXPECT_LE(cookie, 32768);
  EXPECT_EQ(control_->GetRunState(), kRunExternal);
  EXPECT_EQ(control_->GetStatusText(), L"Ext");

  // Another request while one is held: only the held cookie counts up.
  EXPECT_EQ(control_->ExternalLock(0), 0);
  EXPECT_EQ(control_->ExternalLock(cookie + 1), 0);
  EXPECT_EQ(control_->ExternalLock(cookie), cookie);
  EXPECT_FALSE(control_->ExternalUnlock(cookie + 1));

  EXPECT_FALSE(control_->ExternalUnlock(cookie));
  EXPECT_EQ(control_->GetRunState(), kRunExternal);
  EXPECT_TRUE(control_->ExternalUnlock(cookie));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
  // No lock: only cookie 0 may ask for one.
  EXPECT_EQ(control_->ExternalLock(5), 0);
}

TEST_F(ExternalLockTest, ExternalTextRunsInTheRootWhileIdle) {
  const int cookie = control_->ExternalLock(0);
  std::wstring error;
  const CVariant answer = Evaluate(cookie, L"var q = 2; q * 21;", &error);
  EXPECT_EQ(answer.Type(), platform::VT_I4);
  EXPECT_EQ(answer.Integer(), 42);
  EXPECT_EQ(error, L"");
  // Declarations stay for the next text of the same lock.
  EXPECT_EQ(Evaluate(cookie, L"q + 1;").Integer(), 3);

  const CVariant list = Evaluate(cookie, L"{1, \"a\"};");
  ASSERT_TRUE(list.IsArray());
  ASSERT_EQ(list.Elements().size(), 2u);
  EXPECT_EQ(list.Elements()[1].Text(), L"a");

  const CVariant failed = Evaluate(cookie, L"var = 3;", &error);
  EXPECT_EQ(failed.Type(), platform::VT_EMPTY);
  EXPECT_EQ(error.rfind(L"External (1, ", 0), 0u) << platform::WideToUtf8(error);

  // The wrong cookie evaluates nothing.
  CVariant ignored;
  EXPECT_FALSE(control_->EvaluateExternal(error, cookie + 1, L"q = 7;", ignored));
  EXPECT_EQ(Evaluate(cookie, L"q;").Integer(), 2);
  control_->ExternalUnlock(cookie);
}

TEST_F(ExternalLockTest, ARunningScriptIsHeldAtItsNextStatementAndGoesOnAfterTheUnlock) {
  StartAndWaitFor(kCounting, L"counting");
  const int cookie = control_->ExternalLock(0);
  ASSERT_NE(cookie, 0);
  EXPECT_EQ(control_->GetRunState(), kRunExternal);

  // The script stands still: its variable reads the same twice, in the scope where it stands.
  const std::int64_t first = Evaluate(cookie, L"n;").Integer();
  EXPECT_GT(first, 0);
  EXPECT_EQ(Evaluate(cookie, L"n;").Integer(), first);

  EXPECT_TRUE(control_->ExternalUnlock(cookie));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int again = control_->ExternalLock(0);
  ASSERT_NE(again, 0);
  EXPECT_GT(Evaluate(again, L"n;").Integer(), first);
  control_->ExternalUnlock(again);
  StopAndWaitForEnd();
}

TEST_F(ExternalLockTest, ExternalTextHeldInsideACallSeesThatCallsParameter) {
  // Nearly every statement runs in a call of down, whose scope is made only when something needs
  // it: external text run where the script stands needs it.
  StartAndWaitFor(L"function down(k) { if (k < 1) return 0; return down(k - 1) + 1; };\n"
                  L"print(\"counting\", newline);\n"
                  L"while (1) { down(15); }\n",
                  L"counting");
  bool seen = false;
  for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
    const int cookie = control_->ExternalLock(0);
    ASSERT_NE(cookie, 0);
    std::wstring error;
    const CVariant k = Evaluate(cookie, L"k;", &error);
    // Held between two calls, where no k is defined, the next lock tries again.
    if (error.empty()) {
      seen = true;
      EXPECT_GE(k.Integer(), 0);
      EXPECT_LE(k.Integer(), 15);
      EXPECT_EQ(Evaluate(cookie, L"k - k;").Integer(), 0);
    }
    control_->ExternalUnlock(cookie);
  }
  EXPECT_TRUE(seen);
  StopAndWaitForEnd();
}

TEST_F(ExternalLockTest, AResumeLeftByAnIdleUnlockDoesNotEndTheNextGrant) {
  // Unlocks that resume nobody: an idle lock's, and cookie 0 without any lock.
  control_->ExternalUnlock(control_->ExternalLock(0));
  control_->ExternalUnlock(0);

  StartAndWaitFor(kCounting, L"counting");
  const int cookie = control_->ExternalLock(0, 10000);
  ASSERT_NE(cookie, 0) << "the grant was lost to a stale resume";
  // Held for real: the count does not move while the lock is held.
  const std::int64_t first = Evaluate(cookie, L"n;").Integer();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Evaluate(cookie, L"n;").Integer(), first);
  control_->ExternalUnlock(cookie);
  StopAndWaitForEnd();
}

TEST_F(ExternalLockTest, SyncOnceGrantsAtThatCallOnlyAndSyncNoneNever) {
  StartAndWaitFor(
      L"syncExtLock(SYNC_NONE);\n"
      L"var k = 0;\n"
      L"print(\"none\", newline);\n"
      L"while (k < 3000000) k++;\n"
      L"var r = syncExtLock(SYNC_ONCE);\n"
      L"print(\"r=\", r, newline);\n"
      L"while (k < 6000000) k++;\n",
      L"none");
  // Without a safe point the request waits: the script passes statements and does not stop. The
  // first loop is long enough for the request to be made before it ends, on a busy machine too.
  auto request = std::async(std::launch::async, [this] { return control_->ExternalLock(0); });
  const int cookie = request.get();
  ASSERT_NE(cookie, 0);
  EXPECT_EQ(Evaluate(cookie, L"k;").Integer(), 3000000);
  control_->ExternalUnlock(cookie);
  EXPECT_TRUE(Printed(L"r=1"));

  // SYNC_ONCE fell back to SYNC_NONE: the next request waits for the end of the run, and is
  // granted then instead of waiting for ever.
  const int later = control_->ExternalLock(0, kLongMs);
  ASSERT_NE(later, 0);
  EXPECT_EQ(Evaluate(later, L"k;").Integer(), 6000000);
  control_->ExternalUnlock(later);
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
}

TEST_F(ExternalLockTest, ARequestTimesOutOrIsRefusedByAStop) {
  StartAndWaitFor(L"syncExtLock(SYNC_NONE);\nprint(\"none\", newline);\nwhile (1) {}\n", L"none");
  EXPECT_EQ(control_->ExternalLock(0, 50), 0);
  EXPECT_EQ(control_->GetRunState(), kRunRunning);

  auto request = std::async(std::launch::async, [this] { return control_->ExternalLock(0); });
  EXPECT_EQ(request.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  control_->OnStop();
  EXPECT_EQ(request.get(), 0);
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
}

TEST_F(ExternalLockTest, AStopWhileTheLockIsHeldEndsTheRunAndTheLateUnlockChangesNothing) {
  StartAndWaitFor(kCounting, L"counting");
  const int cookie = control_->ExternalLock(0);
  ASSERT_NE(cookie, 0);
  control_->OnStop();
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(host_.OutputLines().back().find(L"User stop") != std::wstring::npos, true);
  EXPECT_FALSE(control_->ExternalUnlock(cookie));
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
}

TEST_F(ExternalLockTest, ALockWhoseOwnerIsGoneIsReleasedWhateverItsCount) {
  StartAndWaitFor(kCounting, L"counting");
  const int cookie = control_->ExternalLock(0);
  ASSERT_EQ(control_->ExternalLock(cookie), cookie);
  const std::int64_t held = Evaluate(cookie, L"n;").Integer();
  EXPECT_TRUE(control_->ReleaseExternalLock(cookie));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  EXPECT_FALSE(control_->ReleaseExternalLock(cookie));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int next = control_->ExternalLock(0);
  ASSERT_NE(next, 0);
  EXPECT_GT(Evaluate(next, L"n;").Integer(), held);
  control_->ExternalUnlock(next);
  StopAndWaitForEnd();
}

TEST_F(ExternalLockTest, EventHandlersRunHeldAndTheirErrorsReachTheOutputPane) {
  StartAndWaitFor(
      L"var seen = 0;\n"
      L"function onEvent(a, b) { seen = a; print(\"event \", a, \" \", b, newline); return a + 1; };\n"
      L"function failing(a) { return a / nothing; };\n"
      L"print(\"ready\", newline);\n"
      L"while (1) { }\n",
      L"ready");
  const auto handlerNamed = [this](const wchar_t* name) {
    return [this, name](value& handler) {
      return control_->GetRootContext().Lookup(name, handler, 0, false);
    };
  };
  const value result = control_->CallEventHandler(handlerNamed(L"onEvent"), {CVariant::I4(7), CVariant::Bstr(L"x")});
  EXPECT_EQ(result.ToInt(), 8);
  EXPECT_TRUE(Printed(L"event 7 x"));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);

  const value failed = control_->CallEventHandler(handlerNamed(L"failing"), {CVariant::I4(1)});
  EXPECT_EQ(failed.GetType(), value::kEmpty);
  EXPECT_TRUE(host_.WaitUntil([&] {
    for (const std::wstring& line : host_.OutputLines())
      if (line.find(L"nothing") != std::wstring::npos) return true;
    return false;
  }));

  // No handler: nothing waits for the script.
  EXPECT_EQ(control_->CallEventHandler([](value&) { return false; }, {}).GetType(), value::kEmpty);
  StopAndWaitForEnd();
}

}  // namespace
