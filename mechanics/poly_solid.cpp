// The polyhedral solid body: chunked vertex buffers, mass properties from the mesh model, and
// the contact of two solids.
#include "mechanics/poly_solid.h"

#include <algorithm>

#include "mechanics/material.h"
#include "mechanics/pair_contact.h"
#include "mechanics/sphere.h"
#include "platform/gfx/device.h"
#include "scene/contact_point_set.h"
#include "scene/contact_region.h"
#include "script/global_mutexes.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;

namespace {

std::shared_ptr<gfx::VertexBuffer> ChunkBuffer(const VertexBufferSlot& chunk) {
  return chunk.entry ? chunk.entry->buffer : chunk.ownBuffer;
}

// The chunk's first vertex inside its buffer: a pool slot starts at its offset in the shared buffer.
std::uint32_t ChunkBase(const VertexBufferSlot& chunk) {
  return chunk.entry ? chunk.index * chunk.entry->verticesPerSlot : 0;
}

std::uint32_t ChunkVertexCount(const VertexBufferSlot& chunk) {
  return chunk.entry ? chunk.entry->verticesPerSlot : chunk.index;
}

// Splits n vertices into chunks of at most 60000, each with storage from the pool.
void AcquireChunks(gfx::Device* device, std::uint32_t n, std::vector<VertexBufferSlot>& chunks) {
  while (n > 0) {
    const std::uint32_t count = std::min(n, CPolySolid::kVerticesPerChunk);
    chunks.emplace_back();
    g_vertexBufferPool->AcquireStorage(device, chunks.back(), count);
    n -= count;
  }
}

// The box around the model positions of the mesh's surface vertices.
BoundingBox SurfaceBounds(const CPolyMesh& mesh) {
  const std::vector<MeshVertex>& vertices = mesh.Vertices();
  const std::size_t count = std::min(vertices.size(), static_cast<std::size_t>(std::max(mesh.SurfaceVertexCount(), 0)));
  BoundingBox box;
  BoundingBoxSetEmpty(box);
  for (std::size_t i = 0; i < count; ++i) BoundingBoxExtend(box, vertices[i].model);
  return box;
}

// Locks the chunk's vertices and lets write fill them; nothing when the chunk has no storage.
template <typename Write>
void FillChunk(const VertexBufferSlot& chunk, std::uint32_t vertexCount, Write write) {
  const std::shared_ptr<gfx::VertexBuffer> buffer = ChunkBuffer(chunk);
  if (!buffer) return;
  void* data = nullptr;
  if (buffer->Lock(ChunkBase(chunk) * kDrawnVertexSize, vertexCount * kDrawnVertexSize, &data) != gfx::Result::Ok)
    return;
  write(static_cast<DrawnVertex*>(data));
  buffer->Unlock();
}

}  // namespace

CPolySolid::CPolySolid() = default;

CPolySolid::CPolySolid(const ValueList& args) : CMeshVB(args) {}

CPolySolid::~CPolySolid() {
  CMutexLock listLock(g_renderListMutex);
  ReleaseChunks();
}

// --- Chunked vertex buffers ----------------------------------------------------------------------

void CPolySolid::ReleaseChunks() {
  CMutexLock listLock(g_renderListMutex);
  for (std::vector<VertexBufferSlot>* list : {&triangleChunks_, &edgeChunks_}) {
    // Without the pool its entries are gone too: only own buffers are left to drop.
    if (g_vertexBufferPool)
      for (VertexBufferSlot& chunk : *list) g_vertexBufferPool->GiveBack(chunk);
    list->clear();
  }
}

void CPolySolid::ReleaseDeviceObjects(gfx::Device* device) {
  CMutexLock listLock(g_renderListMutex);
  CMeshVB::ReleaseDeviceObjects(device);
  ReleaseChunks();
}

void CPolySolid::AcquireVertexBuffer(gfx::Device* device) {
  if (!IsChunked()) return CMeshVB::AcquireVertexBuffer(device);
  CMutexLock listLock(g_renderListMutex);
  CPolySolid::ReleaseDeviceObjects(device);
  if (!g_vertexBufferPool) return;
  const auto triangleVertices = static_cast<std::uint32_t>(3 * Mesh().Faces().size());
  const auto edgeVertices = static_cast<std::uint32_t>(2 * Mesh().Edges().size());
  // The first 20000 triangles live in the primary storage, the rest in extra chunks.
  const std::uint32_t primary = std::min(triangleVertices, kVerticesPerChunk);
  SetVertexCount(primary);
  CMeshVB::AcquireVertexBuffer(device);
  AcquireChunks(device, triangleVertices - primary, triangleChunks_);
  AcquireChunks(device, edgeVertices, edgeChunks_);
}

