// The polyhedral model of a body's surface: vertices, polygon faces and undirected edges in the
// body's model space and in world space, with the face and edge adjacency that contacts, shadows,
// meshing and mass properties need. CPolyMesh is the plain model (containers and cheap queries);
// CPolyhedron adds the construction and analysis machinery behind the same virtual operations.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "scene/face_set.h"
#include "script/math3d.h"

struct MeshFacetRecord;
struct DrawnVertex;
namespace platform::gfx {
class VertexBuffer;
}

// A point of the model.
struct MeshVertex {
  Vector3 model;        // position in the body's own axes
  Vector3 world;        // position in the scene; equals model until the world update
  FaceSet faces;  // 1-based numbers of the faces that use the vertex
};

// One corner of a face: the vertex and its texture coordinates.
struct MeshCorner {
  int vertex = 0;  // 0-based index into the vertex list
  float u = 0.0f;
  float v = 0.0f;
};

// A plane n.p + w = 0 with unit normal n (all zero for a degenerate face).
struct MeshPlane {
  Vector3 normal;
  double w = 0.0;
};

// A planar polygon; (second - first) x (third - first) points along the plane normal.
struct MeshFace {
  bool degenerate = false;  // no plane could be computed: skipped by integrals and point tests
  MeshPlane model;
  MeshPlane world;
  int tag = -1;        // -1 for faces built from facets or triangles; shape builders store theirs
  int number = 0;      // 1-based position in the face list when it was made
  std::vector<MeshCorner> corners;
};

// An undirected edge. A face that runs along it from the first vertex to the second files +its
// number, one that runs from the second to the first files -its number, so every edge of a closed,
// consistently oriented surface holds two references of opposite sign.
struct MeshEdge {
  FaceSet faces;  // signed face references, never 0
  Vector3 modelDirection;  // unit vector from the first vertex to the second
  Vector3 modelStart;      // the first vertex
  Vector3 worldDirection;  // first to second in world space, not normalised
  Vector3 worldStart;
  // worldDirection's length (m) and worldDirection over it (zero while the length is at most
  // 1e-32): kept with the direction, so that the contact search, which crosses every edge with
  // every face of the other body, divides once per edge and placement, not once per face.
  double worldLength = 0.0;
  Vector3 worldUnit;
  double length = 0.0;  // m
  int first = 0;        // vertex indexes; an edge with a negative index is never refreshed
  int second = 0;
};

// A spring of the finite-element lattice clipped where it leaves the surface: the vertex made at
// the crossing, the crossing itself, and the element and connection positions it came from.
struct MeshCutRecord {
  int vertex = 0;
  Vector3 crossing;
  int element = 0;
  int connection = 0;
};

// Where the silhouette extrusion writes: the shared shadow-volume buffer (none when it could not
// be made) and the number of vertices the last extrusion wrote.
struct ShadowVolumeTarget {
  std::shared_ptr<platform::gfx::VertexBuffer> buffer;
  std::uint32_t vertexCount = 0;
};

// The results of a segment tested against a face.
enum SegmentFaceCode {
  kSegmentMisses = 0,        // no crossing (or a degenerate face)
  kSegmentCrosses = 1,       // the open segment crosses strictly inside the polygon
  kSegmentStartsOnFace = 2,  // the start lies on the polygon (boundary included)
  kSegmentEndsOnFace = 3,    // the end lies on the polygon (boundary included)
  kSegmentAmbiguous = 4,     // in the plane, or through an edge or a corner
};

// The plain model: containers and the few operations that need no topology.
class CPolyMesh {
public:
  CPolyMesh() = default;
  CPolyMesh(const CPolyMesh&) = delete;
  CPolyMesh& operator=(const CPolyMesh&) = delete;
  virtual ~CPolyMesh();

