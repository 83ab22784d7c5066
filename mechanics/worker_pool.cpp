#include "mechanics/worker_pool.h"

#include "platform/sync/stack_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A force evaluation hands the pool a task every few tens of microseconds (the bodies' meshes,
// the pairs' finds, the stages): a thread that waits this long for the next one (or for the
// others to finish) goes on without the kernel's wake-up; a longer spin would only take the core
// from others while the run thread applies the contacts alone.
constexpr auto kSpinTime = std::chrono::microseconds(50);
// A worker whose last wait outlasted its spin spins half as long the next time, down to this:
// between the tasks of a large scene's evaluation the run thread works alone for longer than
// any spin, and a spinning thread would only burn a core that the machine may need.
constexpr auto kMinSpinTime = std::chrono::microseconds(2);
constexpr int kMaxThreads = 256;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins while waiting() holds, for the time at the most; whether it still holds.
template <typename Waiting>
bool SpinWhile(Waiting waiting, Clock::duration time = kSpinTime) {
  const auto end = Clock::now() + time;
  for (;;) {
    for (int round = 0; round < 64; ++round) {
      if (!waiting()) return false;
      CpuRelax();
    }
    if (Clock::now() >= end) return waiting();
  }
}

}  // namespace

CWorkerPool::CWorkerPool(int threads)
    : errors_(static_cast<std::size_t>(std::max(threads, 1))), parts_(static_cast<std::size_t>(std::max(threads, 1))) {
  for (int k = 1; k < threads; ++k) workers_.emplace_back([this, k] { WorkerLoop(k); });
}

CWorkerPool::~CWorkerPool() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void CWorkerPool::Call(int worker) {
  try {
    task_(work_, worker);
  } catch (...) {
    errors_[static_cast<std::size_t>(worker)] = std::current_exception();
  }
}

void CWorkerPool::Dispatch(Task task, void* work, bool everyone) {
  // Every worker that joined the last task has finished it: none reads these any more.
  task_ = task;
  work_ = work;
  finished_.store(0, std::memory_order_relaxed);
  const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  // A worker that joins (acquire) sees the task and the count.
  entry_.store(std::uint64_t{generation} << 32, std::memory_order_release);
  generation_.store(generation, std::memory_order_release);
  // Costs a system call only when a worker sleeps.
  generation_.notify_all();
  Call(0);
  std::uint32_t joined = static_cast<std::uint32_t>(workers_.size());
  if (!everyone) joined = static_cast<std::uint32_t>(entry_.fetch_or(kClosed, std::memory_order_acq_rel) & kJoined);
  AwaitFinished(joined);
  for (std::exception_ptr& error : errors_) {
    if (!error) continue;
    const std::exception_ptr first = error;
    for (std::exception_ptr& e : errors_) e = nullptr;
    std::rethrow_exception(first);
  }
}

void CWorkerPool::AwaitFinished(std::uint32_t joined) {
  // The workers' writes happen before their count (release), so before these loads (acquire).
  if (!SpinWhile([&] { return finished_.load(std::memory_order_acquire) < joined; })) return;
  for (std::uint32_t finished; (finished = finished_.load(std::memory_order_acquire)) < joined;)
    finished_.wait(finished, std::memory_order_acquire);
}

void CWorkerPool::WorkerLoop(int worker) {
  std::uint32_t seen = 0;
  Clock::duration spin = kSpinTime;
  for (;;) {
    const auto start = Clock::now();
    if (SpinWhile([&] { return generation_.load(std::memory_order_acquire) == seen; }, spin)) {
      std::uint32_t now;
      while ((now = generation_.load(std::memory_order_acquire)) == seen) generation_.wait(seen, std::memory_order_acquire);
      // A wait that a whole spin would have covered earns it back.
      spin = Clock::now() - start <= kSpinTime ? kSpinTime : std::max<Clock::duration>(spin / 2, kMinSpinTime);
    } else {
      spin = kSpinTime;
    }
    seen = generation_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_relaxed)) return;
    // Joins the generation unless the caller closed it or has gone on to another.
    std::uint64_t entry = entry_.load(std::memory_order_acquire);
    bool joined = false;
    while (!joined && (entry >> 32) == seen && !(entry & kClosed))
      joined = entry_.compare_exchange_weak(entry, entry + 1, std::memory_order_acq_rel, std::memory_order_acquire);
    if (!joined) continue;
    Call(worker);
    finished_.fetch_add(1, std::memory_order_release);
    // Wakes the caller if it went to sleep.
    finished_.notify_one();
  }
}

long long CountFromEnvironment(const char* name, long long fallback) {
  if (const char* text = std::getenv(name)) {
    char* end = nullptr;
    const long long count = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && count >= 1) return count;
  }
  return fallback;
}

int ConfiguredThreads() {
  const long long cores = std::min(platform::UsableProcessorCount(), kMaxThreads);
  return static_cast<int>(std::min<long long>(CountFromEnvironment("ORX_THREADS", cores), kMaxThreads));
}

namespace {

// The process's pool and whether a run has it: both under g_poolMutex. The pool is made again
// only when a run asks for another count, never while lent.
std::mutex g_poolMutex;
std::unique_ptr<CWorkerPool> g_pool;
bool g_poolLent = false;

}  // namespace

CPoolLease::CPoolLease() {
  const int threads = ConfiguredThreads();
  if (threads <= 1) return;
  std::lock_guard<std::mutex> lock(g_poolMutex);
  if (g_poolLent) return;
  if (!g_pool || g_pool->Threads() != threads) {
    g_pool.reset();
    g_pool = std::make_unique<CWorkerPool>(threads);
  }
  g_poolLent = true;
  pool_ = g_pool.get();
}

CPoolLease::~CPoolLease() {
  if (!pool_) return;
  std::lock_guard<std::mutex> lock(g_poolMutex);
  g_poolLent = false;
}
