#include "scene/polyhedron.h"

#include <cassert>
#include <cstdlib>

#include "plugins/common/meshin_api.h"
#include "script/error.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/vector3_ops.h"

namespace {

// Geometric tests treat anything within this of zero as zero.
constexpr double kGeometryTolerance = 1e-32;
// Finish looks for a stop request before every this many edges, so that the finish of a large
// imported mesh stays interruptible.
constexpr std::size_t kStopCheckInterval = 500;

// Whether the user asked the running script to stop (never outside a run).
bool StopRequested() { return g_rootContext && g_rootContext->GetServices().IsStopRequested(); }

}  // namespace

CPolyhedron::~CPolyhedron() = default;

void CPolyhedron::Reset() {
  CPolyMesh::Reset();
  ClearMassResults();
  build_.ClearMaps();
  computed_ = false;
}

void CPolyhedron::BeginBuild() {
  build_.faceCounter = 0;
  build_.ClearMaps();
  faces_.clear();
  computed_ = false;
  misoriented_ = false;
}

int CPolyhedron::FindOrAddVertex(Vector3& p, int faceRef) {
  const int partner = build_.FindWeldPartner(p, vertices_);
  if (partner >= 0) {
    MeshVertex& vertex = vertices_[partner];
    p = vertex.model;
    if (faceRef > 0) vertex.faces.insert(faceRef);
    return partner;
  }
  const int index = static_cast<int>(vertices_.size());
  AppendVertex(p, faceRef, 0, 0);
  build_.AddVertex(p, index);
  return index;
}

void CPolyhedron::AddEdge(int a, int b, int faceRef) {
  const int found = build_.FindEdge(a, b);
  if (found < 0) {
    const int index = static_cast<int>(edges_.size());
    build_.AddEdge(a, b, index);
    AppendEdge({}, {}, 0.0, a, b, faceRef, 0);
    return;
  }
  if (faceRef == 0) return;
  // The reference was given for the direction a -> b; the edge stores it for first -> second.
  MeshEdge& edge = edges_[found];
  edge.faces.insert(edge.first == a ? faceRef : -faceRef);
}

void CPolyhedron::AddSegment(Vector3& p1, Vector3& p2, int& index1, int& index2, int faceRef) {
  index1 = FindOrAddVertex(p1, faceRef);
  index2 = FindOrAddVertex(p2, faceRef);
  AddEdge(index1, index2, faceRef);
}

void CPolyhedron::AddFacet(const MeshFacetRecord& facet, const Vector3& scale) {
  Vector3 points[3];
  MeshCorner corners[3];
  for (int i = 0; i < 3; ++i) {
    const MeshFacetRecord::Vertex& v = facet.vertex[i];
    points[i] = {v.x * scale.x, v.y * scale.y, v.z * scale.z};
    corners[i] = {FindOrAddVertex(points[i], 0), v.u, v.v};
  }
  AddFace(points, {facet.nx, facet.ny, facet.nz}, corners);
}

void CPolyhedron::AddTriangle(int a, int b, int c) {
  const int count = static_cast<int>(vertices_.size());
  assert(a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count);
  (void)count;
  const Vector3 points[3] = {vertices_[a].model, vertices_[b].model, vertices_[c].model};
  const MeshCorner corners[3] = {{a, 0.0f, 0.0f}, {b, 1.0f, 0.0f}, {c, 0.0f, 1.0f}};
  AddFace(points, Vec3Cross(points[1] - points[0], points[2] - points[0]), corners);
}

void CPolyhedron::AddFace(const Vector3 (&points)[3], const Vector3& referenceNormal,
                          const MeshCorner (&corners)[3]) {
  const Vector3& p = points[0];
  const Vector3& q = points[1];
  const Vector3& r = points[2];
  // The negated normal of the given winding: the winding stays when it agrees with the reference.
  const Vector3 inward = Vec3Cross(r - q, q - p);
  const bool keep = Vec3Dot(inward, referenceNormal) < 0.0;

  MeshFace& face = faces_.emplace_back();
  face.number = static_cast<int>(faces_.size());
  if (keep) {
    face.corners = {corners[0], corners[1], corners[2]};
  } else {
    face.corners = {corners[2], corners[1], corners[0]};
  }

  // A triangle two of whose corners welded into one vertex has no area and no edges of its own;
  // its neighbours meet across the edge it collapsed to.
  const bool collapsed = corners[0].vertex == corners[1].vertex || corners[1].vertex == corners[2].vertex ||
                         corners[0].vertex == corners[2].vertex;
  Vector3 n = Vec3Length(referenceNormal) > kGeometryTolerance ? referenceNormal : inward;
  const double length = Vec3Length(n);
  face.degenerate = collapsed || length < kGeometryTolerance;
  n = face.degenerate ? Vector3{} : n * (1.0 / length);
  face.model = {n, -Vec3Dot(n, p)};
  face.world = face.model;
  face.tag = -1;
  if (face.degenerate) ++build_.faceCounter;

  for (const MeshCorner& corner : corners) vertices_[corner.vertex].faces.insert(face.number);
  if (!collapsed) AddFaceEdges(face);
}

void CPolyhedron::AddFaceEdges(const MeshFace& face) {
  const std::size_t count = face.corners.size();
  for (std::size_t i = 0; i < count; ++i) {
    const int x = face.corners[i].vertex;
    const int y = face.corners[(i + 1) % count].vertex;
    // Filed as -B on (y, x): the face runs x -> y.
    AddEdge(y, x, -face.number);
  }
}

void CPolyhedron::Finish(const wchar_t* name, bool keepMaps) {
  const bool open = RefreshEdgesCheckingOpen();
  // A builder that still welds (the box) finishes again later.
  if (keepMaps) return;
  build_.ClearMaps();
  if (build_.faceCounter > 0 && name) OutputMessageOf(kMsgMeshRedundantFaces, name, build_.faceCounter);
  if (open && name) OutputMessageOf(kMsgMeshNotClosed, name);
  RepairOrientation();
  if (build_.faceCounter > 0) {
    misoriented_ = true;
    if (name) OutputMessageOf(kMsgMeshIncorrectOrientation, name, build_.faceCounter);
  }
}

bool CPolyhedron::RefreshEdgesCheckingOpen() {
  bool open = false;
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    if (i % kStopCheckInterval == 0 && StopRequested()) {
      Reset();
      throw CError(kMsgUserStop);
    }
    MeshEdge& edge = edges_[i];
    RefreshEdge(edge);
    if (static_cast<int>(i) < surfaceEdgeCount_ && edge.faces.size() < 2) open = true;
  }
  return open;
}

void CPolyhedron::GetMassProperties(double (&record)[7], Vector3& centre) const {
  for (int i = 0; i < 7; ++i) record[i] = massProperties_[i];
  centre = centre_;
}

void CPolyhedron::GetBoundingSphere(Vector3& centre, double& radius) const {
  centre = centre_;
  radius = radius_;
}
