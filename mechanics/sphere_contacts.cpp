// Contacts of spheres: with another sphere from the two radii alone, with a mesh shape from the
// mesh's vertices and edges inside the ball and the ball's points on the mesh's faces.
#include "mechanics/sphere.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "mechanics/pair_contact.h"
#include "mechanics/poly_solid.h"
#include "scene/contact_point_set.h"
#include "scene/contact_region.h"
#include "scene/mesh_vb.h"

namespace {

constexpr double kGeometryTolerance = 1e-32;
constexpr int kApart = PairContact::kApart;
constexpr int kTouching = PairContact::kTouching;
constexpr int kPushed = 2;

// Whether the point lies inside the ellipsoid of that centre and size (m), as ContainsPoint
// tests it; the caller reads the centre and the size once for all the points it tests.
bool InsideBall(const Vector3& point, const Vector3& centre, const Vector3& size) {
  if (size.x == 0) return false;
  const Vector3 p = point - centre;
  const double x = p.x / size.x, y = p.y / size.y, z = p.z / size.z;
  return x * x + y * y + z * z < 1;
}

PairContact& ThreadRecord() {
  thread_local PairContact found;
  return found;
}

// Drops the record's point set when the contact is done.
struct PointsDropper {
  PairContact& found;
  ~PointsDropper() { found.points.reset(); }
};

}  // namespace

int CSphere::Collide(CScriptObject* other) { return other->CollideWithSphere(this); }

// Both collide through the thread's record, kept with its room from one contact to the next (no
// force below starts another contact search); its point set goes back to the scratch pool at once.
int CSphere::CollideWithSphere(CSphere* other) {
  PairContact& found = ThreadRecord();
  const PointsDropper drop{found};
  FindSphereContact(*other, found);
  return ApplySphereContact(*other, found);
}

void CSphere::FindSphereContact(CSphere& other, PairContact& found) {
  found.outcome = kApart;
  found.points.reset();
  found.regions.clear();
  const double rS = ContactRadius();
  const double rO = other.ContactRadius();
  const Vector3& cS = Position();
  const Vector3 d = other.Position() - cS;
  const double dist = Vec3Length(d);
  const double overlap = rS + rO - dist;
  if (overlap < 0) return;

  found.outcome = kTouching;
  ContactRegion region;
  if (dist != 0) {
    // The force acts in the middle of the overlapping stretch of the centre line, along it; the
    // circle where the two surfaces cut gives the area and, times the overlap, the volume term.
    region.normal = d * (-1.0 / dist);
    region.point = cS + d * ((rS + dist - rO) / (2 * dist));
    const double h = (rS * rS - rO * rO + dist * dist) / (2 * dist);
    const double q = rS * rS - h * h;
    if (q <= kGeometryTolerance) return;
    region.area = 2 * std::numbers::pi * std::sqrt(q);
    region.volume = region.area * overlap;
  } else {
    // Concentric: no direction to push in.
    const double rs = rO <= rS ? rO : rS;
    region.point = cS;
    region.area = 2 * std::numbers::pi * rs;
    region.volume = rs * region.area;
  }
  if (region.area < kGeometryTolerance || region.volume < kGeometryTolerance) return;
  found.regions.push_back(region);
  found.outcome = PairContact::kFound;
}

int CSphere::ApplySphereContact(CSphere& other, PairContact& found) {
  if (found.outcome != PairContact::kFound) return found.outcome;
  ContactRegion& region = found.regions.front();
  region.relativeVelocity = other.GetPointVelocity(region.point) - GetPointVelocity(region.point);
  Vector3 force;
  // The lens's area grows as the square root of the overlap, so the volume term as its 3/2 power.
  if (!ContactForce(region, force, *this, other, 1.5)) return kTouching;
  ApplyForceAtPoint(force, region.point);
  other.ApplyForceAtPoint(force * -1.0, region.point);
  return kPushed;
}

int CSphere::CollideWithPolySolid(CPolySolid* solid) { return CollideWithMesh(*solid, *solid); }

int CSphere::CollideWithMesh(CMeshVB& mesh, CMechanicsBody& body) {
  PairContact& found = ThreadRecord();
  const PointsDropper drop{found};
  FindMeshContact(mesh, body, found);
  return ApplyMeshContact(body, found);
}

