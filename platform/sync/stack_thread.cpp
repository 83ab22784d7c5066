/*
 * Wraps a pthread in a movable handle whose started_ flag says that a join or detach is still
 * owed. Starting a thread sets the flag; join, detach and being moved from clear it, and
 * destroying or overwriting a handle that still has it set terminates the program. The body
 * travels to the new thread in a heap object that changes owner once creation succeeds.
 */
#include "platform/sync/stack_thread.h"

#include <sched.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace platform {

namespace {

void* RunBody(void* argument) {
  // Takes ownership before the call, so the body is freed on this thread when it returns.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

}  // namespace

StackThread::StackThread(std::size_t stackBytes, std::function<void()> body) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) throw std::system_error(error, std::generic_category());
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  int error = pthread_attr_setstacksize(&attributes, stackBytes);
  // Skipped when the stack size was refused. Until creation succeeds, owned keeps the body and
  // frees it if the constructor throws.
  if (error == 0) error = pthread_create(&thread_, &attributes, RunBody, owned.get());
  pthread_attr_destroy(&attributes);
  if (error) throw std::system_error(error, std::generic_category(), "pthread_create");
  // The new thread may already have run and deleted the body, so owned must not be dereferenced
  // here; keeping it would free the body twice.
  owned.release();  // the thread owns the body now
  started_ = true;
}

StackThread::~StackThread() {
  if (started_) std::terminate();
}

StackThread::StackThread(StackThread&& other) noexcept
    : thread_(other.thread_), started_(std::exchange(other.started_, false)) {}

StackThread& StackThread::operator=(StackThread&& other) noexcept {
  if (started_) std::terminate();
  thread_ = other.thread_;
  // Emptying the source leaves one handle responsible for the thread.
  started_ = std::exchange(other.started_, false);
  return *this;
}

void StackThread::join() {
  if (!started_) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
  if (int error = pthread_join(thread_, nullptr)) throw std::system_error(error, std::generic_category());
  // Reached only on success; after a failed join the handle still counts as joinable.
  started_ = false;
}

void StackThread::detach() {
  if (!started_) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
  if (int error = pthread_detach(thread_)) throw std::system_error(error, std::generic_category());
  started_ = false;
}

int UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Process id 0 means the calling thread. If the call fails, the count of online processors is
  // used instead, or 1 if that is unknown too.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
