// The points where two overlapping solids pierce each other, filed under every face they lie on
// (body A's faces as positive references, body B's as negative), from which the contact regions
// are built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <utility>
#include <vector>

#include "scene/face_set.h"
#include "script/math3d.h"

// A contact point: the 1-based number of the body vertex it came from (0 for a computed crossing)
// and its position.
struct ContactPoint {
  int key = 0;
  Vector3 position;
};

// Points compare by x, then y, then z, and at one position by key, so a point reached twice (the
// same vertex, the same crossing) is filed once. Keys alone would order two vertex points while
// positions order a vertex against a crossing: three such points can form a cycle, which the
// sorted face lists and the walk over two faces' common points cannot survive. A vertex is always
// reached at one position, so ordering vertex points by position first files the same ones once.
struct ContactPointLess {
  inline bool operator()(const ContactPoint& p, const ContactPoint& q) const;
};

// -1, 0 or 1 as the position orders before, with or after the other: by x, then y, then z. A NaN
// component sorts after every number, and NaNs as equal: the order stays strict and weak whatever
// a point holds, which the sorts need to stay within their lists. One pass answers what two
// calls of a less-than would.
inline int ComparePositions(const Vector3& p, const Vector3& q) {
  const auto compare = [](double a, double b) {
    if (a < b) return -1;
    if (b < a) return 1;
    if (a == b) return 0;
    return static_cast<int>(a != a) - static_cast<int>(b != b);
  };
  if (const int c = compare(p.x, q.x)) return c;
  if (const int c = compare(p.y, q.y)) return c;
  return compare(p.z, q.z);
}

// Positions in the order of ComparePositions.
struct PositionLess {
  bool operator()(const Vector3& p, const Vector3& q) const { return ComparePositions(p, q) < 0; }
};

// In the header: the sorts and walks call it for every comparison.
bool ContactPointLess::operator()(const ContactPoint& p, const ContactPoint& q) const {
  const int c = ComparePositions(p.position, q.position);
  return c != 0 ? c < 0 : p.key < q.key;
}

// The thread's pool for the lists of contact point sets: their blocks go back to it, not to the
// heap, so that a run's contact searches stop allocating once the pool has grown to the largest
// contact. The pool has no lock and its memory goes when its thread ends: a set is dropped on
// the thread that made it, or on another while that thread is alive and not searching (a pool
// thread between two searches).
std::pmr::memory_resource* ContactScratch();

// One face's points, in ContactPointLess order, each once.
using ContactPointList = std::span<const ContactPoint>;

// A face reference that received points, and where its points lie in the set's sorted list.
struct ContactFace {
  int ref = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct ContactPointSet {
  // --- Collection (sign applied to every face reference filed) ---
  // An edge with those face references crossing face f of body A at p.
  void AddCrossing(const FaceSet& edgeFaces, int face, const Vector3& p);
  // A point of face f of body A.
  void AddFacePoint(int face, const Vector3& p);
  // Body vertex k (1-based) with those faces, inside body A, at p.
  void AddVertexPoint(int vertex, const FaceSet& vertexFaces, const Vector3& p);

  // --- Once the collection is complete ---
  // Sorts the filed points by face reference and point, each (face, point) once, and lists the
  // faces; BuildContactRegions calls it. Called again after more points, it takes them in.
  void Finish();
  // The faces that received points, by rising reference (after Finish).
  const std::pmr::vector<ContactFace>& Faces() const { return faces_; }
  ContactPointList PointsOf(const ContactFace& face) const { return {sorted_.data() + face.first, face.count}; }
  // No point was added.
  bool Empty() const { return pointCount == 0; }

  // (index into Faces(), group id), filled by the grouping
  std::pmr::vector<std::pair<int, int>> faceGroups{ContactScratch()};
  int pointCount = 0;   // add operations performed
  int degenerate = 0;   // a body is flat in some direction: no regions are built
  int sign = 1;         // -1 while the collection runs with the two bodies swapped
  // The normal (from body B towards body A) of the region whose force is being applied, set
  // beside the sign: a finite-element body shares the region out by the area across it.
  Vector3 normal;
  // The dampers in that force (N s/m), along the normal and across it (friction): a
  // finite-element body applies them at each node's own velocity.
  double normalDamping = 0.0;
  double friction = 0.0;

private:
  // A point as filed, with its place in the filing: of two equal under ContactPointLess (which
  // may still differ in the sign of a zero) the one filed first is kept, as an ordered set
  // keeps the first it was given.
  struct FiledPoint {
    int faceRef;
    std::uint32_t order;
    ContactPoint point;
  };
  // Files the point under a face reference.
  void File(int faceRef, const ContactPoint& point) {
    // Room for a contact of two boxes at once, rather than growing through every power of two.
    if (filed_.size() == filed_.capacity()) filed_.reserve(std::max<std::size_t>(kFiledRoom, 2 * filed_.size()));
    filed_.push_back({faceRef, static_cast<std::uint32_t>(filed_.size()), point});
  }
  static constexpr std::size_t kFiledRoom = 32;

  // Collection appends to one flat list, sorted once in Finish: filing into ordered trees cost
  // more in their nodes, walks and teardown than all the geometry of a contact.
  std::pmr::vector<FiledPoint> filed_{ContactScratch()};
  std::pmr::vector<ContactPoint> sorted_{ContactScratch()};  // the faces' lists one after the other
  std::pmr::vector<ContactFace> faces_{ContactScratch()};
  // The thread's room for Finish's copy of the filed list, dealt out by face. It only grows, so
  // that dealing does not first clear a fresh list for every contact.
  static std::vector<FiledPoint>& DealtScratch();
};
