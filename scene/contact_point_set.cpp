#include "scene/contact_point_set.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// The lists' buffers come in a handful of sizes as they grow and are given back in bursts when a
// contact's set is dropped: a free list per 16-byte size class, carved from blocks that stay with
// the thread, hands them out and takes them back in a few instructions. Larger blocks (the lists
// of a big contact) go to the general pool.
class CSizeClassResource final : public std::pmr::memory_resource {
public:
  CSizeClassResource() = default;
  CSizeClassResource(const CSizeClassResource&) = delete;
  CSizeClassResource& operator=(const CSizeClassResource&) = delete;

private:
  static constexpr std::size_t kGranule = 16;  // bytes; also the largest alignment served here
  static constexpr std::size_t kClasses = 512;  // up to 8 kB
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  struct FreeNode {
    FreeNode* next;
  };

  static std::size_t ClassOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }
  static bool Served(std::size_t bytes, std::size_t alignment) {
    return bytes > 0 && ClassOf(bytes) < kClasses && alignment <= kGranule;
  }

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (!Served(bytes, alignment)) return large_.allocate(bytes, alignment);
    const std::size_t k = ClassOf(bytes);
    if (FreeNode* node = free_[k]) {
      free_[k] = node->next;
      return node;
    }
    return Carve(k * kGranule);
  }

  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    if (!Served(bytes, alignment)) return large_.deallocate(p, bytes, alignment);
    const std::size_t k = ClassOf(bytes);
    free_[k] = new (p) FreeNode{free_[k]};
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // A fresh piece of the current block, a new block when it is used up.
  void* Carve(std::size_t bytes) {
    if (left_ < bytes) {
      next_ = static_cast<std::byte*>(blocks_.allocate(kBlockBytes, kGranule));
      left_ = kBlockBytes;
    }
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
  }

  std::array<FreeNode*, kClasses> free_{};
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  // Gives the blocks back when the thread ends.
  std::pmr::monotonic_buffer_resource blocks_;
  std::pmr::unsynchronized_pool_resource large_;
};

}  // namespace

std::vector<ContactPointSet::FiledPoint>& ContactPointSet::DealtScratch() {
  thread_local std::vector<FiledPoint> dealt;
  return dealt;
}

std::pmr::memory_resource* ContactScratch() {
  thread_local CSizeClassResource scratch;
  return &scratch;
}

void ContactPointSet::AddCrossing(const FaceSet& edgeFaces, int face, const Vector3& p) {
  ++pointCount;
  File(face * sign, {0, p});
  for (int ref : edgeFaces) File(-std::abs(ref) * sign, {0, p});
}

void ContactPointSet::AddFacePoint(int face, const Vector3& p) {
  ++pointCount;
  File(face * sign, {0, p});
}

void ContactPointSet::AddVertexPoint(int vertex, const FaceSet& vertexFaces, const Vector3& p) {
  for (int ref : vertexFaces) File(-std::abs(ref) * sign, {vertex, p});
  ++pointCount;
}

namespace {

// Face references span at most this many values (or twice the filed count, if more) for Finish
// to deal the points out by face before sorting each face's few; a wider span is sorted whole.
constexpr std::size_t kDealtSpan = 64;

}  // namespace

void ContactPointSet::Finish() {
  // By face, then point, then filing: the first filed of equal points leads its run. The filed
  // list keeps every entry, so that points added later still come after it in the filing.
  const auto byPoint = [](const FiledPoint& p, const FiledPoint& q) {
    if (const int c = ComparePositions(p.point.position, q.point.position)) return c < 0;
    if (p.point.key != q.point.key) return p.point.key < q.point.key;
    return p.order < q.order;
  };
  // The order is a total one (no two entries share a filing place), so dealing the entries out
  // by face and sorting each face's run gives the very list one sort of the whole would. A box's
  // contact files some sixty points under a dozen faces: sorting them whole cost more than all
  // of the rest of the filing.
  std::span<const FiledPoint> ordered = filed_;
  int lowest = 0;
  int highest = 0;
  for (const FiledPoint& entry : filed_) {
    lowest = std::min(lowest, entry.faceRef);
    highest = std::max(highest, entry.faceRef);
  }
  const std::size_t span = static_cast<std::size_t>(highest - lowest) + 1;
  if (span <= std::max(kDealtSpan, 2 * filed_.size())) {
    std::pmr::vector<std::uint32_t> ends(span + 1, 0, ContactScratch());
    for (const FiledPoint& entry : filed_) ++ends[static_cast<std::size_t>(entry.faceRef - lowest) + 1];
    for (std::size_t k = 1; k <= span; ++k) ends[k] += ends[k - 1];
    std::vector<FiledPoint>& dealt = DealtScratch();
    if (dealt.size() < filed_.size()) dealt.resize(filed_.size());
    for (const FiledPoint& entry : filed_) dealt[ends[static_cast<std::size_t>(entry.faceRef - lowest)]++] = entry;
    // ends[k] is now where face k's run stops, and so where face k + 1's starts.
    for (std::size_t k = 0, from = 0; k < span; from = ends[k++])
      std::sort(dealt.begin() + static_cast<std::ptrdiff_t>(from), dealt.begin() + ends[k], byPoint);
    ordered = {dealt.data(), filed_.size()};
  } else {
    std::sort(filed_.begin(), filed_.end(), [&byPoint](const FiledPoint& p, const FiledPoint& q) {
      return p.faceRef != q.faceRef ? p.faceRef < q.faceRef : byPoint(p, q);
    });
  }
  const ContactPointLess less;
  sorted_.clear();
  sorted_.reserve(ordered.size());
  faces_.clear();
  for (const FiledPoint& entry : ordered) {
    if (faces_.empty() || faces_.back().ref != entry.faceRef) {
      faces_.push_back({entry.faceRef, static_cast<std::uint32_t>(sorted_.size()), 0});
    } else if (!less(sorted_.back(), entry.point)) {
      continue;  // equal to the point kept before it
    }
    sorted_.push_back(entry.point);
    ++faces_.back().count;
  }
}