  // --- The operations of every model (construction does nothing on the plain model) ---
  // Empties the model.
  virtual void Reset();
  // 2 when the model point is on the inner side of every face's model plane, else 0.
  virtual int ClassifyPoint(const Vector3& point) const;
  // True when the world point is on the inner side of every face's world plane; the face (0 for
  // none) and offset serve the ray test of the full model.
  virtual bool ContainsPoint(const Vector3& point, int face, const Vector3& offset) const;
  // Starts a build: drops the faces, keeps vertices and edges.
  virtual void BeginBuild() {}
  // Adds one imported triangle, its points scaled component by component.
  virtual void AddFacet(const MeshFacetRecord& /*facet*/, const Vector3& /*scale*/) {}
  // Adds one triangle over existing vertices.
  virtual void AddTriangle(int /*a*/, int /*b*/, int /*c*/) {}
  // Finds or creates the edge {a, b} and files the face reference on it (0: none).
  virtual void AddEdge(int /*a*/, int /*b*/, int /*faceRef*/) {}
  // Welds both points (which come back welded) and adds the edge between them.
  virtual void AddSegment(Vector3& /*p1*/, Vector3& /*p2*/, int& /*index1*/, int& /*index2*/, int /*faceRef*/) {}
  // Ends a build: edge geometry, validation, warnings under the name (null: none), orientation.
  virtual void Finish(const wchar_t* /*name*/, bool /*keepMaps*/) {}
  // Volume, centre, inertia, bounding box and sphere for density 1.
  virtual void ComputeMassProperties() {}
  // The model-space bounding box; empty on the plain model.
  virtual void GetBoundingBox(BoundingBox& box) const;
  // mass, Ixx, Iyy, Izz, Ixy, Ixz, Iyz about the centre, and the centre; untouched on the plain model.
  virtual void GetMassProperties(double (&/*record*/)[7], Vector3& /*centre*/) const {}
  // m^3 for the full model; 0 on the plain model.
  virtual double GetVolume() const { return 0.0; }
  // Centre and radius of the bounding sphere; untouched on the plain model.
  virtual void GetBoundingSphere(Vector3& /*centre*/, double& /*radius*/) const {}
  // Makes the face orientation consistent where it can.
  virtual void RepairOrientation() {}
  // The 1-based face through which the model segment p1 -> p2 first leaves, with the crossing;
  // 0 on the plain model.
  virtual int FindFaceHitBySegment(const Vector3& /*p1*/, const Vector3& /*p2*/, Vector3& /*crossing*/) const {
    return 0;
  }
  // The surface vertices in the plane through the centre spanned by p1 - p0 and p2 - p0 and
  // inside their wedge, the nearest per direction; nothing on the plain model.
  virtual void FindVisibleVertices(const Vector3& /*p0*/, const Vector3& /*p1*/, const Vector3& /*p2*/,
                                   const Vector3& /*centre*/, std::set<int>& /*out*/) const {}
  // Moves the interior vertices of the set into the surface group (the cut records follow them)
  // and rebuilds the edge map, giving each edge's (face number, edge) pairs; nothing on the plain
  // model.
  virtual void PromoteVertices(std::set<int>& /*vertices*/, std::vector<MeshCutRecord>& /*cuts*/,
                               std::vector<std::pair<int, int>>& /*pairs*/) {}
  // Spherical texture coordinates about the centre for every corner; nothing on the plain model.
  virtual void MapTexturesSpherical() {}
  // Three vertices per face (zero vertices for missing corners) and two per edge, for drawing;
  // nothing on the plain model.
  virtual void WriteFaceVertices(DrawnVertex* /*out*/, int /*first*/, int /*count*/) const {}
  virtual void WriteEdgeVertices(DrawnVertex* /*out*/, int /*first*/, int /*count*/) const {}

  // --- Queries shared by every model ---
  // The segment s -> e against the face (model or world coordinates): a SegmentFaceCode.
  int TestSegment(const Vector3& s, const Vector3& e, const MeshFace& face, bool world) const;
  // The shadow volume of the surface for the model-space light vector (pointing towards the light):
  // the silhouette edges (cached while the light moves by at most 0.01) each extruded into two
  // triangles. False, with nothing written, when there is no silhouette or no buffer.
  bool ExtrudeSilhouette(ShadowVolumeTarget& target, const Vector3& light);

  // --- Direct building, for the shape builders ---
  // Appends a vertex at the point with the positive references in its face set; no welding.
  void AppendVertex(const Vector3& point, int ref1, int ref2, int ref3);
  // Appends an edge with its geometry and up to two face references (0: none); no map entry.
  void AppendEdge(const Vector3& direction, const Vector3& start, double length, int first, int second, int ref1,
                  int ref2);

  // --- Placement ---
  // Carries vertices, edges and face planes into world space for the placement matrix and its
  // inverse; does nothing while the world coordinates are current.
  void UpdateWorldCoordinates(const Matrix4& world, const Matrix4& inverseWorld);
  // Re-bases the model on the world positions: model = (world - origin) x m. The vertices may
  // have moved apart (a deformation): the face planes and bounds follow them (FollowVertices).
  void TransformVertices(const Matrix4& m, const Vector3& origin);
  // After the model's vertices moved against each other: every face plane passes through its
  // corners again, so that contacts see the deformed surface; the full model's bounds follow too.
  virtual void FollowVertices();
  // Placement changed: the next world update recomputes.
  void InvalidateWorld() { worldCurrent_ = false; }

  // --- Contents ---
  std::vector<MeshFace>& Faces() { return faces_; }
  const std::vector<MeshFace>& Faces() const { return faces_; }
  std::vector<MeshEdge>& Edges() { return edges_; }
  const std::vector<MeshEdge>& Edges() const { return edges_; }
  std::vector<MeshVertex>& Vertices() { return vertices_; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  // How many leading vertices and edges belong to the surface.
  int SurfaceVertexCount() const { return surfaceVertexCount_; }
  int SurfaceEdgeCount() const { return surfaceEdgeCount_; }
  void SetSurfaceCounts(int vertexCount, int edgeCount);
  // Set when faces are left inconsistently oriented.
  bool IsMisoriented() const { return misoriented_; }

protected:
  // Fills the edge's geometry from its vertices' model positions.
  void RefreshEdge(MeshEdge& edge);
  // Sets the edge's world start and direction, with the direction's length and unit vector.
  static void SetWorldEdge(MeshEdge& edge, const Vector3& direction, const Vector3& start);

  int surfaceVertexCount_ = 0;
  int surfaceEdgeCount_ = 0;
  std::vector<MeshFace> faces_;
  std::vector<MeshEdge> edges_;
  std::vector<MeshVertex> vertices_;
  bool misoriented_ = false;
  Vector3 lightVector_;            // the light of the cached shadow silhouette
  std::vector<int> silhouette_;    // signed edge numbers of the cached silhouette
  bool worldCurrent_ = false;
};
