// The full polyhedral model: welds points into vertices, builds the edge topology, validates the
// surface (open, redundant and misoriented faces, reported as warnings under the mesh's name),
// repairs the orientation and integrates volume, centre and inertia. Mesh nodes, the
// finite-element surface of a box and the tetrahedral mesher build one in place of a body's plain
// model, in this order: Reset, BeginBuild, AddFacet / AddTriangle / AddSegment / AddEdge, the
// surface counts, Finish.
#pragma once

#include "scene/mesh_build_context.h"
#include "scene/poly_mesh.h"

class CPolyhedron : public CPolyMesh {
public:
  CPolyhedron() = default;
  ~CPolyhedron() override;

  // --- Building ---
  void Reset() override;
  void BeginBuild() override;
  void AddFacet(const MeshFacetRecord& facet, const Vector3& scale) override;
  void AddTriangle(int a, int b, int c) override;
  void AddEdge(int a, int b, int faceRef) override;
  void AddSegment(Vector3& p1, Vector3& p2, int& index1, int& index2, int faceRef) override;
  // Refreshes the edges (polling the stop check: "User stop" leaves the model empty), then, unless
  // keepMaps, drops the build maps, reports W203 and W202 under the name, repairs the orientation
  // and reports W205. Without a name nothing is reported.
  void Finish(const wchar_t* name, bool keepMaps) override;
  void RepairOrientation() override;
  // The vertex that p welds to (p comes back at its position, ref > 0 enters its face set), or a
  // new one at p.
  int FindOrAddVertex(Vector3& p, int faceRef);
  // Reverses every face and negates every model plane and every edge's face references.
  void FlipAllFaces();
  // Degenerate faces of the last build, or after the repair the faces it could not orient.
  int GetFaceCounter() const { return build_.faceCounter; }
  // Whether the welding maps are kept (Finish with keepMaps).
  bool HasBuildMaps() const { return build_.HasMaps(); }

  // --- Mass properties (density 1, model space) ---
  void ComputeMassProperties() override;
  void GetBoundingBox(BoundingBox& box) const override { box = boundingBox_; }
  void GetMassProperties(double (&record)[7], Vector3& centre) const override;
  double GetVolume() const override { return volume_; }
  void GetBoundingSphere(Vector3& centre, double& radius) const override;
  // The planes, then the box and the sphere (about the same centre) around the moved surface
  // vertices; volume, centre and inertia stay those of the shape as built.
  void FollowVertices() override;

  // --- Queries (polyhedron_queries.cpp) ---
  // 0 outside, 1 on the surface, 2 inside, by random rays (far points without any ray).
  int ClassifyPoint(const Vector3& point) const override;
  // With a face: whether the world point's normal line passes through that face. Without one:
  // whether the world point is on the surface or inside, by random rays. False beyond the
  // bounding sphere about centre + offset.
  bool ContainsPoint(const Vector3& point, int face, const Vector3& offset) const override;
  int FindFaceHitBySegment(const Vector3& p1, const Vector3& p2, Vector3& crossing) const override;
  void FindVisibleVertices(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& centre,
                           std::set<int>& out) const override;
  void PromoteVertices(std::set<int>& vertices, std::vector<MeshCutRecord>& cuts,
                       std::vector<std::pair<int, int>>& pairs) override;
  void MapTexturesSpherical() override;
  void WriteFaceVertices(DrawnVertex* out, int first, int count) const override;
  void WriteEdgeVertices(DrawnVertex* out, int first, int count) const override;

private:
  // The parity classification along random rays of the given length from the point: 1 when a
  // ray starts on a face, else 2 for an odd crossing count, 0 for an even one.
  int ClassifyByRays(const Vector3& point, double rayLength, bool world) const;
  // Swaps the roles of vertices a and b everywhere in the faces, edges and vertex list.
  void SwapVertices(int a, int b);
  // Appends a face over three positions and corners, wound to agree with the reference normal
  // (or with its own winding when that is zero), and files it on its edges.
  void AddFace(const Vector3 (&points)[3], const Vector3& referenceNormal, const MeshCorner (&corners)[3]);
  // Files the face on the edges of its stored winding.
  void AddFaceEdges(const MeshFace& face);
  // Refreshes every edge, polling the stop check; true when a surface edge has fewer than two
  // faces.
  bool RefreshEdgesCheckingOpen();
  // Sets the whole model to its zero results before an integration.
  void ClearMassResults();
  // From the volume integrals: the centre, the record about it and the bounding sphere.
  void StoreMassResults(double t0, const Vector3& t2, const Vector3& tp);

  CMeshBuildContext build_;
  BoundingBox boundingBox_;
  double massProperties_[7] = {};  // kg (density 1), kg m^2: mass, Ixx, Iyy, Izz, Ixy, Ixz, Iyz
  double volume_ = 0.0;            // m^3
  Vector3 centre_;                 // centre of mass, model space
  double radius_ = 0.0;            // bounding sphere about the centre, m
  bool computed_ = false;
};
