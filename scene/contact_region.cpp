#include "scene/contact_region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "scene/poly_mesh.h"
#include "script/vector3_ops.h"

namespace {

// Geometric tests treat anything within this of zero as zero.
constexpr double kGeometryTolerance = 1e-32;
// Below this many faces the whole contact is one region, without comparing point sets.
constexpr std::size_t kMinFacesForGrouping = 5;

// The thread's scratch lists (here and below), reused from one contact to the next so that
// building regions allocates nothing once they have grown. This one: the faces waiting to pass
// on their group.
thread_local std::vector<std::size_t> t_pending;

// --- Grouping ---

// Whether two faces' point lists share at least two points.
bool ShareAnEdge(ContactPointList p, ContactPointList q) {
  const ContactPointLess less;
  int shared = 0;
  for (auto i = p.begin(), j = q.begin(); i != p.end() && j != q.end();) {
    if (less(*i, *j)) {
      ++i;
    } else if (less(*j, *i)) {
      ++j;
    } else if (++shared == 2) {
      return true;
    } else {
      ++i;
      ++j;
    }
  }
  return false;
}

ContactPointList PointsOf(const ContactPointSet& set, int faceIndex) {
  return set.PointsOf(set.Faces()[static_cast<std::size_t>(faceIndex)]);
}

// Gives the entry the id and passes it on to every later, still ungrouped entry that shares two
// points with an entry of the group.
void SpreadGroup(ContactPointSet& set, std::size_t seed, int id, std::vector<std::size_t>& pending) {
  std::pmr::vector<std::pair<int, int>>& groups = set.faceGroups;
  groups[seed].second = id;
  pending.push_back(seed);
  while (!pending.empty()) {
    const std::size_t k = pending.back();
    pending.pop_back();
    const ContactPointList own = PointsOf(set, groups[k].first);
    for (std::size_t j = k + 1; j < groups.size(); ++j) {
      if (groups[j].second != 0 || !ShareAnEdge(own, PointsOf(set, groups[j].first))) continue;
      groups[j].second = id;
      pending.push_back(j);
    }
  }
}

// Orders the entries by group id (1 to groupCount), keeping their order within a group: the
// order a stable sort gives, counted out in the thread's scratch rather than in the sort's own
// heap buffer.
void SortByGroup(std::pmr::vector<std::pair<int, int>>& groups, int groupCount) {
  std::pmr::vector<std::size_t> next(static_cast<std::size_t>(groupCount) + 2, 0, ContactScratch());
  for (const auto& entry : groups) ++next[static_cast<std::size_t>(entry.second) + 1];
  for (std::size_t id = 1; id < next.size(); ++id) next[id] += next[id - 1];
  std::pmr::vector<std::pair<int, int>> sorted(groups.size(), ContactScratch());
  for (const auto& entry : groups) sorted[next[static_cast<std::size_t>(entry.second)]++] = entry;
  std::copy(sorted.begin(), sorted.end(), groups.begin());
}

void GroupFaces(ContactPointSet& set) {
  set.faceGroups.clear();
  set.faceGroups.reserve(set.Faces().size());
  for (std::size_t i = 0; i < set.Faces().size(); ++i) set.faceGroups.emplace_back(static_cast<int>(i), 0);
  if (set.faceGroups.size() < kMinFacesForGrouping) return;
  int groupCount = 0;
  std::vector<std::size_t>& pending = t_pending;
  for (std::size_t i = 0; i < set.faceGroups.size(); ++i) {
    if (set.faceGroups[i].second == 0) SpreadGroup(set, i, ++groupCount, pending);
  }
  if (groupCount >= 2) SortByGroup(set.faceGroups, groupCount);
}

// --- The contact polygon of one face ---

struct FacePolygon {
  double area = 0.0;
  double volume = 0.0;
  Vector3 weightedCorners;  // sum of w (R + P0 + Pi + Pi+1) over the fan
};

struct PlanePoint {
  double a, b;
  Vector3 p;
  double da = 0.0, db = 0.0;  // from the pivot
  double reach = 0.0;         // |da| + |db|
  // About the pivot, radians: worked out only when a comparison asks for it (angled).
  mutable double angle = 0.0;
  mutable bool angled = false;
};

double AngleOf(const PlanePoint& point) {
  if (!point.angled) {
    point.angle = std::atan2(point.db, point.da);
    point.angled = true;
  }
  return point.angle;
}

// The sine of the least turn between two directions that decides their order without the angles:
// far beyond what atan2 can be off (a few units in the last place, some 1e-16 rad), so the angles
// fall in the same order, and far beyond the rounding of the cross product below.
constexpr double kDecisiveSine = 1e-9;

// The order of two points about the pivot where their directions alone settle it: -1 when p
// comes first, 1 when q does, 0 when only the angles can tell (directions within kDecisiveSine
// of each other or opposite, a point on the pivot, numbers too small or not finite).
int DirectionOrder(const PlanePoint& p, const PlanePoint& q) {
  // atan2 takes a height of -0 to minus a half-turn where +0 gives a half-turn: the angles decide.
  if (std::signbit(p.db) || std::signbit(q.db)) return 0;
  const double cross = p.da * q.db - p.db * q.da;
  // |p| |q| sin(turn from p to q) = cross, and |p| |q| <= reach(p) reach(q).
  const double least = kDecisiveSine * (p.reach * q.reach);
  if (!(least >= 1e-300)) return 0;
  if (cross > least) return -1;
  if (-cross > least) return 1;
  return 0;
}

// A face's polygon corners.
thread_local std::vector<PlanePoint> t_ordered;

// The points projected onto the coordinate plane that drops the normal's largest axis, in
// counter-clockwise order about the lowest point (ties: the one furthest along a), into out.
void OrderAroundPivot(ContactPointList points, int dropped, std::vector<PlanePoint>& out) {
  const int axisA = dropped == 0 ? 1 : 0;
  const int axisB = dropped == 2 ? 1 : 2;
  out.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vector3& position = points[i].position;
    out[i].a = Vec3Component(position, axisA);
    out[i].b = Vec3Component(position, axisB);
    out[i].p = position;
  }
  // The first lowest, chosen without a branch per point: ties in b are the rule on a box's faces.
  std::size_t pivot = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    const PlanePoint& p = out[i];
    const PlanePoint& q = out[pivot];
    pivot = (p.b < q.b) | ((p.b == q.b) & (p.a > q.a)) ? i : pivot;
  }
  std::swap(out.front(), out[pivot]);
  const PlanePoint origin = out.front();
  // The points are sorted by their angle about the pivot (atan2), the distance breaking ties: a
  // strict order on collinear and repeated points. Every other point lies at an angle in [0, pi],
  // so where two directions are well apart, the sign of their cross product gives the order the
  // angles give, and most points never need their angle worked out.
  for (auto p = out.begin() + 1; p != out.end(); ++p) {
    p->da = p->a - origin.a;
    p->db = p->b - origin.b;
    p->reach = std::fabs(p->da) + std::fabs(p->db);
    p->angled = false;
  }
  auto distance = [](const PlanePoint& p) { return std::hypot(p.da, p.db); };
  std::sort(out.begin() + 1, out.end(), [&](const PlanePoint& p, const PlanePoint& q) {
    if (const int order = DirectionOrder(p, q)) return order < 0;
    const double ap = AngleOf(p), aq = AngleOf(q);
    return ap != aq ? ap < aq : distance(p) < distance(q);
  });
  // Points on the closing ray back to the pivot (at the last one's angle) are walked from the far
  // end.
  const auto onClosingRay = [&out](const PlanePoint& p) {
    return DirectionOrder(p, out.back()) == 0 && AngleOf(p) == AngleOf(out.back());
  };
  if (out.size() > 2) {
    auto first = out.end() - 1;
    while (first - 1 != out.begin() && onClosingRay(*(first - 1))) --first;
    std::reverse(first, out.end());
  }
}

