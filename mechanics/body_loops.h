// Loops over a run's bodies in which the work on one body reads and writes that body alone (its
// stage, its step, its world box and world mesh), spread over the worker pool's threads when the
// bodies are many. A body's work gives the same bits whichever thread does it, so the results do
// not depend on the threads; what must be gathered in the bodies' order (the first body that left
// the finite numbers, the step's error maxima) the caller gathers after the loop, in that order.
//
// A body that reaches other bodies (a compound moves its member bodies and unites their boxes)
// keeps every loop of the run on the calling thread, in the bodies' order.
//
// Threads: the pool's return orders every body's work before what the caller does next.
#pragma once

#include <cstddef>
#include <vector>

#include "mechanics/worker_pool.h"

class CMechanicsBody;

class CBodyLoops {
public:
  // The run's bodies, every one of which the loops may be given; without a pool every loop stays
  // on the calling thread.
  CBodyLoops(CWorkerPool* pool, const std::vector<CMechanicsBody*>& bodies);

  // Calls work(body, index) once for every body of the list (some of the run's bodies), on the
  // pool's threads when the list is long enough, else in the list's order.
  template <typename Work>
  void ForEach(const std::vector<CMechanicsBody*>& list, Work work) {
    if (!Spreads(list.size())) {
      for (std::size_t i = 0; i < list.size(); ++i) work(*list[i], i);
      return;
    }
    pool_->ForEachChunk(list.size(), Chunk(list.size()), [&](std::size_t begin, std::size_t end, int) {
      for (std::size_t i = begin; i < end; ++i) work(*list[i], i);
    });
  }
  // Whether a loop over that many bodies goes to the threads.
  bool Spreads(std::size_t count) const { return pool_ && independent_ && count >= minBodies_; }
  // Whether no body reaches another: every body is its own root and the work on one touches it
  // alone.
  bool Independent() const { return independent_; }

  // Below this many bodies a loop stays on the calling thread: the work of one body is a
  // microsecond or less, about what waking a sleeping thread costs. ORX_THREADS_MIN_BODIES
  // overrides it.
  static constexpr std::size_t kMinBodiesForThreads = 256;

private:
  std::size_t Chunk(std::size_t count) const;

  CWorkerPool* pool_;
  bool independent_;  // no body reaches another
  std::size_t minBodies_;
};

// From how many bodies a loop spreads over the threads: ORX_THREADS_MIN_BODIES when it is a whole
// number from 1 on, else kMinBodiesForThreads. Read once per run.
std::size_t ConfiguredMinBodiesForThreads();
