// The geometric questions a polyhedron answers: segments against faces, point classification by
// random rays and the bounds it starts from, the face a segment leaves through, the vertices a
// finite-element node can see, the promotion of interior vertices into the surface, spherical
// texture coordinates, the vertices the solids draw and the extruded silhouette of stencil shadows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gfx/vertex_buffer.h"
#include "scene/polyhedron.h"
#include "scene/render_object.h"
#include "script/script_random.h"
#include "script/vector3_ops.h"

namespace {

// Geometric tests treat anything within this of zero as zero.
constexpr double kEps = 1e-32;
// The largest parameter strictly below 1: a crossing at the very end is an end on the face.
constexpr double kUpperParameter = 1.0 - 0x1p-53;
// The bounding sphere, squared and widened by this factor, rejects far points without any ray.
constexpr double kClassifyRadiusFactor = 1.1;
// Rays of the model-space classification are this many radii long, those of the world test
// this many.
constexpr double kModelRayRadii = 10.0;
constexpr double kWorldRayRadii = 3.0;
// The cached silhouette serves while the light vector moves by at most 0.01 (squared here).
constexpr double kSilhouetteReuseSquared = 0.0001;
// The extrusion's far side lies this many light vectors away from the silhouette.
constexpr double kExtrusionLength = 10.0;
// The shadow-volume buffer holds 12-byte positions; each silhouette edge needs six.
constexpr std::uint32_t kVolumeVertexSize = 12;
constexpr std::uint32_t kVerticesPerEdge = 6;

const Vector3& PositionOf(const MeshVertex& vertex, bool world) { return world ? vertex.world : vertex.model; }
const MeshPlane& PlaneOf(const MeshFace& face, bool world) { return world ? face.world : face.model; }

// A random direction of the given length; both angles cover 0 to 2 pi, drawn from the calling
// thread's script generator so that `srand` makes the rays repeatable.
Vector3 RandomDirection(double length) {
  constexpr double kTurn = 2.0 * std::numbers::pi / kScriptRandomMax;
  const double theta = kTurn * NextScriptRandom();
  const double phi = kTurn * NextScriptRandom();
  return Vector3{std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)} * length;
}

// The two axes left when the normal's largest component is dropped (on a tie the later axis).
void ProjectionAxes(const Vector3& n, int& a, int& b) {
  const double nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
  if (nx > ny && nx > nz) {
    a = 2, b = 1;
  } else if (ny > nz) {
    a = 0, b = 2;
  } else {
    a = 0, b = 1;
  }
}

// Whether both a value above eps and one below -eps occurred.
struct SignTally {
  bool positive = false;
  bool negative = false;
  bool nearZero = false;
  void Add(double s) {
    if (s > kEps) positive = true;
    if (s < -kEps) negative = true;
    if (std::fabs(s) <= kEps) nearZero = true;
  }
  bool Mixed() const { return positive && negative; }
};

DrawnVertex VertexAt(const Vector3& p, const platform::gfx::Vec3& normal, float u, float v) {
  DrawnVertex out;
  out.position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  out.normal = normal;
  out.u = u;
  out.v = v;
  return out;
}

}  // namespace

// --- Segments against faces ------------------------------------------------------------------------

int CPolyMesh::TestSegment(const Vector3& s, const Vector3& e, const MeshFace& face, bool world) const {
  if (face.degenerate || face.corners.size() < 3) return kSegmentMisses;
  const MeshPlane& plane = PlaneOf(face, world);
  const double ds = Vec3Dot(plane.normal, s) + plane.w;
  const double g = Vec3Dot(plane.normal, e - s);
  int code;
  if (std::fabs(g) < kEps) {
    return std::fabs(ds) < kEps ? kSegmentAmbiguous : kSegmentMisses;
  } else if (const double t = -ds / g; t > kEps && t < kUpperParameter) {
    code = kSegmentCrosses;
  } else if (std::fabs(ds) < kEps) {
    code = kSegmentStartsOnFace;
  } else if (std::fabs(ds + g) < kEps) {
    code = kSegmentEndsOnFace;
  } else {
    return kSegmentMisses;
  }

  SignTally tally;
  const std::size_t count = face.corners.size();
  if (code == kSegmentCrosses) {
    // The line s -> e passes the polygon's edges all on one side when it goes through inside.
    for (std::size_t i = 0; i < count; ++i) {
      const Vector3& prev = PositionOf(vertices_[face.corners[(i + count - 1) % count].vertex], world);
      const Vector3& cur = PositionOf(vertices_[face.corners[i].vertex], world);
      tally.Add(Vec3Dot(Vec3Cross(prev - e, cur - e), s - e));
    }
    if (tally.Mixed()) return kSegmentMisses;
    return tally.nearZero ? kSegmentAmbiguous : kSegmentCrosses;
  }
  // The end on the plane lies in the polygon, boundary included, when no two edges see it on
  // opposite sides (in the plane's projection with the largest normal component dropped).
  const Vector3& p = code == kSegmentStartsOnFace ? s : e;
  int a, b;
  ProjectionAxes(plane.normal, a, b);
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3& c0 = PositionOf(vertices_[face.corners[i].vertex], world);
    const Vector3& c1 = PositionOf(vertices_[face.corners[(i + 1) % count].vertex], world);
    const double ea = Vec3Component(c1, a) - Vec3Component(c0, a);
    const double eb = Vec3Component(c1, b) - Vec3Component(c0, b);
    const double pa = Vec3Component(p, a) - Vec3Component(c0, a);
    const double pb = Vec3Component(p, b) - Vec3Component(c0, b);
    tally.Add(ea * pb - eb * pa);
  }
  return tally.Mixed() ? kSegmentMisses : code;
}