// The face's contact polygon; ordered is the caller's room for its corners.
FacePolygon ContactPolygon(const Vector3& n, ContactPointList points, const Vector3& reference,
                           std::vector<PlanePoint>& ordered) {
  FacePolygon polygon;
  const double nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
  const int dropped = (nx > ny && nx > nz) ? 0 : (ny > nz ? 1 : 2);
  const double scale = Vec3Component(Vector3{nx, ny, nz}, dropped);
  OrderAroundPivot(points, dropped, ordered);
  ordered.push_back(ordered.front());

  double twiceArea = 0.0;
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    twiceArea += ordered[i].a * ordered[i + 1].b - ordered[i].b * ordered[i + 1].a;
  }
  // A face without a plane has no measurable area.
  polygon.area = scale > kGeometryTolerance ? twiceArea / (2.0 * scale) : 0.0;

  const Vector3 r0 = ordered[0].p - reference;
  for (std::size_t i = 1; i + 2 < ordered.size(); ++i) {
    const Vector3& pi = ordered[i].p;
    const Vector3& pj = ordered[i + 1].p;
    const double w = std::fabs(Vec3Dot(r0, Vec3Cross(pi - reference, pj - reference)));
    polygon.volume += w;
    polygon.weightedCorners += w * (reference + ordered[0].p + pi + pj);
  }
  return polygon;
}

