// The visual body with a polyhedral mesh of its own: the base of the solid shapes. It keeps the
// mesh's world coordinates in step with the placement, records and replays the mesh's deformed
// vertices, and finds where another mesh shape or a sphere pierces it.
//
// Threads: the world update runs on the script thread inside the simulation run; the mesh is read
// without a lock of its own. The contact searches (CollideMeshVB, CollideSphere, the solids'
// ContainsWorldPoint) write nothing in the bodies once UpdateWorldMesh has brought each one up to
// date with its placement (world coordinates and both matrices), so after the run has called it
// for every body, several searches may run at once, on one body too. Before that, their first
// call after a move makes the update itself. A full model's point test by rays draws its
// directions from the calling thread's script generator.
#pragma once

#include <memory>

#include "scene/poly_mesh.h"
#include "scene/vb.h"

struct ContactPointSet;

class CMeshVB : public CVB {
public:
  // Both build the visual body as CVB does, then an empty mesh.
  CMeshVB();
  explicit CMeshVB(const ValueList& args);

  // --- Object model ---
  // The mesh's world coordinates from the world matrix and its inverse.
  void UpdateWorldMesh() override;
  // As the placed base's, and the mesh's world coordinates go out of date.
  void OnPlacementChanged() override;
  // The visual body's records, then the vertex positions of a deformed mesh (change bit 32).
  void RecordChanges(RecordedFrame& frame) override;
  // The visual body's replay, then the record's vertex positions, when it carries them.
  void ApplyRecord(const CStateRecord& record) override;

  // --- Shadows ---
  // While visible and casting shadows: the mesh's silhouette extruded away from the light, whose
  // position is carried into the model's axes.
  bool BuildShadowVolume(ShadowVolumeTarget& target, const Vector3& lightPosition) override;

  // --- Contacts ---
  // Whether the world point lies on the face (with one) or inside the solid (without); the
  // solids answer, the mesh base says no.
  virtual bool ContainsWorldPoint(const Vector3& /*point*/, const MeshFace* /*face*/) { return false; }
  // The contacts of the other mesh shape with this one: its vertices inside this solid and its
  // edges crossing this solid's faces. A flat shape reports only the degenerate flag. A reach,
  // where given, is a world box that holds every point this solid counts as inside it or on a
  // face and every point of the other's edges (the overlap of the two solids' world boxes): what
  // lies wholly outside it is not tested, as it could file nothing.
  void CollideMeshVB(CMeshVB& other, ContactPointSet& contacts, const BoundingBox* reach);
  // The contacts of a sphere (centre and radius, m) with this shape: per face it cuts, the deepest
  // point and eight points on the circle of the cut, as far as they lie on the face.
  void CollideSphere(const Vector3& centre, double radius, ContactPointSet& contacts);
  // The world normal of face k (1-based).
  void GetFaceNormal(int k, Vector3& normal) const;

  // --- Export of a deforming mesh ---
  // Opens a VRML Shape whose IndexedFaceSet draws faces first .. first + count - 1 over the mesh's
  // surface nodes (the vertices its faces use, in vertex order), named "CP" + id so that the
  // recorded deformation moves them. The first call for the object defines the node, with the
  // nodes as the recording starts, and notes it in `written`; later calls use it. With texCoords,
  // each face corner's texture coordinates follow. The caller writes the appearance and closes
  // the Shape.
  void WriteVrmlDeformingFaces(std::ostream& out, int indent, ObjectIdSet& written, int first, int count,
                               bool texCoords);

  CPolyMesh& Mesh() { return *mesh_; }
  const CPolyMesh& Mesh() const { return *mesh_; }

protected:
  // The derived solids put their full model in place of the plain one.
  void SetMesh(std::unique_ptr<CPolyMesh> mesh) { mesh_ = std::move(mesh); }
  // True, with the degenerate flag set, when a size component is at most 1e-32.
  bool IsFlat(ContactPointSet& contacts) const;

private:
  // The model positions of every vertex as the object's recording starts: its first recorded
  // coordinates that fit the mesh, else the mesh as it stands.
  std::vector<Vector3> RecordingStartVertices(const ObjectIdSet& written) const;
  // Defines the node "CP" + id with the starting positions of the surface nodes and notes it.
  void WriteVrmlSurfaceNodes(std::ostream& out, ObjectIdSet& written, const std::vector<int>& nodes);

  std::unique_ptr<CPolyMesh> mesh_ = std::make_unique<CPolyMesh>();
};

// Two unit vectors u, v across the unit direction n, with v = n x u and u = n x v.
void MakePerpendicularBasis(const Vector3& n, Vector3& u, Vector3& v);
