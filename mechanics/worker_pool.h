// A small pool of the process's own threads on which a run spreads work that splits into
// independent parts (the contact search of many pairs), and the lease through which one run at a
// time uses it. ORX_THREADS sets how many threads take part, the calling thread included;
// without it, the machine's cores.
//
// Threads: the pool's mutex guards the task and its generation; a worker takes a task when the
// generation moves on and counts itself done through an atomic, and the caller returns only when
// every worker has counted itself done, so whatever a worker wrote is the caller's to read then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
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
    Dispatch([](void* w, int k) { (*static_cast<Body*>(w))(k); }, const_cast<void*>(static_cast<const void*>(&work)));
  }

private:
  using Task = void (*)(void* work, int worker);
  void Dispatch(Task task, void* work);
  void WorkerLoop(int worker);
  // Runs the task as worker k and keeps what it throws.
  void Call(int worker);

  std::mutex mutex_;
  std::condition_variable wake_;  // the workers wait here for the next generation
  std::condition_variable done_;  // the caller waits here for the last worker
  std::vector<std::thread> workers_;
  Task task_ = nullptr;  // under mutex_
  void* work_ = nullptr;  // under mutex_
  std::atomic<std::uint64_t> generation_{0};  // moved on under mutex_, read by spinning workers
  std::atomic<int> remaining_{0};  // workers still in this generation's task
  int sleeping_ = 0;  // under mutex_: workers waiting on wake_
  bool stopping_ = false;  // under mutex_
  std::vector<std::exception_ptr> errors_;  // one per thread, each written by its own
};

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