// --- Regions ---

// What one run of faces accumulates.
struct RegionBuilder {
  ContactRegion region;
  Vector3 normalSum;
  BoundingBox box;
  bool hasReference = false;
  Vector3 reference;
  int facesA = 0;
  int facesB = 0;
  Vector3 lastNormalA;
  Vector3 lastNormalB;
  double largestA = 0.0;  // each body's largest polygon, m^2
  double largestB = 0.0;
  Vector3 largestNormalA;
  Vector3 largestNormalB;
};

// A face's push on the region's normal: its polygon's area, signed by which body it belongs to,
// along its normal.
struct FacePush {
  double area;
  Vector3 normal;
};
thread_local std::vector<FacePush> t_pushes;

// A face whose polygon is smaller than this share of the region's largest does not steer the
// normal. Two sides of equal bodies stacked true lie in one plane, and the shallow band where
// they overlap is filed under one side or the other as rounding falls: its normal, counted on
// one side only, pushed the stack sideways by about the band's depth over the face's width.
// Stacks of boxes crept and fell, and exactly aligned ones began to turn. A face of the contact
// proper has at least this share even where a box rests on an edge at 85 degrees.
constexpr double kSteeringShare = 0.05;

Vector3 WorldNormal(const CPolyMesh& body, int faceNumber) {
  const std::vector<MeshFace>& faces = body.Faces();
  if (faceNumber < 1 || faceNumber > static_cast<int>(faces.size())) return {};
  return faces[faceNumber - 1].world.normal;
}

void AddRegionFace(RegionBuilder& builder, int faceRef, ContactPointList points, const CPolyMesh& bodyA,
                   const CPolyMesh& bodyB, std::vector<PlanePoint>& ordered, std::vector<FacePush>& pushes) {
  if (points.empty()) return;
  if (!builder.hasReference) {
    builder.hasReference = true;
    builder.reference = points.begin()->position;
  }
  for (const ContactPoint& point : points) BoundingBoxExtend(builder.box, point.position);
  const bool ofA = faceRef > 0;
  const Vector3 n = ofA ? WorldNormal(bodyA, faceRef) : WorldNormal(bodyB, -faceRef);
  (ofA ? builder.facesA : builder.facesB)++;
  (ofA ? builder.lastNormalA : builder.lastNormalB) = n;
  if (points.size() < 3) return;

  const FacePolygon polygon = ContactPolygon(n, points, builder.reference, ordered);
  // A's faces push along their inward normal, B's along their outward one.
  pushes.push_back({ofA ? -polygon.area : polygon.area, n});
  builder.region.area += polygon.area;
  builder.region.volume += polygon.volume;
  builder.region.point += polygon.weightedCorners;
  double& largest = ofA ? builder.largestA : builder.largestB;
  if (polygon.area > largest) {
    largest = polygon.area;
    (ofA ? builder.largestNormalA : builder.largestNormalB) = n;
  }
}

