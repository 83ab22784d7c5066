#include "script/global_mutexes.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

using platform::kInfinite;
using platform::WaitResult;

// Generous enough that a loaded machine never turns an expected success into a time-out.
constexpr platform::Milliseconds kLong = 5000;

// Whether a thread other than the caller can obtain the mutex within timeoutMs (released again).
bool OtherThreadObtains(platform::RecursiveMutex& mutex, platform::Milliseconds timeoutMs) {
  return std::async(std::launch::async, [&] {
           CMutexLock lock(mutex, timeoutMs);
           return lock.IsHeld();
         }).get();
}

TEST(CMutexLockTest, ReleasesWhenAnExceptionLeavesTheScope) {
  EXPECT_THROW(
      {
        CMutexLock lock(g_graphMutex);
        ASSERT_TRUE(lock.IsHeld());
        throw std::runtime_error("script error");
      },
      std::runtime_error);
  EXPECT_TRUE(OtherThreadObtains(g_graphMutex, kLong));
}

TEST(CMutexLockTest, TimedLockFromAnotherThreadSkipsItsWorkWhileHeld) {
  CMutexLock owner(g_renderStateMutex);
  ASSERT_TRUE(owner.IsHeld());

  const bool workDone = std::async(std::launch::async, [] {
                          CMutexLock lock(g_renderStateMutex, 10);
                          if (!lock.IsHeld()) return false;
                          return true;  // the guarded work would run here
                        }).get();
  EXPECT_FALSE(workDone);

  // The failed lock released nothing: the owner still holds the mutex.
  EXPECT_FALSE(OtherThreadObtains(g_renderStateMutex, 30));
  owner.Unlock();
  EXPECT_TRUE(OtherThreadObtains(g_renderStateMutex, kLong));
}

TEST(CMutexLockTest, EarlyUnlockReleasesOnceOnly) {
  ASSERT_EQ(g_outputMutex.Wait(), WaitResult::Signalled);  // an outer level that must survive
  {
    CMutexLock lock(g_outputMutex);
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
    lock.Unlock();
  }
  EXPECT_FALSE(OtherThreadObtains(g_outputMutex, 30));
  g_outputMutex.Release();
  EXPECT_TRUE(OtherThreadObtains(g_outputMutex, kLong));
}

TEST(SceneMutexTest, OwnerWaitsAgainWithoutBlocking) {
  CMutexLock stretch(g_sceneMutex);
  ASSERT_TRUE(stretch.IsHeld());

  // As registering a new object does from inside a held stretch.
  bool held = false;
  WaitSceneMutex(kInfinite, held);
  EXPECT_TRUE(held);
  ReleaseSceneMutex(held);

  bool timedHeld = false;
  WaitSceneMutex(100, timedHeld);
  EXPECT_TRUE(timedHeld);
  ReleaseSceneMutex(timedHeld);

  // The inner releases balanced the inner waits: the stretch still owns the mutex.
  EXPECT_FALSE(OtherThreadObtains(g_sceneMutex, 30));
  stretch.Unlock();
  EXPECT_TRUE(OtherThreadObtains(g_sceneMutex, kLong));
}

TEST(SceneMutexTest, TimedWaitWhileAnotherThreadHoldsLeavesTheFlagFalse) {
  bool ownerHeld = false;
  WaitSceneMutex(kInfinite, ownerHeld);
  ASSERT_TRUE(ownerHeld);

  const bool collectorHeld = std::async(std::launch::async, [] {
                               bool held = true;  // must be overwritten by the failed wait
                               WaitSceneMutex(100, held);
                               ReleaseSceneMutex(held);
                               return held;
                             }).get();
  EXPECT_FALSE(collectorHeld);

  // Releasing with a false flag touches nothing: the mutex stays with its owner.
  ReleaseSceneMutex(false);
  EXPECT_FALSE(OtherThreadObtains(g_sceneMutex, 30));
  ReleaseSceneMutex(ownerHeld);
  EXPECT_TRUE(OtherThreadObtains(g_sceneMutex, kLong));
}

TEST(RenderViewMutexTest, HeldFlagPairGuardsAgainstOtherThreads) {
  bool held = false;
  WaitRenderViewMutex(held);
  ASSERT_TRUE(held);
  EXPECT_FALSE(OtherThreadObtains(g_renderViewMutex, 30));

  ReleaseRenderViewMutex(false);
  EXPECT_FALSE(OtherThreadObtains(g_renderViewMutex, 30));

  ReleaseRenderViewMutex(held);
  EXPECT_TRUE(OtherThreadObtains(g_renderViewMutex, kLong));
}

}  // namespace
