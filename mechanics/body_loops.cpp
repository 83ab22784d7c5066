#include "mechanics/body_loops.h"

#include <algorithm>
#include <cstdlib>

#include "mechanics/class_instance.h"
#include "mechanics/mechanics_body.h"

namespace {

// A thread takes this share of its even part of a loop at a time: a body in a deforming
// finite-element state costs many times a rigid one.
constexpr std::size_t kChunksPerThread = 8;
constexpr std::size_t kMinChunk = 8;

// Whether the work on the body touches no other body: a member of a compound is moved and boxed
// by its compound, which reaches into its members.
bool ReachesNoOtherBody(CMechanicsBody& body) {
  return body.GetRootBody() == &body && !dynamic_cast<CClassInstance*>(&body);
}

}  // namespace

std::size_t ConfiguredMinBodiesForThreads() {
  return static_cast<std::size_t>(CountFromEnvironment("ORX_THREADS_MIN_BODIES", static_cast<long long>(CBodyLoops::kMinBodiesForThreads)));
}

CBodyLoops::CBodyLoops(CWorkerPool* pool, const std::vector<CMechanicsBody*>& bodies)
    : pool_(pool),
      independent_(std::all_of(bodies.begin(), bodies.end(), [](CMechanicsBody* body) { return ReachesNoOtherBody(*body); })),
      minBodies_(ConfiguredMinBodiesForThreads()) {}

std::size_t CBodyLoops::Chunk(std::size_t count) const {
  return std::max(kMinChunk, count / (kChunksPerThread * static_cast<std::size_t>(pool_->Threads())));
}
