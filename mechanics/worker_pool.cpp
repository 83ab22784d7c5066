#include "mechanics/worker_pool.h"

#include "platform/sync/stack_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A force evaluation of a small scene hands the pool a task every hundred microseconds or so: a
// thread that waits this long for the next one (or for the others to finish) before it sleeps
// goes on without the scheduler's delay; a longer wait would only take the core from others.
constexpr auto kSpinTime = std::chrono::microseconds(100);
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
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
  {
    // The task is set under the mutex before the generation moves on: a worker that sees the new
    // generation (acquire) sees the task.
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    work_ = work;
    remaining_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    if (sleeping_ > 0) wake_.notify_all();
  }
  Call(0);
  // The workers' writes happen before their decrement (release), so before this load (acquire).
  if (SpinWhile([this] { return remaining_.load(std::memory_order_acquire) > 0; })) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return remaining_.load(std::memory_order_acquire) == 0; });
  }
  for (std::exception_ptr& error : errors_) {
    if (!error) continue;
    const std::exception_ptr first = error;
    for (std::exception_ptr& e : errors_) e = nullptr;
    std::rethrow_exception(first);
  }
}

void CWorkerPool::WorkerLoop(int worker) {
  std::uint64_t seen = 0;
  for (;;) {
    SpinWhile([&] { return generation_.load(std::memory_order_acquire) == seen; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (generation_.load(std::memory_order_relaxed) == seen && !stopping_) {
        ++sleeping_;
        wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen || stopping_; });
        --sleeping_;
      }
      if (stopping_) return;
      seen = generation_.load(std::memory_order_relaxed);
    }
    Call(worker);
    // The last worker out tells a caller that may have gone to sleep; it locks first, so the
    // caller is either before its check of the count or already waiting.
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

int ConfiguredThreads() {
  if (const char* text = std::getenv("ORX_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && count >= 1) return static_cast<int>(std::min<long>(count, kMaxThreads));
  }
  return std::min(platform::UsableProcessorCount(), kMaxThreads);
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
