// The mesh part of solid shapes: world coordinates, recording of deformed vertices, and the
// contact searches against another mesh shape and against a sphere.
#include "scene/mesh_vb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "scene/contact_point_set.h"
#include "scene/state_records.h"
#include "script/root_context.h"
#include "script/vector3_ops.h"

namespace {

constexpr double kGeometryTolerance = 1e-32;
// The circle of a sphere's cut is sampled every 45 degrees.
constexpr int kCirclePoints = 8;
constexpr double kCircleStep = 3.14159265358979323846 / 4.0;

// Cosine and sine of every sample's angle, worked out once for all cuts (made before main, so
// read-only while contacts are searched).
struct CircleSample {
  double cos, sin;
};
std::array<CircleSample, kCirclePoints> MakeCircleSamples() {
  std::array<CircleSample, kCirclePoints> samples{};
  for (int k = 0; k < kCirclePoints; ++k) {
    const double a = k * kCircleStep;
    samples[static_cast<std::size_t>(k)] = {std::cos(a), std::sin(a)};
  }
  return samples;
}
const std::array<CircleSample, kCirclePoints> kCircleSamples = MakeCircleSamples();

// What the contact search reads of an edge of positive length, and the edge for its faces.
struct EdgeRow {
  Vector3 unit;   // world space
  Vector3 start;  // world space
  double length;  // m
  const MeshEdge* edge;
};
// The thread's rows, reused from one search to the next.
thread_local std::vector<EdgeRow> t_edgeRows;

// The world box a mesh contact search keeps to. Its margin, a billionth of the largest
// coordinate, dwarfs the rounding of a crossing worked out on a face's plane (some 1e-16 of the
// coordinates) and the solids' margins of containment (1e-12 of their size).
class SolidReach {
public:
  static SolidReach Everywhere() { return SolidReach{}; }
  static SolidReach Widened(const BoundingBox& box) {
    double largest = 0.0;
    for (const Vector3& c : {box.min, box.max})
      largest = std::max({largest, std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    const Vector3 margin = Vector3{1, 1, 1} * (kReachMargin * largest);
    SolidReach reach;
    reach.box_ = BoundingBox{box.min - margin, box.max + margin};
    return reach;
  }

  bool Holds(const Vector3& p) const { return !box_ || BoundingBoxContains(p, *box_); }
  // Whether the segment's box meets this one.
  bool Meets(const Vector3& a, const Vector3& b) const {
    if (!box_) return true;
    BoundingBox segment{a, a};
    BoundingBoxExtend(segment, b);
    return BoundingBoxOverlap(segment, *box_);
  }
  // Whether the plane n.p + w = 0 passes through the box.
  bool Cuts(const Vector3& n, double w) const {
    if (!box_) return true;
    const Vector3 centre = (box_->min + box_->max) * 0.5;
    const Vector3 half = (box_->max - box_->min) * 0.5;
    const double distance = Vec3Dot(n, centre) + w;
    const double spread = std::fabs(n.x) * half.x + std::fabs(n.y) * half.y + std::fabs(n.z) * half.z;
    return !(std::fabs(distance) > spread);
  }

private:
  static constexpr double kReachMargin = 1e-9;
  std::optional<BoundingBox> box_;  // none: everywhere
};

}  // namespace

CMeshVB::CMeshVB() = default;

CMeshVB::CMeshVB(const ValueList& args) : CVB(args) {}

// --- Placement and recording -----------------------------------------------------------------------

void CMeshVB::UpdateWorldMesh() { mesh_->UpdateWorldCoordinates(*GetWorldMatrix(), *GetInverseWorldMatrix()); }

void CMeshVB::OnPlacementChanged() {
  CVB::OnPlacementChanged();
  mesh_->InvalidateWorld();
}

void CMeshVB::RecordChanges(RecordedFrame& frame) {
  CVB::RecordChanges(frame);
  if (!(changeBits & kChangedCoordinates)) return;
  std::vector<Vector3> points;
  points.reserve(mesh_->Vertices().size());
  for (const MeshVertex& vertex : mesh_->Vertices()) points.push_back(vertex.model);
  frame.records.push_back(std::make_unique<CCoordinatesRecord>(frame.time, id, std::move(points)));
  changeBits &= static_cast<std::uint8_t>(~kChangedCoordinates);
}

void CMeshVB::ApplyRecord(const CStateRecord& record) {
  CVB::ApplyRecord(record);
  std::vector<MeshVertex>& vertices = mesh_->Vertices();
  const bool moved = record.ApplyCoordinates(
      vertices.size(), [&](std::size_t i, const Vector3& p) { vertices[i].model = p; });
  if (!moved) return;
  mesh_->InvalidateWorld();
  InvalidateGeometry();
  InvalidateMassProperties(true);
}

// --- Shadows -------------------------------------------------------------------------------------

bool CMeshVB::BuildShadowVolume(ShadowVolumeTarget& target, const Vector3& lightPosition) {
  if (!IsVisible() || !CastsShadow()) return false;
  // The placement is rigid: the inverse takes the translation off and turns back by the
  // transposed rotation. Read from a copy, as the script thread may move the object meanwhile.
  const Matrix4 world = WorldMatrixCopy();
  const double* m = world.m;
  const Vector3 d = lightPosition - Vector3{m[12], m[13], m[14]};
  const Vector3 local{Vec3Dot(d, {m[0], m[1], m[2]}), Vec3Dot(d, {m[4], m[5], m[6]}), Vec3Dot(d, {m[8], m[9], m[10]})};
  return mesh_->ExtrudeSilhouette(target, local);
}

// --- Contacts --------------------------------------------------------------------------------------

bool CMeshVB::IsFlat(ContactPointSet& contacts) const {
  contacts.degenerate = 0;
  const Vector3& size = OwnSize();
  if (size.x > kGeometryTolerance && size.y > kGeometryTolerance && size.z > kGeometryTolerance) return false;
  contacts.degenerate = 1;
  return true;
}

void CMeshVB::CollideMeshVB(CMeshVB& other, ContactPointSet& contacts, const BoundingBox* reach) {
  UpdateWorldMesh();
  other.UpdateWorldMesh();
  if (IsFlat(contacts)) return;
  // Two boxes side by side or one on the other meet in a thin slab of their boxes' overlap: most
  // of the other's vertices and edges, and most of this solid's faces, lie wholly outside it. The
  // tests below skip those. The reach is widened far beyond the rounding of a computed crossing
  // and the solids' own margins of containment, so a skipped test is one that files nothing, and
  // the points filed are the very ones testing everything files.
  const SolidReach within = reach ? SolidReach::Widened(*reach) : SolidReach::Everywhere();
  // The other's vertices inside this solid.
  const std::vector<MeshVertex>& vertices = other.Mesh().Vertices();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (within.Holds(vertices[i].world) && ContainsWorldPoint(vertices[i].world, nullptr))
      contacts.AddVertexPoint(static_cast<int>(i) + 1, vertices[i].faces, vertices[i].world);
  }
  // The other's edges where they cross this solid's faces. Every face walks every edge: what it
  // reads of them is gathered once, side by side, rather than picked out of the edges' records
  // (mostly their face sets) face after face.
  std::vector<EdgeRow>& rows = t_edgeRows;
  rows.clear();
  for (const MeshEdge& edge : other.Mesh().Edges()) {
    if (edge.worldLength > kGeometryTolerance &&
        within.Meets(edge.worldStart, edge.worldStart + edge.worldUnit * edge.length))
      rows.push_back({edge.worldUnit, edge.worldStart, edge.length, &edge});
  }
  if (rows.empty()) return;
  for (const MeshFace& face : mesh_->Faces()) {
    const Vector3& n = face.world.normal;
    if (!within.Cuts(n, face.world.w)) continue;
    for (const EdgeRow& edge : rows) {
      const Vector3& d = edge.unit;
      const double h = Vec3Dot(n, d);
      if (std::fabs(h) < kGeometryTolerance) continue;  // parallel to the face
      const double t = -(Vec3Dot(n, edge.start) + face.world.w) / h;
      if (t < -kGeometryTolerance || t > edge.length) continue;
      const Vector3 p = edge.start + d * t;
      if (ContainsWorldPoint(p, &face)) contacts.AddCrossing(edge.edge->faces, face.number, p);
    }
  }
}

void CMeshVB::CollideSphere(const Vector3& centre, double radius, ContactPointSet& contacts) {
  if (IsFlat(contacts)) return;
  for (const MeshFace& face : mesh_->Faces()) {
    const Vector3& n = face.world.normal;
    const double m = -(Vec3Dot(n, centre) + face.world.w);
    const double q = radius * radius - m * m;
    if (q < kGeometryTolerance) continue;  // the sphere does not cut the face's plane
    // The deepest point.
    const Vector3 deepest = centre - n * radius;
    if (ContainsWorldPoint(deepest, &face)) contacts.AddFacePoint(face.number, deepest);
    // Points on the circle where the sphere cuts the plane.
    const Vector3 circleCentre = centre + n * m;
    const double rho = std::sqrt(q);
    Vector3 u;
    Vector3 v;
    MakePerpendicularBasis(n, u, v);
    for (const CircleSample& sample : kCircleSamples) {
      const Vector3 p = circleCentre + (u * sample.cos + v * sample.sin) * rho;
      if (ContainsWorldPoint(p, &face)) contacts.AddFacePoint(face.number, p);
    }
  }
}

void CMeshVB::GetFaceNormal(int k, Vector3& normal) const {
  normal = mesh_->Faces()[static_cast<std::size_t>(k - 1)].world.normal;
}

void MakePerpendicularBasis(const Vector3& n, Vector3& u, Vector3& v) {
  constexpr double kNearlyParallel = 0.9f;
  u = Vector3{1.0, 0.0, 0.0};
  if (std::fabs(Vec3Dot(u, n)) > kNearlyParallel) {
    u = Vector3{0.0, 1.0, 0.0};
    if (std::fabs(Vec3Dot(u, n)) > kNearlyParallel) u = Vector3{0.0, 0.0, 1.0};
  }
  v = Vec3Cross(n, u);
  Vec3Normalize(v);
  u = Vec3Cross(n, v);
  Vec3Normalize(u);
}
