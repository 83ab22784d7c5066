/*
 * Exercises the mutex, event and timer, alone and through WaitForAny, with real threads and real
 * time. Elapsed time is checked against lower bounds, because a busy machine can make a wait
 * longer but must not make it end early. Short sleeps give other threads time to block, and waits
 * expected to succeed get a long time-out. Threads come from std::async, whose futures wait for
 * the thread when destroyed, so objects captured by reference must be declared before them.
 */
#include "platform/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous enough that a loaded machine never turns an expected success into a time-out.
constexpr Milliseconds kLong = 5000;

// Rounds down to whole milliseconds, so 49.9 ms counts as 49 and does not meet a bound of 50.
milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Runs a wait on another thread (ownership of a mutex is per thread) and returns its result.
WaitResult WaitFromOtherThread(RecursiveMutex& mutex, Milliseconds timeoutMs) {
  // The async policy forces a new thread; a deferred call would run on the caller, which may own
  // the mutex and would simply re-enter it. A successful wait is released on that same thread, as
  // only the owner can, and get() blocks until all of this is done.
  return std::async(std::launch::async, [&] {
           const WaitResult result = mutex.Wait(timeoutMs);
           if (result == WaitResult::Signalled) mutex.Release();
           return result;
         }).get();
}

// --- RecursiveMutex ----------------------------------------------------------------------------

TEST(RecursiveMutexTest, OwnerReentersAndOthersWaitForTheLastRelease) {
  RecursiveMutex mutex;
  ASSERT_EQ(mutex.Wait(), WaitResult::Signalled);
  ASSERT_EQ(mutex.Wait(100), WaitResult::Signalled);  // must not block on its own mutex

  EXPECT_EQ(WaitFromOtherThread(mutex, 50), WaitResult::TimedOut);
  mutex.Release();
  EXPECT_EQ(WaitFromOtherThread(mutex, 50), WaitResult::TimedOut);  // one level still owned
  mutex.Release();
  EXPECT_EQ(WaitFromOtherThread(mutex, kLong), WaitResult::Signalled);
}

TEST(RecursiveMutexTest, TimedWaitTimesOutWhileHeldAndSucceedsAfterRelease) {
  RecursiveMutex mutex;
  ASSERT_EQ(mutex.Wait(), WaitResult::Signalled);

  const auto start = Clock::now();
  EXPECT_EQ(WaitFromOtherThread(mutex, 60), WaitResult::TimedOut);
  // Allows 10 ms less than the time-out that was asked for.
  EXPECT_GE(Since(start), milliseconds(50));

  // A waiter already blocked when the owner lets go gets the mutex.
  std::promise<void> waiting;
  // The promise shows only that the thread has started, not that it is blocked in Wait, so the
  // sleep below gives it time to get there. If it is still late, it finds a free mutex and the
  // test passes all the same.
  auto result = std::async(std::launch::async, [&] {
    waiting.set_value();
    const WaitResult r = mutex.Wait(kLong);
    if (r == WaitResult::Signalled) mutex.Release();
    return r;
  });
  waiting.get_future().wait();
  std::this_thread::sleep_for(milliseconds(30));
  mutex.Release();
  EXPECT_EQ(result.get(), WaitResult::Signalled);
}

// --- Event -------------------------------------------------------------------------------------

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event event(Event::ResetMode::Manual);
  EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
  event.Set();
  // Waits with a zero time-out only poll; three successes in a row show that a wait does not clear
  // a manual event.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.Wait(20), WaitResult::TimedOut);
}

TEST(EventTest, ManualResetReleasesEveryWaiter) {
  Event event(Event::ResetMode::Manual);
  std::vector<std::future<WaitResult>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(std::async(std::launch::async, [&] { return event.Wait(kLong); }));
  }
  // Lets the waiters block before Set. One that comes later succeeds too, because the event stays
  // set, so slow scheduling cannot fail the test.
  std::this_thread::sleep_for(milliseconds(30));
  event.Set();
  for (auto& waiter : waiters) EXPECT_EQ(waiter.get(), WaitResult::Signalled);
}

// Asking IsSet twice shows that looking leaves the event set; only the wait takes the signal,
// which the second poll then misses.
TEST(EventTest, AutoResetIsConsumedByOneWaitAndIsSetDoesNotConsume) {
  Event event(Event::ResetMode::Auto, /*initiallySet=*/true);
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.IsSet());
  EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(EventTest, AutoResetReleasesExactlyOneOfTwoWaitingThreads) {
  Event event(Event::ResetMode::Auto);
  std::atomic<int> started{0};
  // The count rises before the wait, so reaching 2 means both threads run, not that both are
  // blocked; the 20 ms sleep covers the rest. The limit of 400 ms lets the thread that gets no
  // signal return.
  auto waitOnce = [&] {
    ++started;
    return event.Wait(400);
  };
  auto first = std::async(std::launch::async, waitOnce);
  auto second = std::async(std::launch::async, waitOnce);
  while (started < 2) std::this_thread::yield();
  std::this_thread::sleep_for(milliseconds(20));
  event.Set();

  // Adds the two comparisons as 0 or 1. One of the get() calls lasts until the losing thread times
  // out.
  const int released = (first.get() == WaitResult::Signalled) + (second.get() == WaitResult::Signalled);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, WaitWakesWhenAnotherThreadSets) {
  Event event(Event::ResetMode::Auto);
  auto setter = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(milliseconds(30));
    event.Set();
  });
  EXPECT_EQ(event.Wait(kLong), WaitResult::Signalled);
  setter.get();
}