void CPolySolid::RestoreDeviceObjects(gfx::Device* device) {
  if (!IsChunked()) return CMeshVB::RestoreDeviceObjects(device);
  CMutexLock listLock(g_renderListMutex);
  // The faces are written in model coordinates, so the world data need not be current here; the
  // mass properties stay with the script thread, which owns them.
  AcquireVertexBuffer(device);
  const CPolyMesh& mesh = Mesh();
  const auto faces = static_cast<int>(mesh.Faces().size());
  const auto edges = static_cast<int>(mesh.Edges().size());
  DrawnVertex* vertices = nullptr;
  LockVertexBuffer(&vertices);
  if (vertices) mesh.WriteFaceVertices(vertices, 0, std::min(faces, kTrianglesPerChunk));
  UnlockVertexBuffer();
  int first = kTrianglesPerChunk;
  for (const VertexBufferSlot& chunk : triangleChunks_) {
    const int count = std::min(faces - first, kTrianglesPerChunk);
    FillChunk(chunk, 3 * count, [&](DrawnVertex* out) { mesh.WriteFaceVertices(out, first, count); });
    first += count;
  }
  first = 0;
  for (const VertexBufferSlot& chunk : edgeChunks_) {
    const int count = std::min(edges - first, kEdgesPerChunk);
    FillChunk(chunk, 2 * count, [&](DrawnVertex* out) { mesh.WriteEdgeVertices(out, first, count); });
    first += count;
  }
}

void CPolySolid::PrepareDraw(gfx::Device* device) {
  if (!IsChunked()) return CMeshVB::PrepareDraw(device);
  if (TakeGeometryDirty()) CPolySolid::RestoreDeviceObjects(device);
  CRenderObject::PrepareDraw(device);
  device->SetMaterial(MaterialCopy());
}

std::vector<CPolySolid::ChunkDraw> CPolySolid::PlanTriangleRange(int first, int count) const {
  CMutexLock listLock(g_renderListMutex);
  std::vector<ChunkDraw> draws;
  auto k = static_cast<std::size_t>(first / kTrianglesPerChunk);
  int r = first % kTrianglesPerChunk;
  while (count > 0 && k <= triangleChunks_.size()) {
    const int n = std::min(count, kTrianglesPerChunk - r);
    const std::uint32_t base = k == 0 ? BaseVertex() : ChunkBase(triangleChunks_[k - 1]);
    draws.push_back({k, base + 3 * static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(n)});
    count -= n;
    ++k;
    r = 0;
  }
  return draws;
}

void CPolySolid::DrawTriangleRange(gfx::Device* device, int first, int count) {
  CMutexLock listLock(g_renderListMutex);
  for (const ChunkDraw& draw : PlanTriangleRange(first, count)) {
    // Every chunk selects its own stream, so a range that starts in the primary storage after an
    // earlier call ended in an extra chunk still draws from the right buffer.
    device->SetStreamSource(0, draw.chunk == 0 ? Buffer() : ChunkBuffer(triangleChunks_[draw.chunk - 1]), 0,
                            kDrawnVertexSize);
    device->DrawPrimitive(gfx::PrimitiveType::TriangleList, draw.startVertex, draw.triangles);
  }
}

void CPolySolid::DrawEdges(gfx::Device* device, int count) {
  CMutexLock listLock(g_renderListMutex);
  for (const VertexBufferSlot& chunk : edgeChunks_) {
    if (count <= 0) break;
    const int n = std::min(count, kEdgesPerChunk);
    device->SetStreamSource(0, ChunkBuffer(chunk), 0, kDrawnVertexSize);
    device->DrawPrimitive(gfx::PrimitiveType::LineList, ChunkBase(chunk), static_cast<std::uint32_t>(n));
    count -= n;
  }
}

std::vector<std::uint32_t> CPolySolid::TriangleChunkSizes() const {
  CMutexLock listLock(g_renderListMutex);
  std::vector<std::uint32_t> sizes;
  for (const VertexBufferSlot& chunk : triangleChunks_) sizes.push_back(ChunkVertexCount(chunk));
  return sizes;
}

std::vector<std::uint32_t> CPolySolid::EdgeChunkSizes() const {
  CMutexLock listLock(g_renderListMutex);
  std::vector<std::uint32_t> sizes;
  for (const VertexBufferSlot& chunk : edgeChunks_) sizes.push_back(ChunkVertexCount(chunk));
  return sizes;
}

