// The polyhedral solid body: the base of every drawn body whose shape is a closed triangle mesh
// (boxes and, later, cylinders and imported mesh nodes). It joins the drawn mesh (CMeshVB, with
// its polyhedral model) and the rigid-body part: the body's mass properties come from its mesh
// model, meshes too large for one vertex buffer are drawn from chunks, and two solids that touch
// exchange contact forces. Each solid class draws itself.
//
// Threads: the chunk lists are made, filled, drawn and given back by the render thread and by
// device restores, all under g_renderListMutex; contacts run on the script thread inside the
// simulation run. The mesh, the size and the world-box cache belong to the thread that changes
// the body; other threads (zoom to fit) take its box from the published local box and placement,
// which that thread publishes whenever the geometry changes (a new size or mesh, a deformation
// step), so that they neither write what the run uses nor read it half-written.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/mechanics_body.h"
#include "scene/mesh_vb.h"

struct PairContact;

class CPolySolid : public CMeshVB, public CMechanicsBody {
public:
  // Triangles and vertices of one chunk: no buffer of a solid holds more than 60000 vertices.
  static constexpr int kTrianglesPerChunk = 20000;
  static constexpr int kEdgesPerChunk = 30000;
  static constexpr std::uint32_t kVerticesPerChunk = 60000;
  // The options: drawn from chunks; geometry taken from a finite-element mesh model.
  static constexpr std::uint16_t kOptionChunked = 0x1;
  static constexpr std::uint16_t kOptionFEMesh = 0x2;

  // Both build the drawn mesh (the second from the script's size and position), then the
  // mechanics part.
  CPolySolid();
  explicit CPolySolid(const ValueList& args);
  // Gives the chunks back.
  ~CPolySolid() override;

  // --- Render table ---
  // Chunked mode adds the triangle and edge chunks to the primary storage; otherwise as the
  // drawn mesh does.
  void ReleaseDeviceObjects(platform::gfx::Device* device) override;
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  void AcquireVertexBuffer(platform::gfx::Device* device) override;
  void PrepareDraw(platform::gfx::Device* device) override;
  // The published local box carried into the world by the published placement, for any thread.
  void GetBoundingBox(BoundingBox& box) override;
  // Publishes the local box, then marks the vertices out of date: every change of the mesh that
  // the drawing must follow (a deformation step, a new or replayed mesh) changes the box too.
  void InvalidateGeometry() override;
  // The drawn mesh's size, then the local box published.
  void SetSizeVector(const Vector3& size) override;
  // Inside the solid (no face) or within the face, by the mesh model with the current placement.
  bool ContainsWorldPoint(const Vector3& point, const MeshFace* face) override;
  // Whether that test may cast rays, whose directions come from the calling thread's script
  // generator (a polyhedral model's test does): such a solid's contacts are searched on the
  // run's thread, in the pairs' order, so that the script's random numbers stay as they were.
  virtual bool ContainmentCastsRays() { return true; }

  // --- Mechanics table: the mass properties of the mesh model ---
  void UpdateMassProperties() override;
  CPolyMesh* GetMeshModel() override { return &Mesh(); }
  BoundingBox GetLocalBounds() override;
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;

  // --- Script-object table ---
  // The visual-body lines, then the rigid-body part's.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // Double dispatch: the other body's CollideWithPolySolid with this solid.
  int Collide(CScriptObject* other) override;
  // The contact of this solid (A) with the other (B): 0 when they cannot touch (no material, the
  // boxes apart), 1 when they touch without a force, 2 when contact forces were applied.
  int CollideWithPolySolid(CPolySolid* other) override;
  // Its two halves: the geometry alone, safe beside other finds once both solids are prepared
  // for the search; then the velocities, forces and couplings.
  void FindSolidContact(CPolySolid& other, PairContact& found);
  int ApplySolidContact(CPolySolid& other, PairContact& found);
  // The sphere's CollideWithPolySolid with this solid: the sphere's code handles that pair.
  int CollideWithSphere(CSphere* sphere) override;
  // The mesh model's volume (m^3).
  double ComputeVolume() override;

  // --- Drawing, for the derived classes ---
  // One draw call of a triangle range: the chunk (0 the primary storage, k the k-th extra chunk),
  // the first vertex inside its buffer and the triangle count.
  struct ChunkDraw {
    std::size_t chunk;
    std::uint32_t startVertex;
    std::uint32_t triangles;
  };
  // The draw calls that draw triangles first .. first + count - 1, at most one per chunk.
  std::vector<ChunkDraw> PlanTriangleRange(int first, int count) const;
  // Draws triangles first .. first + count - 1 of the mesh model, chunk by chunk.
  void DrawTriangleRange(platform::gfx::Device* device, int first, int count);
  // Draws the first count edges as lines.
  void DrawEdges(platform::gfx::Device* device, int count);

  // --- For tests: the vertex counts of the extra chunks ---
  std::vector<std::uint32_t> TriangleChunkSizes() const;
  std::vector<std::uint32_t> EdgeChunkSizes() const;

protected:
  // For the thread that changes the body: publishes the local box as it stands now (the derived
  // constructors call it once the shape is built).
  void PublishLocalBounds();
  bool IsChunked() const { return (options_ & kOptionChunked) != 0; }
  bool UsesFEMesh() const { return (options_ & kOptionFEMesh) != 0; }
  void SetOptions(std::uint16_t options) { options_ = options; }

private:
  // The mesh model's record scaled by the material's density and its centre, or what the script
  // fixed.
  void MeshMassRecord(CMassProperties& record, Vector3& centre);
  // Gives every chunk back and empties both lists.
  void ReleaseChunks();

  std::uint16_t options_ = 0;
  // While the local box is being published: a mesh's box then comes from its surface vertices.
  bool publishingBounds_ = false;
  std::vector<VertexBufferSlot> triangleChunks_;  // under g_renderListMutex
  std::vector<VertexBufferSlot> edgeChunks_;      // under g_renderListMutex
};
