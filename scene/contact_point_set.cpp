#include "scene/contact_point_set.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// The containers' nodes and small buffers come in a handful of sizes and are given back in
// bursts when a contact's set is dropped: a free list per 16-byte size class, carved from
// blocks that stay with the thread, hands them out and takes them back in a few instructions.
// Larger blocks (the lists of a big contact) go to the general pool.
class CSizeClassResource final : public std::pmr::memory_resource {
public:
  CSizeClassResource() = default;
  CSizeClassResource(const CSizeClassResource&) = delete;
  CSizeClassResource& operator=(const CSizeClassResource&) = delete;

private:
  static constexpr std::size_t kGranule = 16;  // bytes; also the largest alignment served here
  static constexpr std::size_t kClasses = 32;  // up to 512 bytes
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

std::pmr::memory_resource* ContactScratch() {
  thread_local CSizeClassResource scratch;
  return &scratch;
}

void ContactPointSet::File(int faceRef, const ContactPoint& point) {
  // A face already in the map is already among the references.
  const auto [entry, added] = pointsByFace.try_emplace(faceRef);
  entry->second.insert(point);
  if (added) faceReferences.insert(faceRef);
}

void ContactPointSet::AddCrossing(const std::set<int>& edgeFaces, int face, const Vector3& p) {
  ++pointCount;
  File(face * sign, {0, p});
  for (int ref : edgeFaces) File(-std::abs(ref) * sign, {0, p});
  points.insert(p);
}

void ContactPointSet::AddFacePoint(int face, const Vector3& p) {
  ++pointCount;
  File(face * sign, {0, p});
  points.insert(p);
}

void ContactPointSet::AddVertexPoint(int vertex, const std::set<int>& vertexFaces, const Vector3& p) {
  for (int ref : vertexFaces) File(-std::abs(ref) * sign, {vertex, p});
  points.insert(p);
  ++pointCount;
}
