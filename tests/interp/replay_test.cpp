// Replay of recorded frames on the replay thread: fixed speeds and real time, with and without a
// render view, pause and resume, stop, and closing the control during a replay. The frames are
// recorded directly (times chosen by the test) from a placed object that notes when each frame
// reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interp/execution_control.h"
#include "scene/graphic_object.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/state_record.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr platform::Milliseconds kLongMs = 30000;
// How late a busy machine may wake a sleeping thread: a frame is late only beyond one frame and
// this (early frames have no such allowance: waking late never makes a frame early).
constexpr double kSchedulingSlackS = 0.25;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A placed object that notes every frame applied to it: the frame's time and when it came.
class CReplayProbe : public CGraphicObject {
public:
  struct Applied {
    double frameTime;  // s
    Clock::time_point at;
  };
  void RestoreDeviceObjects(platform::gfx::Device*) override {}
  void ApplyRecord(const CStateRecord& record) override {
    CGraphicObject::ApplyRecord(record);
    std::lock_guard lock(mutex_);
    applied_.push_back({record.time, Clock::now()});
  }
  std::vector<Applied> AppliedFrames() const {
    std::lock_guard lock(mutex_);
    return applied_;
  }
  std::size_t AppliedCount() const { return AppliedFrames().size(); }

private:
  mutable std::mutex mutex_;
  std::vector<Applied> applied_;
};

// A render view that also notes how many frames the object had received at each drawn frame.
class CCountingView : public CFakeRenderView {
public:
  CCountingView(std::vector<std::wstring>& log, CReplayProbe*& probe) : CFakeRenderView(log), probe_(probe) {}
  int WaitFrame(bool capture) override {
    appliedAtDraw.push_back(probe_->AppliedCount());
    return CFakeRenderView::WaitFrame(capture);
  }
  std::vector<std::size_t> appliedAtDraw;  // replay thread; read after the replay ended

private:
  CReplayProbe*& probe_;
};

class ReplayTest : public ::testing::Test {
protected:
  ReplayTest() {
    CRootContext& root = control_->GetRootContext();
    auto* probe = new CReplayProbe;
    root.RegisterObject(probe);
    root.DeclareVariable(L"p", value(static_cast<CScriptObject*>(probe)), false);
    probe_ = probe;
  }
  ~ReplayTest() override {
    control_.reset();
    CMutexLock lock(g_renderViewMutex);
    g_renderView = nullptr;
    g_simTime = 0.0;
  }