void CSphere::FindMeshContact(CMeshVB& mesh, CMechanicsBody& body, PairContact& found) {
  found.outcome = kApart;
  found.points.reset();
  found.regions.clear();
  const Vector3& centre = Position();
  const double r = OwnSize().x;
  if (!GetMaterialObject() || !body.GetMaterialObject()) return;
  if (!BoundingBoxContainsWithMargin(body.GetWorldBounds(), centre, r)) return;

  // The mesh's points in the ball on the mesh's faces (+), then the ball's points on them (-).
  found.outcome = kTouching;
  ContactPointSet& contacts = found.points.emplace();
  contacts.sign = 1;
  CollectMeshContacts(mesh, contacts);
  if (!contacts.degenerate) {
    contacts.sign = -1;
    mesh.CollideSphere(centre, r, contacts);
  }
  if (contacts.degenerate || contacts.Empty()) return;

  // Every face reference, of either sign, names a face of the mesh.
  BuildContactRegions(contacts, mesh.Mesh(), mesh.Mesh(), found.regions);
  // The mesh's faces were all filed negative: with the sign -1 they are the mesh body's own, so a
  // finite-element body meets the ball with its nodes there. The ball has no nodes.
  contacts.sign = -1;
  if (!found.regions.empty()) found.outcome = PairContact::kFound;
}

int CSphere::ApplyMeshContact(CMechanicsBody& body, PairContact& found) {
  if (found.outcome != PairContact::kFound) return found.outcome;
  ContactPointSet& contacts = *found.points;
  int result = kTouching;
  for (ContactRegion& region : found.regions) {
    contacts.normal = region.normal;
    region.relativeVelocity = body.GetPointVelocity(region.point, &contacts) - GetPointVelocity(region.point);
    Vector3 force;
    if (!ContactForce(region, force, *this, body)) continue;
    ApplyForceAtPoint(force, region.point);
    body.ApplyForceAtPoint(force * -1.0, region.point, &contacts);
    result = kPushed;
  }
  return result;
}

bool CSphere::ContainsPoint(const Vector3& point, int axis) {
  const Vector3& s = OwnSize();
  if (s.x == 0) return false;
  Vector3 p = point - Position();
  if (axis >= 0 && axis < 3) Vec3Component(p, axis) = 0;
  const double x = p.x / s.x, y = p.y / s.y, z = p.z / s.z;
  return x * x + y * y + z * z < 1;
}

void CSphere::CollectMeshContacts(CMeshVB& mesh, ContactPointSet& contacts) {
  const Vector3& size = OwnSize();
  const double r = size.x;
  if (r <= kGeometryTolerance) {
    contacts.degenerate = 1;
    return;
  }
  contacts.degenerate = 0;
  mesh.UpdateWorldMesh();
  const CPolyMesh& model = mesh.Mesh();
  const Vector3& centre = Position();

  // The mesh's corners inside the ball.
  const std::vector<MeshVertex>& vertices = model.Vertices();
  const int vertexCount = std::min(model.SurfaceVertexCount(), static_cast<int>(vertices.size()));
  for (int k = 0; k < vertexCount; ++k) {
    const MeshVertex& vertex = vertices[static_cast<std::size_t>(k)];
    if (InsideBall(vertex.world, centre, size)) contacts.AddVertexPoint(k + 1, vertex.faces, vertex.world);
  }
  // Where the mesh's edges pierce the ball's surface: o + s e on the sphere, 0 <= s <= l.
  const std::vector<MeshEdge>& edges = model.Edges();
  const int edgeCount = std::min(model.SurfaceEdgeCount(), static_cast<int>(edges.size()));
  for (int k = 0; k < edgeCount; ++k) {
    const MeshEdge& edge = edges[static_cast<std::size_t>(k)];
    // The world mesh keeps the edge's length and unit vector, as |d| and d (1 / |d|).
    if (edge.worldLength <= kGeometryTolerance) continue;
    const Vector3& e = edge.worldUnit;
    const Vector3 w = edge.worldStart - centre;
    const double f = Vec3Dot(w, e);
    const double disc = f * f + r * r - Vec3Dot(w, w);
    if (disc <= 0) continue;
    const double root = std::sqrt(disc);
    for (const double s : {root - f, -root - f}) {
      if (s >= -kGeometryTolerance && s <= edge.length) contacts.AddVertexPoint(0, edge.faces, edge.worldStart + e * s);
    }
  }
}
