#include "mechanics/contact_search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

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
  for (const auto& [i, j] : pairs) prepared_[i] = prepared_[j] = 1;
  const std::size_t count = static_cast<std::size_t>(std::count(prepared_.begin(), prepared_.end(), 1));
  // The applies on the threads read the masses that a body would otherwise bring up to date at
  // its first apply. The shapes that apply there are simple: their masses do not depend on when
  // they are made.
  const auto prepare = [this](CMechanicsBody& body, std::size_t k) {
    if (!prepared_[k]) return;
    PrepareForContactSearch(body);
    if (applyWithFinds_ && !body.GetFEState() && shapes_[k] != ContactShape::kOther) body.UpdateMassProperties();
  };
  // Spread, the loop goes over all the bodies, so that each is made ready on the thread that
  // takes it in the run's other loops.
  if (loops_.Spreads(count)) return loops_.ForEach(bodies_, prepare);
  for (std::size_t k = 0; k < bodies_.size(); ++k) prepare(*bodies_[k], k);
}

void CContactSearch::Find(const BoxPairs& pairs) {
  // Bodies that reach others (a compound's members) add to their roots' sums: those stay in order.
  applyWithFinds_ = pool_ && loops_.Independent() && pairs.size() >= minPairsForThreads_;
  probing_ = CMechanicsBody::Probing();
  Prepare(pairs);
  slots_.resize(pairs.size());
  for (ThreadFinds& own : threads_) {
    own.used = 0;
    own.terms.clear();
    own.leftToApply = false;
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
  // The applies made with the finds probe when the calling thread does, and set their terms aside.
  std::optional<CMechanicsBody::ContactProbe> probe;
  std::optional<CMechanicsBody::DeferredSums> deferred;
  if (applyWithFinds_) {
    if (probing_ && !CMechanicsBody::Probing()) probe.emplace();
    deferred.emplace(own.terms);
  }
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
  Slot& slot = slots_[p];
  if (RunsWhole(first, second)) {
    slot = Slot{Slot::kWhole, 0};
    own.leftToApply = true;
    return;
  }
  if (own.used == own.records.size()) own.records.emplace_back();
  PairContact& record = own.records[own.used];
  FindPairContact(*bodies_[i], first, *bodies_[j], second, record);
  if (record.outcome != PairContact::kFound) {
    slot = Slot{Slot::kNothing, static_cast<std::uint32_t>(record.outcome)};
    slot.result = record.outcome;
    return;
  }
  slot = Slot{k, static_cast<std::uint32_t>(own.used++)};
  if (applyWithFinds_ && !ApplyWithFind(i, j, record, own, slot)) own.leftToApply = true;
}

bool CContactSearch::ApplyWithFind(std::size_t i, std::size_t j, PairContact& record, ThreadFinds& own, Slot& slot) {
  CMechanicsBody& first = *bodies_[i];
  CMechanicsBody& second = *bodies_[j];
  // A finite-element body's apply pushes its nodes, not sums.
  if (first.GetFEState() || second.GetFEState()) return false;
  slot.termsBegin = static_cast<std::uint32_t>(own.terms.size());
  slot.result = ApplyPairContact(first, shapes_[i], second, shapes_[j], record);
  slot.termsEnd = static_cast<std::uint32_t>(own.terms.size());
  slot.applied = true;
  return true;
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

std::size_t CContactSearch::AddAppliedTerms(const BoxPairs& pairs) {
  const bool anyLeft =
      std::any_of(threads_.begin(), threads_.end(), [](const ThreadFinds& own) { return own.leftToApply; });
  std::size_t end = pairs.size();
  if (anyLeft) {
    // The bodies of the pairs left here take all their terms here, in the pairs' order.
    appliesHere_.assign(bodies_.size(), 0);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const Slot& slot = slots_[p];
      if (slot.applied || slot.thread == Slot::kNothing) continue;
      appliesHere_[pairs[p].first] = appliesHere_[pairs[p].second] = 1;
    }
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      Slot& slot = slots_[p];
      const auto [i, j] = pairs[p];
      if (slot.thread == Slot::kNothing) continue;
      if (!slot.applied) {
        try {
          slot.result = Apply(p, i, j);
        } catch (...) {
          applyFailure_ = std::current_exception();
          end = p;
          break;
        }
        continue;
      }
      if (appliesHere_[i]) AddTerms(slot, bodies_[i]);
      if (appliesHere_[j]) AddTerms(slot, bodies_[j]);
    }
  }
  const std::vector<std::uint8_t>* left = anyLeft ? &appliesHere_ : nullptr;
  const std::size_t count = bodies_.size();
  const std::size_t chunk = (count + threads_.size() - 1) / threads_.size();
  pool_->ForEachChunk(count, chunk, [&](std::size_t begin, std::size_t stop, int) {
    AddTermsTo(pairs, end, begin, stop, left);
  });
  return end;
}

// Every thread looks through all the pairs for those of its bodies: a body's pairs are not
// together in the list (those where it comes second), and a look costs little beside the terms.
void CContactSearch::AddTermsTo(const BoxPairs& pairs, std::size_t end, std::size_t begin, std::size_t stop,
                                const std::vector<std::uint8_t>* left) {
  const auto mine = [&](std::size_t k) { return k >= begin && k < stop && !(left && (*left)[k]); };
  for (std::size_t p = 0; p < end; ++p) {
    const Slot& slot = slots_[p];
    if (!slot.applied || slot.termsBegin == slot.termsEnd) continue;
    const auto [i, j] = pairs[p];
    if (mine(i)) AddTerms(slot, bodies_[i]);
    if (mine(j)) AddTerms(slot, bodies_[j]);
  }
}

void CContactSearch::AddTerms(const Slot& slot, CMechanicsBody* root) {
  const std::vector<CMechanicsBody::SumTerm>& terms = threads_[slot.thread].terms;
  for (std::uint32_t t = slot.termsBegin; t < slot.termsEnd; ++t)
    if (terms[t].root == root) CMechanicsBody::AddSumTerm(terms[t]);
}