// --- Containment -----------------------------------------------------------------------------------

bool CPolySolid::ContainsWorldPoint(const Vector3& point, const MeshFace* face) {
  UpdateWorldMesh();
  // The model's bounding sphere sits about its centre carried into the world.
  Vector3 centre;
  double radius = 0.0;
  Mesh().GetBoundingSphere(centre, radius);
  const Matrix4* world = GetWorldMatrix();
  const Vector3 offset = world ? Vec3TransformPoint(centre, *world) - centre : Vector3{0, 0, 0};
  return Mesh().ContainsPoint(point, face ? face->number : 0, offset);
}

// --- Mass properties -------------------------------------------------------------------------------

void CPolySolid::MeshMassRecord(CMassProperties& record, Vector3& centre) {
  Mesh().ComputeMassProperties();
  if (MassGivenByScript()) {
    record = OwnMassProperties();
    centre = localCenterOfMass_;
    return;
  }
  double values[7] = {};
  Mesh().GetMassProperties(values, centre);
  const CMaterial* material = GetMaterialObject();
  const double density = material ? material->GetDensity() : 0.0;  // kg/m^3
  record = CMassProperties::FromArray(values);
  record.mass *= density;
  record.ixx *= density;
  record.iyy *= density;
  record.izz *= density;
  record.ixy *= density;
  record.ixz *= density;
  record.iyz *= density;
}

void CPolySolid::UpdateMassProperties() {
  Mesh().ComputeMassProperties();
  CMechanicsBody::UpdateMassProperties();
}

double CPolySolid::ComputeVolume() {
  Mesh().ComputeMassProperties();
  return Mesh().GetVolume();
}

BoundingBox CPolySolid::GetLocalBounds() {
  // Publishing takes the box around the surface vertices as they stand, which is the box working
  // out the mass properties gives, without that work: it stays where it was (a new mesh node
  // maps its textures before it).
  if (publishingBounds_) return SurfaceBounds(Mesh());
  Mesh().ComputeMassProperties();
  BoundingBox box;
  Mesh().GetBoundingBox(box);
  return box;
}

void CPolySolid::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) {
  if (!CalcMechanics()) return;
  CMassProperties record;
  Vector3 centre;
  MeshMassRecord(record, centre);
  const Matrix4* world = GetWorldMatrix();
  massSum += record.mass;
  vectorSum += (world ? Vec3TransformPoint(centre, *world) : centre) * record.mass;
}

void CPolySolid::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                                const Quaternion& referenceOrientation) {
  if (!CalcMechanics()) return;
  CMassProperties record;
  Vector3 centre;
  MeshMassRecord(record, centre);
  if (IsOwnRecord(target)) {
    // The body's own record: the tensor about the mesh's centre, the mass as the base set it.
    localCenterOfMass_ = centre;
    const double mass = target.mass;
    target = record;
    target.mass = mass;
    return;
  }
  const Placement* placement = GetPlacement();
  const Quaternion orientation = placement ? placement->orientation : Quaternion{0, 0, 0, 1};
  // Body axes to world axes, then world axes to the reference axes; the offset is read in the
  // axes the tensor is then in.
  Quaternion turn;
  QuaternionMultiply(referenceOrientation, orientation, turn);
  record.Rotate(turn);
  const Matrix4* world = GetWorldMatrix();
  const Vector3 worldCentre = world ? Vec3TransformPoint(centre, *world) : centre;
  Vector3 offset;
  QuaternionRotateVector(referenceOrientation, worldCentre - referencePoint, offset);
  record.ShiftFromCenter(offset);
  target.AddInertia(record);
}

// --- The box other threads see --------------------------------------------------------------------

void CPolySolid::GetBoundingBox(BoundingBox& box) {
  // Only published copies: the run may be moving the body, deforming its mesh and filling its
  // world-box cache meanwhile. The matrix is made with the arithmetic of the run's own, so a body
  // at rest gets the run's world box to the bit.
  box = PublishedLocalBox();
  BoundingBoxTransform(box, WorldMatrixCopy());
}

void CPolySolid::PublishLocalBounds() {
  publishingBounds_ = true;
  const BoundingBox local = GetLocalBounds();
  publishingBounds_ = false;
  PublishLocalBox(local);
}

void CPolySolid::InvalidateGeometry() {
  PublishLocalBounds();
  CMeshVB::InvalidateGeometry();
}

