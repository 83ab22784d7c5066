// A thread whose stack size is chosen by its creator. std::thread takes the system's default,
// which depends on the user's stack limit (8 MB usually, 2 MB when it is unlimited); threads
// that walk deeply nested data need a size they can count on.
#pragma once

#include <cstddef>
#include <functional>

#include <pthread.h>

namespace platform {

class StackThread {
public:
  // No thread.
  StackThread() = default;
  // Starts body on a new thread with a stack of stackBytes; std::system_error when it cannot.
  StackThread(std::size_t stackBytes, std::function<void()> body);
  // A thread that is still joinable ends the program, as with std::thread.
  ~StackThread();
  StackThread(StackThread&& other) noexcept;
  StackThread& operator=(StackThread&& other) noexcept;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;

  bool joinable() const { return started_; }
  void join();
  void detach();

private:
  pthread_t thread_{};
  bool started_ = false;
};

// How many processors this process may run on: the affinity mask's count (taskset, a container's
// cpuset), which can be fewer than the machine's; at least 1. std::thread::hardware_concurrency
// counts the machine's, and threads beyond the allowed processors only take turns.
int UsableProcessorCount();

}  // namespace platform
