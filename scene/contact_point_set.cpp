#include "scene/contact_point_set.h"

#include <cstdlib>

std::pmr::memory_resource* ContactScratch() {
  thread_local std::pmr::unsynchronized_pool_resource pool;
  return &pool;
}

bool PositionLess::operator()(const Vector3& p, const Vector3& q) const {
  if (p.x != q.x) return p.x < q.x;
  if (p.y != q.y) return p.y < q.y;
  return p.z < q.z;
}

bool ContactPointLess::operator()(const ContactPoint& p, const ContactPoint& q) const {
  const PositionLess byPosition;
  if (byPosition(p.position, q.position)) return true;
  if (byPosition(q.position, p.position)) return false;
  return p.key < q.key;
}

void ContactPointSet::File(int faceRef, const ContactPoint& point) {
  pointsByFace[faceRef].insert(point);
  faceReferences.insert(faceRef);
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