// --- Point classification --------------------------------------------------------------------------

int CPolyhedron::ClassifyByRays(const Vector3& point, double rayLength, bool world) const {
  int crossings = 0;
  for (std::size_t attempt = 0; attempt < faces_.size(); ++attempt) {
    const Vector3 end = point + RandomDirection(rayLength);
    crossings = 0;
    bool abandoned = false;
    for (const MeshFace& face : faces_) {
      const int code = TestSegment(point, end, face, world);
      if (code == kSegmentStartsOnFace) return 1;
      // A ray through an edge or a corner, or ending on a face, cannot be counted: try another.
      if (code == kSegmentEndsOnFace || code == kSegmentAmbiguous) {
        abandoned = true;
        break;
      }
      if (code == kSegmentCrosses) ++crossings;
    }
    if (!abandoned) break;
  }
  return crossings % 2 == 1 ? 2 : 0;
}

void CPolyhedron::FollowVertices() {
  CPolyMesh::FollowVertices();
  // The integrals keep the built shape; only the bounds the point tests start from move.
  ComputeMassProperties();
  BoundingBoxSetEmpty(boundingBox_);
  double radius = 0.0;
  for (int i = 0; i < surfaceVertexCount_ && i < static_cast<int>(vertices_.size()); ++i) {
    const Vector3& p = vertices_[static_cast<std::size_t>(i)].model;
    BoundingBoxExtend(boundingBox_, p);
    radius = std::max(radius, Vec3Length(p - centre_));
  }
  radius_ = radius;
}

int CPolyhedron::ClassifyPoint(const Vector3& point) const {
  Vector3 centre;
  double radius = 0.0;
  GetBoundingSphere(centre, radius);
  if (Vec3LengthSquared(point - centre) > kClassifyRadiusFactor * radius * radius) return 0;
  return ClassifyByRays(point, kModelRayRadii * radius, false);
}

bool CPolyhedron::ContainsPoint(const Vector3& point, int face, const Vector3& offset) const {
  Vector3 centre;
  double radius = 0.0;
  GetBoundingSphere(centre, radius);
  if (Vec3LengthSquared(point - (centre + offset)) > radius * radius) return false;
  if (face <= 0) return ClassifyByRays(point, kWorldRayRadii * radius, true) != 0;
  if (face > static_cast<int>(faces_.size())) return false;
  const MeshFace& target = faces_[static_cast<std::size_t>(face - 1)];
  if (target.degenerate || target.corners.size() < 3) return false;
  // The line along the normal through the point passes the polygon: the same edge test as a
  // crossing segment.
  const Vector3& n = target.world.normal;
  SignTally tally;
  const std::size_t count = target.corners.size();
  const Vector3 s = point - n;
  const Vector3 e = point + n;
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3& prev = vertices_[target.corners[(i + count - 1) % count].vertex].world;
    const Vector3& cur = vertices_[target.corners[i].vertex].world;
    tally.Add(Vec3Dot(Vec3Cross(prev - e, cur - e), s - e));
  }
  return !tally.Mixed();
}

int CPolyhedron::FindFaceHitBySegment(const Vector3& p1, const Vector3& p2, Vector3& crossing) const {
  const Vector3 d = p2 - p1;
  for (const MeshFace& face : faces_) {
    if (face.degenerate) continue;
    const double g = Vec3Dot(face.model.normal, d);
    if (std::fabs(g) < kEps) continue;
    const double t = -(Vec3Dot(face.model.normal, p1) + face.model.w) / g;
    if (!(t > kEps && t < kUpperParameter)) continue;
    crossing = p1 + d * t;
    const int code = TestSegment(p1, crossing, face, false);
    if (code == kSegmentCrosses || code == kSegmentEndsOnFace) return face.number;
  }
  return 0;
}

// --- Finite-element meshing ------------------------------------------------------------------------

