#include "mechanics/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A force evaluation hands the pool a task every few tens of microseconds (the boxes of the
// bodies, their meshes, the pairs' finds, the stages): a thread that waits this long for the next
// one (or for the others to finish) goes on without the kernel's wake-up; a longer spin would
// only take the core from others while the run thread applies the contacts alone.
constexpr auto kSpinTime = std::chrono::microseconds(50);
constexpr int kMaxThreads = 256;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins while waiting() holds, for kSpinTime at the most; whether it still holds.
template <typename Waiting>
bool SpinWhile(Waiting waiting) {
  const auto end = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int round = 0; round < 64; ++round) {
      if (!waiting()) return false;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= end) return waiting();
  }
}

}  // namespace

CWorkerPool::CWorkerPool(int threads) : errors_(static_cast<std::size_t>(std::max(threads, 1))) {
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

void CWorkerPool::Dispatch(Task task, void* work) {
  // Every worker of the last task has counted itself done: none reads these any more.
  task_ = task;
  work_ = work;
  remaining_.store(static_cast<std::uint32_t>(workers_.size()), std::memory_order_relaxed);
  // A worker that sees the new generation (acquire) sees the task and the count.
  generation_.fetch_add(1, std::memory_order_release);
  // Costs a system call only when a worker sleeps.
  generation_.notify_all();
  Call(0);
  // The workers' writes happen before their decrement (release), so before these loads (acquire).
  if (SpinWhile([this] { return remaining_.load(std::memory_order_acquire) > 0; })) {
    for (std::uint32_t left; (left = remaining_.load(std::memory_order_acquire)) > 0;)
      remaining_.wait(left, std::memory_order_acquire);
  }
  for (std::exception_ptr& error : errors_) {
    if (!error) continue;
    const std::exception_ptr first = error;
    for (std::exception_ptr& e : errors_) e = nullptr;
    std::rethrow_exception(first);
  }
}

void CWorkerPool::WorkerLoop(int worker) {
  std::uint32_t seen = 0;
  for (;;) {
    SpinWhile([&] { return generation_.load(std::memory_order_acquire) == seen; });
    std::uint32_t now;
    while ((now = generation_.load(std::memory_order_acquire)) == seen) generation_.wait(seen, std::memory_order_acquire);
    seen = now;
    if (stopping_.load(std::memory_order_relaxed)) return;
    Call(worker);
    // The last worker out wakes the caller if it went to sleep.
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining_.notify_one();
  }
}

int ConfiguredThreads() {
  if (const char* text = std::getenv("ORX_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && count >= 1) return static_cast<int>(std::min<long>(count, kMaxThreads));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(std::min<unsigned>(cores, kMaxThreads)) : 1;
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
