// A small pool of the process's own threads on which a run spreads work that splits into
// independent parts (the contact search of many pairs), and the lease through which one run at a
// time uses it. ORX_THREADS sets how many threads take part, the calling thread included;
// without it, the machine's cores.
//
// Threads: the caller stores the task, then opens its generation (release); a worker that joins
// the generation (acquire) sees the task, and counts itself finished through an atomic (release)
// that the caller reads (acquire) before it returns, so whatever a worker wrote is the caller's to
// read then. A task split into chunks is closed by the caller once it has taken the last chunk: a
// worker that wakes late (the machine is busy) then finds it closed and does not join, and the
// caller waits only for the workers that joined. A thread that finds nothing to do spins for a few
// microseconds, then sleeps in the kernel on the atomic it waits for (std::atomic::wait): a busy
// machine gets its cores back.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

class CWorkerPool {
public:
  // threads - 1 workers beside the caller (at least none).
  explicit CWorkerPool(int threads);
  ~CWorkerPool();
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // The caller and the workers.
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Calls work(k) once for every k in [0, Threads()) at the same time, k = 0 on the calling
  // thread and k on the same worker every time, and returns when every call has returned. An
  // exception of a call is thrown again here (the lowest k's).
  template <typename Work>
  void RunOnAll(Work&& work) {
    using Body = std::remove_reference_t<Work>;
    Dispatch([](void* w, int k) { (*static_cast<Body*>(w))(k); }, const_cast<void*>(static_cast<const void*>(&work)),
             true);
  }
  // Calls work(begin, end, k) over [0, count) in runs of chunk items. The runs are dealt out in
  // one even part per thread: thread k works through part k first, then takes what is left of
  // the others' parts, from the part after its own on. Items that cost more than others (pairs in
  // deep contact) hold up only the thread that met them while the others take the rest, and a
  // thread that keeps up does the same items in every call of the same count: what the items of
  // one loop leave in its cache, the next loop over them finds there, not in another core's.
  template <typename Work>
  void ForEachChunk(std::size_t count, std::size_t chunk, Work&& work) {
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t runs = (count + chunk - 1) / chunk;
    const std::size_t parts = parts_.size();
    for (std::size_t k = 0; k < parts; ++k) {
      parts_[k].next.store(k * runs / parts, std::memory_order_relaxed);
      parts_[k].end = (k + 1) * runs / parts;
    }
    auto share = [&](int k) {
      for (std::size_t step = 0; step < parts; ++step) {
        Part& part = parts_[(static_cast<std::size_t>(k) + step) % parts];
        // A part already taken is only read: taking its line for a write would hold up the
        // threads still at work on it.
        while (part.next.load(std::memory_order_relaxed) < part.end) {
          const std::size_t run = part.next.fetch_add(1, std::memory_order_relaxed);
          if (run >= part.end) break;
          const std::size_t begin = run * chunk;
          work(begin, std::min(begin + chunk, count), k);
        }
      }
    };
    Dispatch([](void* w, int k) { (*static_cast<decltype(share)*>(w))(k); }, &share, false);
  }

private:
  using Task = void (*)(void* work, int worker);
  // Runs the task on the calling thread and on the workers that join it: every worker when
  // everyone, else those that join before the caller's own call returns.
  void Dispatch(Task task, void* work, bool everyone);
  // Waits for that many workers to have finished the task.
  void AwaitFinished(std::uint32_t joined);
  void WorkerLoop(int worker);
  // Runs the task as worker k and keeps what it throws.
  void Call(int worker);

  std::vector<std::thread> workers_;
  Task task_ = nullptr;  // written by the caller before the generation moves on
  void* work_ = nullptr;
  // 32 bits: the kernel's wait works on words of that size, so waiting on it needs no proxy.
  std::atomic<std::uint32_t> generation_{0};  // the workers wait for it to move on
  // The open generation in the high half; in the low, how many workers joined it and whether the
  // caller closed it to the others.
  std::atomic<std::uint64_t> entry_{0};
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kJoined = kClosed - 1;
  std::atomic<std::uint32_t> finished_{0};  // workers that joined and finished; the caller waits on it
  std::atomic<bool> stopping_{false};       // stored before the last generation
  std::vector<std::exception_ptr> errors_;    // one per thread, each written by its own
  // ForEachChunk's parts, one per thread, each on its own cache line: the next run to take and
  // the end of the part.
  struct alignas(64) Part {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
  };
  std::vector<Part> parts_;
};

// The whole number from 1 on that the environment variable name holds, or fallback when it is
// unset or holds anything else (the threads' settings: ORX_THREADS and the thresholds).
long long CountFromEnvironment(const char* name, long long fallback);

// How many threads a run may search contacts on: ORX_THREADS when it is a whole number from 1 on,
// else the processors the process may run on. Read at every call, so that a process may change it
// between runs.
int ConfiguredThreads();

// The process's pool lent to one run at a time, made with the configured count of threads. A run
// that finds it lent out (another run in another thread) or a count of 1 gets none and works
// alone, which gives the same results.
class CPoolLease {
public:
  CPoolLease();
  ~CPoolLease();
  CPoolLease(const CPoolLease&) = delete;
  CPoolLease& operator=(const CPoolLease&) = delete;
  // Null without a pool.
  CWorkerPool* Pool() const { return pool_; }

private:
  CWorkerPool* pool_ = nullptr;
};