  // Records count frames spacing seconds apart, the object moving in every one.
  void Record(int count, double spacing) {
    for (int i = 0; i < count; ++i) {
      g_simTime = i * spacing;
      probe_->Translate(Vector3{1, 0, 0}, false);
      control_->GetRootContext().RecordFrame();
    }
    g_simTime = 0.0;
  }
  void InstallView() {
    CMutexLock lock(g_renderViewMutex);
    g_renderView = &view_;
  }
  // Starts the replay at the speed and returns when it started.
  Clock::time_point Replay(int speed) {
    control_->SetReplaySpeed(speed);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(control_->StartReplay());
    return start;
  }
  void WaitForEnd() {
    ASSERT_TRUE(control_->WaitForReplayEnd(kLongMs));
    EXPECT_EQ(control_->GetRunState(), kRunIdle);
  }
  bool WaitForApplied(std::size_t count) {
    const Clock::time_point start = Clock::now();
    while (probe_->AppliedCount() < count) {
      if (SecondsSince(start) > 30.0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool WaitForViewLog(const std::wstring& entry) {
    const Clock::time_point start = Clock::now();
    for (;;) {
      const std::vector<std::wstring> log = view_.LogCopy();
      if (std::find(log.begin(), log.end(), entry) != log.end()) return true;
      if (SecondsSince(start) > 30.0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool WaitForState(int state) {
    return control_->WaitForRunState([state](int s) { return s == state; }, kLongMs);
  }

  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
  CReplayProbe* probe_ = nullptr;  // held by the root variable p
  std::vector<std::wstring> viewLog_;
  CCountingView view_{viewLog_, probe_};
};

// --- Fixed speeds --------------------------------------------------------------------------------

TEST_F(ReplayTest, TwentyToOneAppliesTwentyFramesDrawsThemThenAppliesTheRestAndEnds) {
  Record(30, 0.1);
  InstallView();
  Replay(20);
  WaitForEnd();
  EXPECT_EQ(probe_->AppliedCount(), 30u);
  // The second pass runs past the end: its ten frames are applied but not drawn.
  EXPECT_EQ(view_.appliedAtDraw, (std::vector<std::size_t>{20}));
  EXPECT_EQ(view_.LogCopy(), (std::vector<std::wstring>{L"rendering off", L"update objects reset",
                                                         L"wait frame capture", L"close capture", L"rendering on"}));
  EXPECT_NEAR(g_simTime.load(), 2.9, 1e-12);
  EXPECT_EQ(probe_->Position().x, 30.0);  // the object stands at the last frame
}

TEST_F(ReplayTest, WithoutARenderViewTheFramesAreStillApplied) {
  Record(12, 0.1);
  Replay(5);
  WaitForEnd();
  EXPECT_EQ(probe_->AppliedCount(), 12u);
}

TEST_F(ReplayTest, AnEmptyRecordingEndsAtOnce) {
  InstallView();
  Replay(0);
  WaitForEnd();
  EXPECT_EQ(probe_->AppliedCount(), 0u);
  EXPECT_EQ(view_.appliedAtDraw.size(), 0u);
  // It can be started again.
  Replay(1);
  WaitForEnd();
}

// --- Real time -----------------------------------------------------------------------------------

TEST_F(ReplayTest, RealTimeNeverAppliesAFrameBeforeItsTimeNorFallsAFrameBehind) {
  const struct {
    int frames;
    double spacing;
  } cases[] = {{20, 0.05}, {3, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spacing);
    control_->GetRootContext().ClearFrames();
    Record(c.frames, c.spacing);
    const std::size_t before = probe_->AppliedCount();
    const Clock::time_point start = Replay(0);
    WaitForEnd();
    const std::vector<CReplayProbe::Applied> applied = probe_->AppliedFrames();
    ASSERT_EQ(applied.size() - before, static_cast<std::size_t>(c.frames));
    for (std::size_t i = before; i < applied.size(); ++i) {
      const double wall = std::chrono::duration<double>(applied[i].at - start).count();
      EXPECT_LE(applied[i].frameTime, wall) << "frame at " << applied[i].frameTime << " s came early";
      EXPECT_LE(wall - applied[i].frameTime, c.spacing + kSchedulingSlackS)
          << "frame at " << applied[i].frameTime << " s came late";
    }
    EXPECT_GE(SecondsSince(start), (c.frames - 1) * c.spacing);
  }
}

TEST_F(ReplayTest, PauseThenStartContinuesFromThePausedFrame) {
  Record(40, 0.05);
  const Clock::time_point start = Replay(0);
  ASSERT_TRUE(WaitForApplied(8));
  ASSERT_TRUE(control_->OnPauseReplay());
  ASSERT_TRUE(WaitForState(kRunReplayPaused));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the loop is surely asleep in the pause
  const double pausedTime = g_simTime.load();
  const std::size_t appliedInPause = probe_->AppliedCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(probe_->AppliedCount(), appliedInPause);
  const Clock::time_point resumed = Clock::now();
  ASSERT_TRUE(control_->StartReplay());
  WaitForEnd();
  // After the resume the recording runs on from the paused frame at real pace, never ahead of
  // the paused time plus the time since the resume.
  const std::vector<CReplayProbe::Applied> applied = probe_->AppliedFrames();
  ASSERT_EQ(applied.size(), 40u);
  for (std::size_t i = appliedInPause; i < applied.size(); ++i) {
    const double sinceResume = std::chrono::duration<double>(applied[i].at - resumed).count();
    EXPECT_LE(applied[i].frameTime - pausedTime, sinceResume + 0.05) << "frame at " << applied[i].frameTime;
  }
  EXPECT_GE(SecondsSince(start), 39 * 0.05 + 0.6);
}

TEST_F(ReplayTest, SwitchingToRealTimeContinuesFromTheFrameShownWithoutAJump) {
  // 1:1 with a drawing of 20 ms plays five times faster than the recording.
  Record(30, 0.1);
  view_.frameMs = 20;
  InstallView();
  Replay(1);
  ASSERT_TRUE(WaitForApplied(5));
  control_->SetReplaySpeed(-1);  // no selection: 1:1 stays
  ASSERT_TRUE(WaitForApplied(10));
  const Clock::time_point switched = Clock::now();
  const double switchedAt = g_simTime.load();
  const std::size_t appliedBefore = probe_->AppliedCount();
  control_->SetReplaySpeed(0);
  WaitForEnd();
  const std::vector<CReplayProbe::Applied> applied = probe_->AppliedFrames();
  ASSERT_EQ(applied.size(), 30u);
  // The frame shown when the switch came in may be one later than the one read here.
  for (std::size_t i = appliedBefore; i < applied.size(); ++i) {
    const double sinceSwitch = std::chrono::duration<double>(applied[i].at - switched).count();
    const double played = applied[i].frameTime - switchedAt;
    EXPECT_LE(played, sinceSwitch + 0.1 + 0.01) << "frame at " << applied[i].frameTime << " s came early";
    EXPECT_LE(sinceSwitch - played, 0.1 + kSchedulingSlackS) << "frame at " << applied[i].frameTime << " s came late";
  }
}

// --- Stop and close ------------------------------------------------------------------------------

TEST_F(ReplayTest, StopWhilePausedEndsAfterTheSleepAndOnePass) {
  Record(100, 0.05);
  InstallView();
  Replay(0);
  ASSERT_TRUE(WaitForApplied(3));
  ASSERT_TRUE(control_->OnPauseReplay());
  ASSERT_TRUE(WaitForState(kRunReplayPaused));
  // The pause lets the render thread draw on its own; the loop then sleeps.
  ASSERT_TRUE(WaitForViewLog(L"dirty"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Clock::time_point stopped = Clock::now();
  ASSERT_TRUE(control_->OnStopReplay());
  EXPECT_EQ(control_->GetRunState(), kRunReplayStopRequested);
  ASSERT_TRUE(WaitForState(kRunIdle));
  EXPECT_LT(SecondsSince(stopped), 0.5);
  WaitForEnd();
  // The end closes the capture and lets the render thread draw on its own again.
  const std::vector<std::wstring> log = view_.LogCopy();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::wstring>(log.end() - 2, log.end()),
            (std::vector<std::wstring>{L"close capture", L"rendering on"}));
  EXPECT_LT(probe_->AppliedCount(), 100u);
}

TEST_F(ReplayTest, StopWhilePlayingWithoutARenderViewEndsAfterTheNextPass) {
  Record(5, 1.0);
  Replay(0);
  ASSERT_TRUE(WaitForApplied(1));
  const Clock::time_point stopped = Clock::now();
  ASSERT_TRUE(control_->OnStopReplay());
  ASSERT_TRUE(WaitForState(kRunIdle));
  EXPECT_LT(SecondsSince(stopped), 0.5);
  WaitForEnd();
  EXPECT_LT(probe_->AppliedCount(), 5u);
}

TEST_F(ReplayTest, ClosingTheControlDuringAReplayReapsTheReplayThread) {
  Record(10, 1.0);
  Replay(0);
  ASSERT_TRUE(WaitForApplied(1));
  const Clock::time_point closing = Clock::now();
  control_.reset();  // a thread left unjoined would end the test program here
  EXPECT_LT(SecondsSince(closing), 1.0);
}

}  // namespace
