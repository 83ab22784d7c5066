#include "platform/sync/sync.h"

#include <algorithm>
#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define ORX_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORX_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef ORX_UNDER_THREAD_SANITIZER
#define ORX_UNDER_THREAD_SANITIZER 0
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// One lock and one condition for every waitable: a thread waiting for several objects needs a
// single place to sleep on, and any change to any object wakes it to re-check its own list.
struct SignalHub {
  std::mutex mutex;
  std::condition_variable changed;
};

// Never destroyed, so that waitables with static storage stay usable during exit.
SignalHub& Hub() {
  static SignalHub& hub = *new SignalHub;
  return hub;
}

// The moment a finite time-out runs out; none for kInfinite.
std::optional<Clock::time_point> DeadlineAfter(Milliseconds timeoutMs) {
  if (timeoutMs == kInfinite) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// The earlier of two optional moments (an absent one is "never").
std::optional<Clock::time_point> Earlier(std::optional<Clock::time_point> a,
                                         std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A timed lock that the thread sanitiser can follow. A steady-clock time-out becomes
// pthread_mutex_clocklock, which ThreadSanitizer does not intercept: it would miss the ownership and
// report each later unlock as foreign. Under the sanitiser the wait is measured on the system clock
// (pthread_mutex_timedlock) instead; normal builds keep the steady clock, immune to clock changes.
bool TimedLock(std::recursive_timed_mutex& mutex, std::chrono::milliseconds timeout) {
#if ORX_UNDER_THREAD_SANITIZER
  return mutex.try_lock_until(std::chrono::system_clock::now() + timeout);
#else
  return mutex.try_lock_for(timeout);
#endif
}

}  // namespace

// --- RecursiveMutex ----------------------------------------------------------------------------

WaitResult RecursiveMutex::WaitAtMost(Milliseconds timeoutMs) {
  return TimedLock(mutex_, std::chrono::milliseconds(timeoutMs)) ? WaitResult::Signalled
                                                                 : WaitResult::TimedOut;
}

// --- Waiting -----------------------------------------------------------------------------------

WaitResult Waitable::Wait(Milliseconds timeoutMs) {
  Waitable* const self[] = {this};
  return WaitForAny(self, timeoutMs) == 0 ? WaitResult::Signalled : WaitResult::TimedOut;
}

int WaitForAny(std::span<Waitable* const> objects, Milliseconds timeoutMs) {
  const auto deadline = DeadlineAfter(timeoutMs);
  SignalHub& hub = Hub();
  std::unique_lock lock(hub.mutex);
  for (;;) {
    // Re-checked after every wake-up, spurious or not; argument order decides between several.
    const auto now = Clock::now();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->TryConsume(now)) return static_cast<int>(i);
    }
    if (deadline && now >= *deadline) return -1;
    // Sleep until the deadline or until the first timer among the objects comes due, whichever
    // is earlier; Set and Cancel wake us up to recompute.
    auto wakeAt = deadline;
    for (const Waitable* object : objects) wakeAt = Earlier(wakeAt, object->NextDue());
    if (wakeAt) {
      hub.changed.wait_until(lock, *wakeAt);
    } else {
      hub.changed.wait(lock);
    }
  }
}

// --- Event -------------------------------------------------------------------------------------

Event::Event(ResetMode mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

void Event::Set() {
  SignalHub& hub = Hub();
  {
    std::lock_guard lock(hub.mutex);
    set_ = true;
  }
  hub.changed.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(Hub().mutex);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(Hub().mutex);
  return set_;
}

bool Event::TryConsume(std::chrono::steady_clock::time_point) {
  if (!set_) return false;
  if (mode_ == ResetMode::Auto) set_ = false;
  return true;
}

// --- WaitableTimer -----------------------------------------------------------------------------

void WaitableTimer::Set(Milliseconds dueMs, Milliseconds periodMs) {
  SignalHub& hub = Hub();
  {
    std::lock_guard lock(hub.mutex);
    armed_ = true;
    due_ = Clock::now() + std::chrono::milliseconds(dueMs);
    period_ = std::chrono::milliseconds(periodMs);
  }
  // Waiters sleeping until some other moment must learn the new due time.
  hub.changed.notify_all();
}

void WaitableTimer::Cancel() {
  SignalHub& hub = Hub();
  {
    std::lock_guard lock(hub.mutex);
    armed_ = false;
  }
  hub.changed.notify_all();
}

bool WaitableTimer::TryConsume(std::chrono::steady_clock::time_point now) {
  if (!armed_ || now < due_) return false;
  if (period_.count() == 0) {
    armed_ = false;
    return true;
  }
  // A late waiter gets one expiry, not a burst of the missed ones: the next expiry is the first
  // point of the original period grid that lies after now.
  const auto missed = (now - due_) / period_;
  due_ += period_ * (missed + 1);
  return true;
}

std::optional<std::chrono::steady_clock::time_point> WaitableTimer::NextDue() const {
  if (!armed_) return std::nullopt;
  return due_;
}

}  // namespace platform
