#include "mechanics/contact_search.h"

#include <algorithm>
#include <cstdlib>

#include "mechanics/mechanics_body.h"

namespace {

// A thread claims this share of its even part of the pairs at a time: pairs in deep contact cost
// many times those that barely touch, so a thread that met them leaves the rest to the others.
constexpr std::size_t kChunksPerThread = 8;
constexpr std::size_t kMinChunk = 4;

}  // namespace

std::size_t ConfiguredMinPairsForThreads() {
  return static_cast<std::size_t>(CountFromEnvironment("ORX_THREADS_MIN_PAIRS", static_cast<long long>(CContactSearch::kMinPairsForThreads)));
}

CContactSearch::CContactSearch(const std::vector<CMechanicsBody*>& bodies, CWorkerPool* pool, CBodyLoops& loops)
    : bodies_(bodies), pool_(pool), loops_(loops), minPairsForThreads_(ConfiguredMinPairsForThreads()) {
  shapes_.reserve(bodies.size());
  for (CMechanicsBody* body : bodies) shapes_.push_back(ContactShapeOf(*body));
  threads_.resize(pool_ ? static_cast<std::size_t>(pool_->Threads()) : 1);
}

CContactSearch::~CContactSearch() {
  // A record's point set gives its nodes back to the scratch pool of the thread that found it.
  if (pool_) pool_->RunOnAll([this](int k) { threads_[static_cast<std::size_t>(k)].records.clear(); });
}

void CContactSearch::Prepare(const BoxPairs& pairs) {
  prepared_.assign(bodies_.size(), 0);
  toPrepare_.clear();
  const auto add = [this](std::size_t k) {
    if (prepared_[k]) return;
    prepared_[k] = 1;
    toPrepare_.push_back(bodies_[k]);
  };
  for (const auto& [i, j] : pairs) {
    add(i);
    add(j);
  }
  loops_.ForEach(toPrepare_, [](CMechanicsBody& body, std::size_t) { PrepareForContactSearch(body); });
}

void CContactSearch::Find(const BoxPairs& pairs) {
  Prepare(pairs);
  slots_.resize(pairs.size());
  for (ThreadFinds& own : threads_) {
    own.used = 0;
    own.failedPair = SIZE_MAX;
    own.failure = nullptr;
  }
  if (!pool_ || pairs.size() < minPairsForThreads_) {
    FindRange(pairs, 0, pairs.size(), 0);
  } else {
    const std::size_t chunk = std::max(kMinChunk, pairs.size() / (kChunksPerThread * threads_.size()));
    pool_->ForEachChunk(pairs.size(), chunk,
                        [&](std::size_t begin, std::size_t end, int k) { FindRange(pairs, begin, end, k); });
  }
  failedPair_ = SIZE_MAX;
  for (const ThreadFinds& own : threads_) failedPair_ = std::min(failedPair_, own.failedPair);
}

void CContactSearch::FindRange(const BoxPairs& pairs, std::size_t begin, std::size_t end, int k) {
  ThreadFinds& own = threads_[static_cast<std::size_t>(k)];
  for (std::size_t p = begin; p < end; ++p) {
    try {
      FindPair(pairs, p, own, static_cast<std::uint32_t>(k));
    } catch (...) {
      // A thread claims its pairs in rising order: its first failure is its earliest.
      slots_[p] = Slot{};
      if (own.failedPair != SIZE_MAX) continue;
      own.failedPair = p;
      own.failure = std::current_exception();
    }
  }
}

void CContactSearch::FindPair(const BoxPairs& pairs, std::size_t p, ThreadFinds& own, std::uint32_t k) {
  const auto [i, j] = pairs[p];
  const ContactShape first = shapes_[i];
  const ContactShape second = shapes_[j];
  if (RunsWhole(first, second)) {
    slots_[p] = Slot{Slot::kWhole, 0};
    return;
  }
  if (own.used == own.records.size()) own.records.emplace_back();
  PairContact& record = own.records[own.used];
  FindPairContact(*bodies_[i], first, *bodies_[j], second, record);
  if (record.outcome != PairContact::kFound) {
    slots_[p] = Slot{Slot::kNothing, static_cast<std::uint32_t>(record.outcome)};
    return;
  }
  slots_[p] = Slot{k, static_cast<std::uint32_t>(own.used++)};
}

int CContactSearch::Apply(std::size_t p, std::size_t i, std::size_t j) {
  if (p == failedPair_)
    for (const ThreadFinds& own : threads_)
      if (own.failedPair == p) std::rethrow_exception(own.failure);
  const Slot slot = slots_[p];
  CMechanicsBody& first = *bodies_[i];
  CMechanicsBody& second = *bodies_[j];
  if (slot.thread == Slot::kWhole) return first.Collide(&second);
  if (slot.thread == Slot::kNothing) return static_cast<int>(slot.record);
  return ApplyPairContact(first, shapes_[i], second, shapes_[j], threads_[slot.thread].records[slot.record]);
}
