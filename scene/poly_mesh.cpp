/*
 * Holds a surface's vertices, edges and face planes in model and world space at once. Appended
 * vertices and edges start with equal copies; UpdateWorldCoordinates then derives the world side
 * from the placement matrices, while TransformVertices goes back from world positions to the
 * model. After such a change, edges and planes are rebuilt from the vertices. The point tests
 * compare signs against the planes alone, which describes a convex solid.
 */
#include "scene/poly_mesh.h"

#include "script/vector3_ops.h"

namespace {

// Geometric tests treat anything within this of zero as zero.
constexpr double kGeometryTolerance = 1e-32;

// The plane carried into world space by the inverse placement: the normal as the inverse's rows
// act on it (left unnormalised), the offset shifted by the inverse's translation.
MeshPlane TransformPlane(const MeshPlane& plane, const Matrix4& inverseWorld) {
  const double* r = inverseWorld.m;
  const Vector3& n = plane.normal;
  MeshPlane out;
  // Putting model = world x inverse into n.p + w gives these terms, so a world point scores the
  // same as its model point, even under scaling. For a body moved to x = 5, the face x = 1 (w =
  // -1) gets w = -1 - 5 = -6, the plane x = 6.
  out.normal = {r[0] * n.x + r[1] * n.y + r[2] * n.z, r[4] * n.x + r[5] * n.y + r[6] * n.z,
                r[8] * n.x + r[9] * n.y + r[10] * n.z};
  out.w = plane.w + Vec3Dot(n, {r[12], r[13], r[14]});
  return out;
}

}  // namespace

CPolyMesh::~CPolyMesh() = default;

void CPolyMesh::Reset() {
  faces_.clear();
  edges_.clear();
  vertices_.clear();
  silhouette_.clear();
  lightVector_ = {};
  surfaceVertexCount_ = 0;
  surfaceEdgeCount_ = 0;
  misoriented_ = false;
}

int CPolyMesh::ClassifyPoint(const Vector3& point) const {
  for (const MeshFace& face : faces_) {
    // A degenerate face with an all-zero plane scores 0 and so excludes nothing; a mesh without
    // faces accepts every point.
    if (Vec3Dot(face.model.normal, point) + face.model.w > kGeometryTolerance) return 0;
  }
  return 2;
}

bool CPolyMesh::ContainsPoint(const Vector3& point, int /*face*/, const Vector3& /*offset*/) const {
  // Reads the world planes as they stand, so UpdateWorldCoordinates must have run since the last
  // move.
  for (const MeshFace& face : faces_) {
    if (Vec3Dot(face.world.normal, point) + face.world.w > kGeometryTolerance) return false;
  }
  return true;
}

void CPolyMesh::GetBoundingBox(BoundingBox& box) const { BoundingBoxSetEmpty(box); }

void CPolyMesh::AppendVertex(const Vector3& point, int ref1, int ref2, int ref3) {
  MeshVertex& vertex = vertices_.emplace_back();
  vertex.model = point;
  vertex.world = point;
  for (int ref : {ref1, ref2, ref3}) {
    if (ref > 0) vertex.faces.insert(ref);
  }
}

void CPolyMesh::AppendEdge(const Vector3& direction, const Vector3& start, double length, int first, int second,
                           int ref1, int ref2) {
  MeshEdge& edge = edges_.emplace_back();
  edge.modelDirection = direction;
  edge.modelStart = start;
  SetWorldEdge(edge, direction, start);
  edge.length = length;
  edge.first = first;
  edge.second = second;
  for (int ref : {ref1, ref2}) {
    // Unlike a vertex's references, negative ones are kept: the sign tells which way the face runs
    // along the edge.
    if (ref != 0) edge.faces.insert(ref);
  }
}

void CPolyMesh::SetSurfaceCounts(int vertexCount, int edgeCount) {
  surfaceVertexCount_ = vertexCount;
  surfaceEdgeCount_ = edgeCount;
}

void CPolyMesh::UpdateWorldCoordinates(const Matrix4& world, const Matrix4& inverseWorld) {
  if (worldCurrent_) return;
  worldCurrent_ = true;
  for (MeshVertex& vertex : vertices_) vertex.world = Vec3TransformPoint(vertex.model, world);
  for (MeshEdge& edge : edges_)
    SetWorldEdge(edge, Vec3TransformDirection(edge.modelDirection, world), Vec3TransformPoint(edge.modelStart, world));
  for (MeshFace& face : faces_) face.world = TransformPlane(face.model, inverseWorld);
}

void CPolyMesh::TransformVertices(const Matrix4& m, const Vector3& origin) {
  for (MeshVertex& vertex : vertices_) {
    // The world position is shifted in place and is no longer a scene position afterwards;
    // clearing worldCurrent_ below makes the next update restore it.
    vertex.world -= origin;
    vertex.model = Vec3TransformPoint(vertex.world, m);
  }
  // Edges and planes read the model positions, so they come after the whole vertex loop.
  for (MeshEdge& edge : edges_) RefreshEdge(edge);
  FollowVertices();
  worldCurrent_ = false;
}

void CPolyMesh::FollowVertices() {
  for (MeshFace& face : faces_) {
    if (face.degenerate || face.corners.size() < 3) continue;
    // Newell's normal and the corners' centroid: the best plane of a polygon the deformation
    // has bent; for a triangle its own plane.
    Vector3 normal{0, 0, 0};
    Vector3 centroid{0, 0, 0};
    const std::size_t count = face.corners.size();
    for (std::size_t i = 0; i < count; ++i) {
      const Vector3& p = vertices_[face.corners[i].vertex].model;
      const Vector3& q = vertices_[face.corners[(i + 1) % count].vertex].model;
      // Over a closed loop these terms sum to a vector of twice the polygon's area. The corners
      // (0,0,0), (1,0,0), (0,1,0) give (0,0,1): length 1 for area 0.5, pointing along +z.
      normal += Vector3{(p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y)};
      centroid += p;
    }
    const double length = Vec3Length(normal);
    // A face squeezed flat keeps the direction it had.
    if (length > kGeometryTolerance) face.model.normal = normal * (1.0 / length);
    // Runs for a squeezed face too, so its old normal still moves along with its corners.
    face.model.w = -Vec3Dot(face.model.normal, centroid * (1.0 / static_cast<double>(count)));
  }
}

void CPolyMesh::RefreshEdge(MeshEdge& edge) {
  if (edge.first < 0 || edge.second < 0) return;
  const Vector3& start = vertices_[edge.first].model;
  const Vector3 d = vertices_[edge.second].model - start;
  edge.modelStart = start;
  SetWorldEdge(edge, d, start);
  edge.length = Vec3Length(d);
  // For d = (0, 3, 4) the length is 5 and the direction (0, 0.6, 0.8); an edge of no length keeps
  // d, which avoids dividing by zero.
  edge.modelDirection = edge.length > kGeometryTolerance ? d * (1.0 / edge.length) : d;
}

void CPolyMesh::SetWorldEdge(MeshEdge& edge, const Vector3& direction, const Vector3& start) {
  edge.worldDirection = direction;
  edge.worldStart = start;
  edge.worldLength = Vec3Length(direction);
  edge.worldUnit = edge.worldLength > kGeometryTolerance ? direction * (1.0 / edge.worldLength) : Vector3{};
}