void CPolySolid::SetSizeVector(const Vector3& size) {
  CMeshVB::SetSizeVector(size);
  PublishLocalBounds();
}

// --- Contacts --------------------------------------------------------------------------------------

InspectItem CPolySolid::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                        std::vector<CScriptObject*>& expanding, int category, bool display) {
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, category, display);
  if (category == 0 && item != parent) AddMechanicsItems(tree, item);
  return item;
}

int CPolySolid::Collide(CScriptObject* other) { return other->CollideWithPolySolid(this); }

int CPolySolid::CollideWithSphere(CSphere* sphere) { return sphere->CollideWithPolySolid(this); }

int CPolySolid::CollideWithPolySolid(CPolySolid* other) {
  // The thread's record, kept with its room from one contact to the next (no force below starts
  // another contact search); its point set goes back to the scratch pool at once.
  thread_local PairContact found;
  struct DropPoints {
    PairContact& found;
    ~DropPoints() { found.points.reset(); }
  } drop{found};
  FindSolidContact(*other, found);
  return ApplySolidContact(*other, found);
}

void CPolySolid::FindSolidContact(CPolySolid& other, PairContact& found) {
  CPolySolid& a = *this;
  CPolySolid& b = other;
  found.outcome = PairContact::kApart;
  found.points.reset();
  found.regions.clear();
  found.spreads.clear();
  if (!a.GetMaterialObject() || !b.GetMaterialObject()) return;
  const BoundingBox boundsA = a.GetWorldBounds();
  const BoundingBox boundsB = b.GetWorldBounds();
  if (!BoundingBoxOverlap(boundsA, boundsB)) return;
  found.outcome = PairContact::kTouching;
  // Every point either search files lies in both solids' boxes. A finite-element surface's
  // containment is not held to its box, so its searches test everything.
  const BoundingBox shared = BoundingBoxIntersection(boundsA, boundsB);
  const BoundingBox* reach = a.UsesFEMesh() || b.UsesFEMesh() ? nullptr : &shared;
  // A collects B's vertices inside it and B's edges through its faces, then the other way round.
  ContactPointSet& contacts = found.points.emplace();
  contacts.sign = 1;
  a.CollideMeshVB(b, contacts, reach);
  if (contacts.degenerate) return;
  contacts.sign = -1;
  b.CollideMeshVB(a, contacts, reach);
  if (contacts.degenerate || contacts.Empty()) return;
  BuildContactRegions(contacts, a.Mesh(), b.Mesh(), found.regions, &found.spreads);
  if (!found.regions.empty()) found.outcome = PairContact::kFound;
}

int CPolySolid::ApplySolidContact(CPolySolid& other, PairContact& found) {
  if (found.outcome != PairContact::kFound) return found.outcome;
  CPolySolid& a = *this;
  CPolySolid& b = other;
  ContactPointSet& contacts = *found.points;
  std::vector<ContactRegion>& regions = found.regions;
  int result = 1;
  // A finite-element body reads its own faces of the point set: A's are filed positive, B's
  // negative, so the set's sign tells each body which are its own; the region's normal tells it
  // which way its vertices went into the other.
  const auto asA = [&contacts]() -> const ContactPointSet* { contacts.sign = 1; return &contacts; };
  const auto asB = [&contacts]() -> const ContactPointSet* { contacts.sign = -1; return &contacts; };
  for (std::size_t i = 0; i < regions.size(); ++i) {
    ContactRegion& region = regions[i];
    contacts.normal = region.normal;
    region.relativeVelocity = b.GetPointVelocity(region.point, asB()) - a.GetPointVelocity(region.point, asA());
    Vector3 force{0, 0, 0};
    CMechanicsBody::ContactDampers dampers;
    if (!CMechanicsBody::ContactForce(region, force, a, b, CMechanicsBody::kMeshContactStiffness, &dampers)) {
      // A probe records the couple's coupling too; it pushes nothing.
      Vector3 unused;
      CMechanicsBody::ContactCouple(region, found.spreads[i], unused, a, b);
      continue;
    }
    contacts.normalDamping = dampers.normal;
    contacts.friction = dampers.friction;
    a.ApplyForceAtPoint(force, region.point, asA());
    b.ApplyForceAtPoint(-force, region.point, asB());
    Vector3 couple;
    if (CMechanicsBody::ContactCouple(region, found.spreads[i], couple, a, b)) {
      a.AddTorque(couple);
      b.AddTorque(-couple);
    }
    result = 2;
  }
  return result;
}
