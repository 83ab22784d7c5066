// What the tests read of a finished contact point set: its face references, a face's points and
// its distinct positions.
#pragma once

#include <set>
#include <vector>

#include "scene/contact_point_set.h"

// The face references, in their order.
inline std::vector<int> FaceRefs(const ContactPointSet& set) {
  std::vector<int> refs;
  for (const ContactFace& face : set.Faces()) refs.push_back(face.ref);
  return refs;
}

// The points filed under the face reference (none: empty).
inline std::vector<ContactPoint> PointsUnder(const ContactPointSet& set, int ref) {
  for (const ContactFace& face : set.Faces())
    if (face.ref == ref) return {set.PointsOf(face).begin(), set.PointsOf(face).end()};
  return {};
}

// Every position filed under any face, once.
inline std::set<Vector3, PositionLess> DistinctPositions(const ContactPointSet& set) {
  std::set<Vector3, PositionLess> positions;
  for (const ContactFace& face : set.Faces())
    for (const ContactPoint& point : set.PointsOf(face)) positions.insert(point.position);
  return positions;
}
