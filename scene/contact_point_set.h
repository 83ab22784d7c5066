// The points where two overlapping solids pierce each other, filed under every face they lie on
// (body A's faces as positive references, body B's as negative), from which the contact regions
// are built.
#pragma once

#include <map>
#include <memory_resource>
#include <set>
#include <utility>
#include <vector>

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
// ordered sets and the walk over two faces' common points cannot survive. A vertex is always
// reached at one position, so ordering vertex points by position first files the same ones once.
struct ContactPointLess {
  inline bool operator()(const ContactPoint& p, const ContactPoint& q) const;
};

// Positions ordered by x, then y, then z.
struct PositionLess {
  bool operator()(const Vector3& p, const Vector3& q) const {
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return p.z < q.z;
  }
};

// In the header: the sets call both for every step down their trees.
bool ContactPointLess::operator()(const ContactPoint& p, const ContactPoint& q) const {
  const PositionLess byPosition;
  if (byPosition(p.position, q.position)) return true;
  if (byPosition(q.position, p.position)) return false;
  return p.key < q.key;
}

// The thread's pool for the containers of contact point sets: their nodes go back to it, not to
// the heap, so that a run's contact searches stop allocating once the pool has grown to the
// largest contact. The pool has no lock and its memory goes when its thread ends: a set is
// dropped on the thread that made it, or on another while that thread is alive and not
// searching (a pool thread between two searches).
std::pmr::memory_resource* ContactScratch();

using ContactPointList = std::pmr::set<ContactPoint, ContactPointLess>;
using ContactPositions = std::pmr::set<Vector3, PositionLess>;

struct ContactPointSet {
  // --- Collection (sign applied to every face reference filed) ---
  // An edge with those face references crossing face f of body A at p.
  void AddCrossing(const std::set<int>& edgeFaces, int face, const Vector3& p);
  // A point of face f of body A.
  void AddFacePoint(int face, const Vector3& p);
  // Body vertex k (1-based) with those faces, inside body A, at p.
  void AddVertexPoint(int vertex, const std::set<int>& vertexFaces, const Vector3& p);

  ContactPositions points{ContactScratch()};  // every distinct position
  // (face reference, group id), filled by the grouping
  std::pmr::vector<std::pair<int, int>> faceGroups{ContactScratch()};
  std::pmr::set<int> faceReferences{ContactScratch()};  // every face that received a point
  std::pmr::map<int, ContactPointList> pointsByFace{ContactScratch()};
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
  // Files the point under a face reference.
  void File(int faceRef, const ContactPoint& point);
};