// --- WaitForAny --------------------------------------------------------------------------------

TEST(WaitForAnyTest, ReturnsMinusOneWhenTheTimeRunsOut) {
  // One event of each reset mode, neither of them set, so no wait here can succeed.
  Event a(Event::ResetMode::Auto);
  Event b(Event::ResetMode::Manual);
  const auto start = Clock::now();
  EXPECT_EQ(WaitForAny({&a, &b}, 50), -1);
  EXPECT_GE(Since(start), milliseconds(45));
  EXPECT_EQ(WaitForAny({&a, &b}, 0), -1);
}

// Which of three events (auto, auto, manual) are set before the wait, and what the wait reports.
struct FirstSignalledCase {
  // The flags are the initial states, in the order the events are passed to WaitForAny; the index
  // is -1 when none is set.
  bool setAuto0, setAuto1, setManual2;
  int expectedIndex;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the case, instead of
// dumping the bytes of the struct.
void PrintTo(const FirstSignalledCase& c, std::ostream* os) {
  *os << "set={" << c.setAuto0 << "," << c.setAuto1 << "," << c.setManual2 << "} expect "
      << c.expectedIndex;
}

class WaitForAnyOrderTest : public ::testing::TestWithParam<FirstSignalledCase> {};

TEST_P(WaitForAnyOrderTest, FirstInArgumentOrderWinsAndOnlyItIsConsumed) {
  const FirstSignalledCase& c = GetParam();
  Event auto0(Event::ResetMode::Auto, c.setAuto0);
  Event auto1(Event::ResetMode::Auto, c.setAuto1);
  Event manual2(Event::ResetMode::Manual, c.setManual2);

  // With a zero time-out the initial states alone decide the result.
  EXPECT_EQ(WaitForAny({&auto0, &auto1, &manual2}, 0), c.expectedIndex);

  // The winner's auto reset is consumed; every other event keeps its state.
  EXPECT_EQ(auto0.IsSet(), c.setAuto0 && c.expectedIndex != 0);
  // In the case {false, true, true, 1} the second event wins and must now be clear, while the
  // manual one is still set although it was signalled too.
  EXPECT_EQ(auto1.IsSet(), c.setAuto1 && c.expectedIndex != 1);
  // A manual event keeps its state even when it is the winner, as in the case expecting 2.
  EXPECT_EQ(manual2.IsSet(), c.setManual2);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitForAnyOrderTest,
                         ::testing::Values(FirstSignalledCase{true, true, true, 0},
                                           FirstSignalledCase{false, true, true, 1},
                                           FirstSignalledCase{true, false, true, 0},
                                           FirstSignalledCase{false, false, true, 2},
                                           FirstSignalledCase{false, true, false, 1},
                                           FirstSignalledCase{false, false, false, -1}));

TEST(WaitForAnyTest, SuccessiveWaitsDrainSignalledEventsInArgumentOrder) {
  Event first(Event::ResetMode::Auto, true);
  Event second(Event::ResetMode::Auto, true);
  // Each wait consumes just its winner, so the second call finds the first event clear and moves
  // on to the next.
  EXPECT_EQ(WaitForAny({&first, &second}, 0), 0);
  EXPECT_EQ(WaitForAny({&first, &second}, 0), 1);
  EXPECT_EQ(WaitForAny({&first, &second}, 0), -1);
}

// --- WaitableTimer -----------------------------------------------------------------------------

TEST(WaitableTimerTest, FiresAtDueTimeThenEveryPeriod) {
  WaitableTimer timer;
  const auto start = Clock::now();
  // The first argument is the delay to the first expiry and the second the period, so expiries
  // fall due at 30, 50 and 70 ms.
  timer.Set(30, 20);

  // Expiries lie on the grid due, due + period, ... measured from Set, never before.
  const milliseconds earliest[] = {milliseconds(30), milliseconds(50), milliseconds(70)};
  for (const milliseconds expected : earliest) {
    ASSERT_EQ(timer.Wait(kLong), WaitResult::Signalled);
    EXPECT_GE(Since(start), expected);
  }
  timer.Cancel();
}

TEST(WaitableTimerTest, LateWaiterGetsOneExpiryNotABurst) {
  WaitableTimer timer;
  constexpr int kPeriodMs = 100;
  // Expiries fall due at 10, 110, 210, 310 and 410 ms, all before the sleep ends, and the next at
  // 510. A timer that queued them would answer about five polls at once.
  timer.Set(10, kPeriodMs);
  std::this_thread::sleep_for(milliseconds(460));  // about four expiries missed

  const auto start = Clock::now();
  int immediate = 0;
  while (timer.Wait(0) == WaitResult::Signalled) ++immediate;
  // One for the missed expiries, plus at most the ones that truly fell due while polling.
  const auto polled = Since(start).count();
  EXPECT_GE(immediate, 1);
  // Besides the catch-up, one expiry may fall due however short the polling was, and one more for
  // each full period it lasted: 5 ms of polling allows 1 + 1 + 0 = 2.
  EXPECT_LE(immediate, 1 + 1 + polled / kPeriodMs);

  // The timer keeps running after the catch-up.
  EXPECT_EQ(timer.Wait(kLong), WaitResult::Signalled);
  timer.Cancel();
}

TEST(WaitableTimerTest, OneShotFiresOnceAndStaysSignalledUntilWaitedFor) {
  WaitableTimer timer;
  // A period of 0 makes the timer fire once. That expiry is kept until the first wait takes it,
  // and the second wait finds nothing.
  timer.Set(20, 0);
  std::this_thread::sleep_for(milliseconds(60));  // expiry happens with nobody waiting
  EXPECT_EQ(timer.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(timer.Wait(100), WaitResult::TimedOut);
}

TEST(WaitableTimerTest, CancelStopsPendingAndFutureExpiries) {
  WaitableTimer timer;
  // Due at once and then every 20 ms, so an expiry is pending when Cancel is called. The wait
  // after it would see that one if it survived, or a later one if the timer still ran.
  timer.Set(0, 20);
  std::this_thread::sleep_for(milliseconds(30));
  timer.Cancel();
  EXPECT_EQ(timer.Wait(100), WaitResult::TimedOut);

  // Cancelled before its due time; the 150 ms wait reaches well past the 50 ms at which it would
  // have fired.
  timer.Set(50, 0);
  timer.Cancel();
  EXPECT_EQ(timer.Wait(150), WaitResult::TimedOut);
}

TEST(WaitableTimerTest, SetAgainRestartsTheDueTime) {
  WaitableTimer timer;
  // Expires immediately, so a signal is waiting when the timer is set again. If it were kept, the
  // wait below would return at once and miss the 55 ms bound.
  timer.Set(0, 0);
  std::this_thread::sleep_for(milliseconds(10));
  const auto start = Clock::now();
  timer.Set(60, 0);  // the pending expiry of the first arming is dropped
  ASSERT_EQ(timer.Wait(kLong), WaitResult::Signalled);
  EXPECT_GE(Since(start), milliseconds(55));
}

TEST(WaitableTimerTest, InfiniteWaiterWakesForATimerArmedAfterItStarted) {
  WaitableTimer timer;
  Event unblock(Event::ResetMode::Manual);
  // Waits without a time-out while the timer is not yet armed, so arming it has to wake the thread
  // to take the new due time into account. The event is there only to end the wait if that fails.
  auto waiter = std::async(std::launch::async, [&] { return WaitForAny({&unblock, &timer}); });
  std::this_thread::sleep_for(milliseconds(30));
  timer.Set(30, 0);

  const bool woke = waiter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!woke) unblock.Set();  // do not leave the thread hanging
  EXPECT_TRUE(woke);
  // Index 1 is the timer; 0 would mean the rescue event ended the wait.
  EXPECT_EQ(waiter.get(), 1);
}

TEST(WaitableTimerTest, WaitsTogetherWithAnEvent) {
  WaitableTimer timer;
  Event event(Event::ResetMode::Auto);
  const auto armedAt = Clock::now();
  // Far later than the event's 20 ms, so the order of the two does not hang on scheduling.
  timer.Set(300, 0);

  // The event, set early by another thread, wins against the later timer.
  auto setter = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(milliseconds(20));
    event.Set();
  });
  // The timer is first in the list, but order matters only among signalled objects, and it is not
  // due yet.
  EXPECT_EQ(WaitForAny({&timer, &event}, kLong), 1);
  setter.get();

  // With the event consumed, an infinite wait ends at the timer's due time.
  auto waiter = std::async(std::launch::async, [&] { return WaitForAny({&timer, &event}); });
  const bool woke = waiter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Without this the future would block for good when the failed assertion below leaves the test.
  if (!woke) event.Set();
  ASSERT_TRUE(woke);
  EXPECT_EQ(waiter.get(), 0);
  // Measured from the arming, not from the second wait: the first wait must have left the timer
  // running.
  EXPECT_GE(Since(armedAt), milliseconds(300));
}

}  // namespace
}  // namespace platform