// The normal's sum over the faces that steer it, in the faces' order.
void SumPushes(RegionBuilder& builder, const std::vector<FacePush>& pushes) {
  const double least = kSteeringShare * std::max(builder.largestA, builder.largestB);
  for (const FacePush& push : pushes)
    if (std::fabs(push.area) >= least) builder.normalSum += push.area * push.normal;
}

ContactRegion CloseRegion(RegionBuilder& builder) {
  ContactRegion& region = builder.region;
  const double length = Vec3Length(builder.normalSum);
  if (length <= kGeometryTolerance || region.area <= kGeometryTolerance) {
    region.area = 0.0;
    region.normal = builder.normalSum;
    return region;
  }
  // A single face against several of the other body is the contact's flat side.
  if (builder.facesA == 1 && builder.facesB > 1) {
    region.normal = -builder.lastNormalA;
  } else if (builder.facesB == 1 && builder.facesA > 1) {
    region.normal = builder.lastNormalB;
  } else {
    region.normal = builder.normalSum * (1.0 / length);
  }
  region.point = (builder.box.min + builder.box.max) * 0.5;
  return region;
}

// --- Spread ---

// A region's distinct positions.
thread_local std::vector<Vector3> t_positions;

// Adds the face's positions to the ordered distinct ones, each unless an equal one is there
// already, which stays (equal ones may still differ in the sign of a zero): a region of a dozen
// positions takes them in faster than a tree would. The face lists its points by position, so
// each search starts where the one before ended.
void AddPositions(std::vector<Vector3>& positions, ContactPointList points) {
  auto from = positions.begin();
  for (const ContactPoint& point : points) {
    from = std::lower_bound(from, positions.end(), point.position, PositionLess());
    if (from == positions.end() || ComparePositions(point.position, *from) != 0)
      from = positions.insert(from, point.position);
  }
}

ContactSpread SpreadOf(const std::vector<Vector3>& points) {
  ContactSpread spread;
  spread.count = static_cast<int>(points.size());
  if (points.empty()) return spread;
  const double share = 1.0 / spread.count;
  for (const Vector3& p : points) spread.mean += share * p;
  for (const Vector3& p : points) {
    const Vector3 r = p - spread.mean;
    spread.xx += share * r.x * r.x;
    spread.yy += share * r.y * r.y;
    spread.zz += share * r.z * r.z;
    spread.xy += share * r.x * r.y;
    spread.xz += share * r.x * r.z;
    spread.yz += share * r.y * r.z;
  }
  return spread;
}

}  // namespace

void BuildContactRegions(ContactPointSet& set, const CPolyMesh& bodyA, const CPolyMesh& bodyB,
                         std::vector<ContactRegion>& regions, std::vector<ContactSpread>* spreads) {
  if (set.degenerate) return;
  set.Finish();
  GroupFaces(set);
  const std::pmr::vector<std::pair<int, int>>& groups = set.faceGroups;
  std::vector<PlanePoint>& ordered = t_ordered;
  std::vector<Vector3>& positions = t_positions;
  std::vector<FacePush>& pushes = t_pushes;
  for (std::size_t i = 0; i < groups.size();) {
    RegionBuilder builder;
    pushes.clear();
    // A point lies on several faces of the group: its position counts once.
    positions.clear();
    const int id = groups[i].second;
    for (; i < groups.size() && groups[i].second == id; ++i) {
      const ContactFace& face = set.Faces()[static_cast<std::size_t>(groups[i].first)];
      const ContactPointList points = set.PointsOf(face);
      AddRegionFace(builder, face.ref, points, bodyA, bodyB, ordered, pushes);
      if (spreads) AddPositions(positions, points);
    }
    SumPushes(builder, pushes);
    regions.push_back(CloseRegion(builder));
    if (spreads) {
      ContactSpread& spread = spreads->emplace_back(SpreadOf(positions));
      spread.faceA = builder.largestNormalA;
      spread.faceB = builder.largestNormalB;
    }
  }
}