void CPolyhedron::FindVisibleVertices(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& centre,
                                      std::set<int>& out) const {
  auto normalised = [](Vector3 v) {
    const double length = Vec3Length(v);
    return length >= kEps ? v * (1.0 / length) : v;
  };
  const Vector3 d1 = normalised(p1 - p0);
  const Vector3 d2 = normalised(p2 - p0);
  const Vector3 n = normalised(Vec3Cross(d1, d2));
  const double w = -Vec3Dot(n, centre);

  // The surface vertices in the plane and inside the wedge, with their direction and distance.
  struct Seen {
    Vector3 direction;
    double distance;
    int index;
    bool valid;
  };
  std::vector<Seen> seen;
  for (int i = 0; i < surfaceVertexCount_ && i < static_cast<int>(vertices_.size()); ++i) {
    const Vector3& v = vertices_[static_cast<std::size_t>(i)].model;
    if (std::fabs(Vec3Dot(n, v) + w) >= kEps) continue;
    const Vector3 u = v - centre;
    const double l = Vec3Length(u);
    if (l <= 0.0) continue;
    const Vector3 unit = u * (1.0 / l);
    if (Vec3Dot(unit, d1) >= 0.0 && Vec3Dot(unit, d2) >= 0.0) seen.push_back({unit, l, i, true});
  }
  // Of vertices in one direction only the nearest is visible.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    for (std::size_t k = i + 1; k < seen.size() && seen[i].valid; ++k) {
      if (!seen[k].valid || Vec3Dot(seen[i].direction, seen[k].direction) < kUpperParameter) continue;
      if (seen[k].distance < seen[i].distance) {
        seen[i].valid = false;
      } else {
        seen[k].valid = false;
      }
    }
  }
  for (const Seen& s : seen) {
    if (s.valid) out.insert(s.index);
  }
}

void CPolyhedron::SwapVertices(int a, int b) {
  auto swapped = [a, b](int index) { return index == a ? b : (index == b ? a : index); };
  for (MeshFace& face : faces_) {
    for (MeshCorner& corner : face.corners) corner.vertex = swapped(corner.vertex);
  }
  for (MeshEdge& edge : edges_) {
    edge.first = swapped(edge.first);
    edge.second = swapped(edge.second);
  }
  std::swap(vertices_[static_cast<std::size_t>(a)], vertices_[static_cast<std::size_t>(b)]);
}

void CPolyhedron::PromoteVertices(std::set<int>& vertices, std::vector<MeshCutRecord>& cuts,
                                  std::vector<std::pair<int, int>>& pairs) {
  // Only interior vertices move; the set is ordered, so they go in ascending order.
  std::erase_if(vertices, [this](int index) { return index < surfaceVertexCount_; });
  for (const int d : vertices) {
    const int u = surfaceVertexCount_;
    if (d != u) {
      SwapVertices(u, d);
      // The records follow both vertices of the swap, so one naming a vertex outside the set
      // still names the same point afterwards.
      for (MeshCutRecord& cut : cuts) {
        if (cut.vertex == d) {
          cut.vertex = u;
        } else if (cut.vertex == u) {
          cut.vertex = d;
        }
      }
    }
    ++surfaceVertexCount_;
  }
  // Vertex indexes changed: the maps are rebuilt, and each edge lies on the faces its two vertices
  // share.
  const bool keptMaps = build_.HasMaps();
  build_.ClearMaps();
  if (keptMaps) {
    for (std::size_t i = 0; i < vertices_.size(); ++i) build_.AddVertex(vertices_[i].model, static_cast<int>(i));
  }
  for (std::size_t j = 0; j < edges_.size(); ++j) {
    MeshEdge& edge = edges_[j];
    const int index = static_cast<int>(j);
    if (keptMaps) build_.AddEdge(edge.first, edge.second, index);
    edge.faces.clear();
    if (edge.first < 0 || edge.second < 0) continue;
    const FaceSet& a = vertices_[static_cast<std::size_t>(edge.first)].faces;
    const FaceSet& b = vertices_[static_cast<std::size_t>(edge.second)].faces;
    for (const int face : a) {
      if (face > 0 && b.count(face)) {
        edge.faces.insert(face);
        pairs.emplace_back(face, index);
      }
    }
  }
}

// --- Texture coordinates and drawn vertices --------------------------------------------------------

void CPolyhedron::MapTexturesSpherical() {
  Vector3 centre;
  double radius = 0.0;
  GetBoundingSphere(centre, radius);
  for (MeshFace& face : faces_) {
    for (MeshCorner& corner : face.corners) {
      const Vector3 d = vertices_[static_cast<std::size_t>(corner.vertex)].model - centre;
      // Longitude about the z pole axis from +x, latitude from the +z pole (0) to the -z pole (1).
      double u = 0.5;
      if (d.x != 0.0 || d.y != 0.0) {
        u = std::atan2(d.y, d.x) / (2.0 * std::numbers::pi);
        if (u < 0.0) u += 1.0;
      }
      const double length = Vec3Length(d);
      const double v = length == 0.0 ? 0.5 : 0.5 - std::asin(d.z / length) / std::numbers::pi;
      corner.u = static_cast<float>(u);
      corner.v = static_cast<float>(v);
    }
  }
}

