// The contact tests of one force evaluation over the candidate pairs of a run's bodies: first every
// pair's find (the geometry), spread over the worker pool's threads when there are pairs enough to
// pay for waking them, then every pair's apply (velocities, forces, couplings) on the calling
// thread in the pairs' order. The applies do exactly what the pairs' Collide calls did one after
// the other, in the same order, so the results have the same bits whatever the number of threads.
//
// Threads: during the find each thread writes only its own records and the slots of the pairs it
// claimed; the pool's return orders all of it before the applies read it. The bodies are made
// ready for the finds before, each by one thread (CBodyLoops).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "mechanics/body_loops.h"
#include "mechanics/broad_phase.h"
#include "mechanics/pair_contact.h"
#include "mechanics/worker_pool.h"

class CMechanicsBody;

class CContactSearch {
public:
  // The bodies of the run, in its order, the run's pool (null: none) and its loops over the
  // bodies, both borrowed for the search's life.
  CContactSearch(const std::vector<CMechanicsBody*>& bodies, CWorkerPool* pool, CBodyLoops& loops);
  // Drops every thread's records on that thread.
  ~CContactSearch();
  CContactSearch(const CContactSearch&) = delete;
  CContactSearch& operator=(const CContactSearch&) = delete;

  // Tests the pairs (indices into the bodies, in the order to apply them) and calls
  // visit(first, second, result) after each pair's apply with Collide's result. What a find threw
  // is thrown when its pair's turn comes, after the pairs before it were applied.
  template <typename Visit>
  void Run(const BoxPairs& pairs, Visit visit) {
    Find(pairs);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const auto [i, j] = pairs[p];
      visit(*bodies_[i], *bodies_[j], Apply(p, i, j));
    }
  }

  // Below this many pairs the find stays on the calling thread: waking the workers and moving
  // the records between cores cost more than the pairs' geometry (100 balls or boxes on a floor,
  // some 100 pairs, ran slower on 8 threads than on one). ORX_THREADS_MIN_PAIRS overrides it.
  static constexpr std::size_t kMinPairsForThreads = 256;

private:
  // Where the find of a pair left what its apply needs.
  struct Slot {
    static constexpr std::uint32_t kNothing = UINT32_MAX;  // apart or touching: nothing to apply
    static constexpr std::uint32_t kWhole = UINT32_MAX - 1;  // the pair's Collide runs in the apply
    std::uint32_t thread = kNothing;
    std::uint32_t record = 0;  // the record's place in that thread's list, or Collide's result
  };
  // One thread's records, reused from one evaluation to the next (cache-line apart from the
  // next thread's).
  struct alignas(64) ThreadFinds {
    std::vector<PairContact> records;
    std::size_t used = 0;
    std::size_t failedPair = SIZE_MAX;  // the first pair whose find threw, and what it threw
    std::exception_ptr failure;
  };

  // Brings every body of the pairs up to date for the finds, before they start: the finds only
  // read them.
  void Prepare(const BoxPairs& pairs);
  void Find(const BoxPairs& pairs);
  // The finds of pairs [begin, end) on thread k.
  void FindRange(const BoxPairs& pairs, std::size_t begin, std::size_t end, int k);
  void FindPair(const BoxPairs& pairs, std::size_t p, ThreadFinds& own, std::uint32_t k);
  int Apply(std::size_t p, std::size_t i, std::size_t j);

  const std::vector<CMechanicsBody*>& bodies_;
  std::vector<ContactShape> shapes_;  // one per body
  std::vector<std::uint8_t> prepared_;  // one per body: made ready in this evaluation
  std::vector<CMechanicsBody*> toPrepare_;  // the bodies of the pairs, each once
  CWorkerPool* pool_;
  CBodyLoops& loops_;
  std::vector<ThreadFinds> threads_;  // one per thread of the pool, or one
  std::vector<Slot> slots_;           // one per pair of the evaluation
  std::size_t failedPair_ = SIZE_MAX;  // the first pair whose find threw
  std::size_t minPairsForThreads_;
};

// From how many pairs an evaluation spreads its finds over the threads: ORX_THREADS_MIN_PAIRS when
// it is a whole number from 1 on, else kMinPairsForThreads. Read once per run.
std::size_t ConfiguredMinPairsForThreads();
