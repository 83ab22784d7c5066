// The contact tests of one force evaluation over the candidate pairs of a run's bodies: every
// pair's find (the geometry), spread over the worker pool's threads when there are pairs enough to
// pay for waking them, and every pair's apply (velocities, forces, couplings). The applies give
// the bits of the pairs' Collide calls made one after the other in the pairs' order, whatever the
// number of threads:
// - on the calling thread they run in the pairs' order (few pairs, or bodies that reach others);
// - else each runs on its find's thread right after it, and sets aside the terms it adds to the
//   bodies' sums (CMechanicsBody::DeferredSums); then each body's terms are added by one thread,
//   in the order of its pairs, so that every sum adds the same terms in the same order. A pair
//   whose apply cannot be set aside (a finite-element body's, which pushes its nodes, and a pair
//   that runs whole in Collide) applies on the calling thread in the pairs' order, and so do the
//   terms of its two bodies' other pairs.
//
// Threads: during the finds each thread writes only its own records and terms and the slots of
// the pairs it claimed, and reads the bodies, which are made ready before (CBodyLoops); the
// pool's return orders all of it before the terms are added, each body's by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "mechanics/body_loops.h"
#include "mechanics/broad_phase.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/pair_contact.h"
#include "mechanics/worker_pool.h"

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
  // visit(i, j, result) after each pair's apply with Collide's result. What a find threw
  // is thrown when its pair's turn comes, after the pairs before it were applied.
  template <typename Visit>
  void Run(const BoxPairs& pairs, Visit visit) {
    Find(pairs);
    if (applyWithFinds_ && failedPair_ == SIZE_MAX) {
      // A pair applied on this thread that threw ends the applies there, as it would in order.
      const std::size_t applied = AddAppliedTerms(pairs);
      for (std::size_t p = 0; p < applied; ++p) {
        const auto [i, j] = pairs[p];
        visit(i, j, slots_[p].result);
      }
      if (applied < pairs.size()) std::rethrow_exception(std::exchange(applyFailure_, nullptr));
      return;
    }
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const auto [i, j] = pairs[p];
      visit(i, j, Apply(p, i, j));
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
    // Applied with the find: the terms in that thread's list, and Collide's result.
    std::uint32_t termsBegin = 0, termsEnd = 0;
    int result = 0;
    bool applied = false;
  };
  // One thread's records and set-aside terms, reused from one evaluation to the next
  // (cache-line apart from the next thread's).
  struct alignas(64) ThreadFinds {
    std::vector<PairContact> records;
    std::size_t used = 0;
    std::vector<CMechanicsBody::SumTerm> terms;
    bool leftToApply = false;  // a pair it found must apply on the calling thread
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
  // The apply of a found pair right after its find, its terms set aside; false for a pair that
  // must apply on the calling thread.
  bool ApplyWithFind(std::size_t i, std::size_t j, PairContact& record, ThreadFinds& own, Slot& slot);
  // After finds that applied their pairs: applies those left on this thread, in order, and adds
  // every body's terms. Returns how many pairs were applied: fewer than all when one left on this
  // thread threw (applyFailure_), and then only the terms of the pairs before it are added.
  std::size_t AddAppliedTerms(const BoxPairs& pairs);
  // Adds the terms of pairs [0, end) to the bodies [begin, stop) that are not in `left`
  // (null: none is).
  void AddTermsTo(const BoxPairs& pairs, std::size_t end, std::size_t begin, std::size_t stop,
                  const std::vector<std::uint8_t>* left);
  void AddTerms(const Slot& slot, CMechanicsBody* root);

  const std::vector<CMechanicsBody*>& bodies_;
  std::vector<ContactShape> shapes_;  // one per body
  std::vector<std::uint8_t> prepared_;  // one per body: made ready in this evaluation
  CWorkerPool* pool_;
  CBodyLoops& loops_;
  std::vector<ThreadFinds> threads_;  // one per thread of the pool, or one
  std::vector<Slot> slots_;           // one per pair of the evaluation
  std::size_t failedPair_ = SIZE_MAX;  // the first pair whose find threw
  std::size_t minPairsForThreads_;
  bool applyWithFinds_ = false;  // this evaluation's finds apply their pairs
  bool probing_ = false;         // the calling thread's contact probe, for the finding threads
  std::vector<std::uint8_t> appliesHere_;  // one per body: in a pair applied on the calling thread
  std::exception_ptr applyFailure_;
};

// From how many pairs an evaluation spreads its finds over the threads: ORX_THREADS_MIN_PAIRS when
// it is a whole number from 1 on, else kMinPairsForThreads. Read once per run.
std::size_t ConfiguredMinPairsForThreads();