void CPolyhedron::WriteFaceVertices(DrawnVertex* out, int first, int count) const {
  for (int f = first; f < first + count; ++f) {
    const MeshFace& face = faces_[static_cast<std::size_t>(f)];
    for (std::size_t c = 0; c < 3; ++c, ++out) {
      if (c >= face.corners.size()) {
        *out = DrawnVertex{};
        continue;
      }
      const MeshCorner& corner = face.corners[c];
      const MeshVertex& vertex = vertices_[static_cast<std::size_t>(corner.vertex)];
      // Smooth shading: the normalised sum of the vertex's faces' normals, in single precision.
      platform::gfx::Vec3 sum{};
      for (const int number : vertex.faces) {
        const MeshFace& other = faces_[static_cast<std::size_t>(number - 1)];
        if (other.degenerate) continue;
        sum.x += static_cast<float>(other.model.normal.x);
        sum.y += static_cast<float>(other.model.normal.y);
        sum.z += static_cast<float>(other.model.normal.z);
      }
      const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
      const platform::gfx::Vec3 normal =
          length > 0.0f ? platform::gfx::Vec3{sum.x / length, sum.y / length, sum.z / length}
                        : platform::gfx::Vec3{static_cast<float>(face.model.normal.x),
                                              static_cast<float>(face.model.normal.y),
                                              static_cast<float>(face.model.normal.z)};
      *out = VertexAt(vertex.model, normal, corner.u, corner.v);
    }
  }
}

void CPolyhedron::WriteEdgeVertices(DrawnVertex* out, int first, int count) const {
  std::fill(out, out + 2 * count, DrawnVertex{});
  for (int j = first; j < first + count; ++j) {
    const MeshEdge& edge = edges_[static_cast<std::size_t>(j)];
    *out++ = VertexAt(vertices_[static_cast<std::size_t>(edge.first)].model, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f);
    *out++ = VertexAt(vertices_[static_cast<std::size_t>(edge.second)].model, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f);
  }
}

// --- Shadow silhouette -----------------------------------------------------------------------------

bool CPolyMesh::ExtrudeSilhouette(ShadowVolumeTarget& target, const Vector3& light) {
  if (Vec3LengthSquared(light - lightVector_) > kSilhouetteReuseSquared) {
    lightVector_ = light;
    silhouette_.clear();
    // An edge is on the silhouette when exactly one of its faces is lit; the sign remembers the
    // direction in which that face runs along it.
    for (int j = 0; j < surfaceEdgeCount_ && j < static_cast<int>(edges_.size()); ++j) {
      bool flag = false;
      int sign = 1;
      for (const int r : edges_[static_cast<std::size_t>(j)].faces) {
        const MeshFace& face = faces_[static_cast<std::size_t>(std::abs(r) - 1)];
        if (face.degenerate || Vec3Dot(face.model.normal, light) < 0.0) continue;
        flag = !flag;
        sign = r > 0 ? 1 : -1;
      }
      if (flag) silhouette_.push_back(sign * (j + 1));
    }
  }
  if (silhouette_.empty()) return false;
  if (!target.buffer) {
    target.vertexCount = 0;
    return false;
  }
  // Edges beyond the buffer's capacity are left out rather than written past its end.
  const std::size_t capacity = target.buffer->Length() / kVolumeVertexSize / kVerticesPerEdge;
  const std::size_t edges = std::min(silhouette_.size(), capacity);
  void* data = nullptr;
  if (target.buffer->Lock(0, 0, &data) != platform::gfx::Result::Ok) return false;
  auto* out = static_cast<float*>(data);
  auto put = [&out](const Vector3& p) {
    *out++ = static_cast<float>(p.x);
    *out++ = static_cast<float>(p.y);
    *out++ = static_cast<float>(p.z);
  };
  const Vector3 far = light * kExtrusionLength;
  for (std::size_t i = 0; i < edges; ++i) {
    const int e = silhouette_[i];
    const MeshEdge& edge = edges_[static_cast<std::size_t>(std::abs(e) - 1)];
    const Vector3& a = vertices_[static_cast<std::size_t>(e > 0 ? edge.first : edge.second)].model;
    const Vector3& b = vertices_[static_cast<std::size_t>(e > 0 ? edge.second : edge.first)].model;
    put(a), put(b), put(a - far);
    put(b), put(b - far), put(a - far);
  }
  target.buffer->Unlock();
  target.vertexCount = static_cast<std::uint32_t>(edges * kVerticesPerEdge);
  return true;
}
