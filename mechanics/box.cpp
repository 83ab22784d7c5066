// The box: its mesh model, geometry and drawing, size and face textures, closed-form mass
// properties, containment and its finite-element surface.
#include "mechanics/box.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "mechanics/material.h"
#include "platform/gfx/device.h"
#include "plugins/common/meshin_api.h"
#include "scene/polyhedron.h"
#include "scene/texture.h"
#include "script/global_mutexes.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;

// clang-format off
const std::array<CBox::TableVertex, CBox::kVertexCount> CBox::kUnitBox = {{
    // 0: right (+x)
    {1, -1, -1, 1, 0, 0, 1, 1}, {1, 1, -1, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 0, 0, 0, 0},
    {1, -1, -1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 0, 0, 0, 0}, {1, -1, 1, 1, 0, 0, 0, 1},
    // 1: left (-x)
    {-1, -1, -1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 1, 0}, {-1, -1, 1, -1, 0, 0, 1, 1},
    {-1, -1, -1, -1, 0, 0, 0, 1}, {-1, 1, -1, -1, 0, 0, 0, 0}, {-1, 1, 1, -1, 0, 0, 1, 0},
    // 2: top (+y)
    {-1, 1, -1, 0, 1, 0, 0, 0}, {-1, 1, 1, 0, 1, 0, 0, 1}, {1, 1, 1, 0, 1, 0, 1, 1},
    {-1, 1, -1, 0, 1, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 1, 1}, {1, 1, -1, 0, 1, 0, 1, 0},
    // 3: bottom (-y)
    {-1, -1, -1, 0, -1, 0, 0, 1}, {1, -1, 1, 0, -1, 0, 1, 0}, {1, -1, -1, 0, -1, 0, 1, 1},
    {-1, -1, -1, 0, -1, 0, 0, 1}, {-1, -1, 1, 0, -1, 0, 0, 0}, {1, -1, 1, 0, -1, 0, 1, 0},
    // 4: front (+z)
    {-1, -1, 1, 0, 0, 1, 0, 1}, {1, -1, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 1, 0},
    {-1, -1, 1, 0, 0, 1, 0, 1}, {1, 1, 1, 0, 0, 1, 1, 0}, {-1, 1, 1, 0, 0, 1, 0, 0},
    // 5: back (-z)
    {-1, -1, -1, 0, 0, -1, 1, 1}, {1, 1, -1, 0, 0, -1, 0, 0}, {-1, 1, -1, 0, 0, -1, 1, 0},
    {-1, -1, -1, 0, 0, -1, 1, 1}, {1, -1, -1, 0, 0, -1, 0, 1}, {1, 1, -1, 0, 0, -1, 0, 0},
}};
// clang-format on

namespace {

// Relative to the box's size: the rounding a placement and its inverse add to a point.
constexpr double kRoundingMargin = 1e-12;

// The outward normals of faces 1 to 6 (parts 0 to 5).
constexpr double kFaceNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// The twelve edges: first and second corner (k = 4x + 2y + z bits) and two signed face references.
struct BoxEdge {
  int first, second, ref1, ref2;
};
constexpr BoxEdge kBoxEdges[12] = {{0, 1, 2, -4},  {2, 3, -2, 3}, {4, 5, -1, 4},  {6, 7, 1, -3},
                                   {0, 2, -2, 6},  {1, 3, 2, -5}, {4, 6, 1, -6},  {5, 7, -1, 5},
                                   {0, 4, 4, -6},  {1, 5, -4, 5}, {2, 6, -3, 6},  {3, 7, 3, -5}};

Vector3 Corner(int k, const Vector3& h) {
  return {k & 4 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 1 ? h.z : -h.z};
}

// Which of a part's six table vertices make its two finite-element triangles, for the parts facing
// +x, +y and +z (even parts) and for the others. The even parts are cut along their other
// diagonal, so that the six diagonals are the edges of a tetrahedron inscribed in the box: the
// springs then share the box's half turns about its axes and its diagonal mirror planes, and a
// box dropped squarely on a face squashes without shearing to one side. With the drawn table's
// diagonals, all three running from the low to the high corner, a vertical squash sheared the
// sides, and friction under the bottom turned the shear into a sideways walk of centimetres.
constexpr int kFESurfaceCorners[2][6] = {{0, 1, 5, 1, 2, 5}, {0, 1, 2, 3, 4, 5}};

// Triangle t (0 to 11) of the finite-element surface as an imported facet.
MeshFacetRecord TableFacet(int triangle) {
  const int part = triangle / 2;
  const int* corners = &kFESurfaceCorners[part % 2][3 * (triangle % 2)];
  MeshFacetRecord facet{};
  for (int i = 0; i < 3; ++i) {
    const CBox::TableVertex& t = CBox::kUnitBox[static_cast<std::size_t>(6 * part + corners[i])];
    facet.vertex[i] = {t.x, t.y, t.z, t.u, t.v};
  }
  const CBox::TableVertex& first = CBox::kUnitBox[static_cast<std::size_t>(6 * part)];
  facet.nx = first.nx;
  facet.ny = first.ny;
  facet.nz = first.nz;
  return facet;
}

}  // namespace

CBox::CBox(const ValueList& args) : CPolySolid(args) {
  SetVertexCount(kVertexCount);
  BuildBoxMesh(HalfExtents());
  PublishLocalBounds();
}

CBox::~CBox() = default;

// --- The mesh model --------------------------------------------------------------------------------

void CBox::BuildBoxMesh(const Vector3& h) {
  // The render thread reads the model for shadows and the finite-element surface while it draws.
  CMutexLock listLock(g_renderListMutex);
  CPolyMesh& mesh = Mesh();
  mesh.Reset();
  for (int k = 0; k < 8; ++k) mesh.AppendVertex(Corner(k, h), k & 4 ? 1 : 2, k & 2 ? 3 : 4, k & 1 ? 5 : 6);
  std::vector<MeshFace>& faces = mesh.Faces();
  faces.resize(6);
  for (int f = 0; f < 6; ++f) {
    MeshFace& face = faces[static_cast<std::size_t>(f)];
    const Vector3 n{kFaceNormals[f][0], kFaceNormals[f][1], kFaceNormals[f][2]};
    face.model.normal = n;
    face.model.w = -Vec3Dot(n, f % 2 == 0 ? h : -h);
    face.world = face.model;
    face.tag = f / 2;
    face.number = f + 1;
  }
  for (const BoxEdge& e : kBoxEdges) {
    const Vector3 start = Corner(e.first, h);
    const Vector3 d = Corner(e.second, h) - start;
    const double length = Vec3Length(d);
    mesh.AppendEdge(length > 0 ? d * (1.0 / length) : d, start, length, e.first, e.second, e.ref1, e.ref2);
  }
  mesh.SetSurfaceCounts(8, 12);
  mesh.InvalidateWorld();
}

void CBox::BuildFEMesh() {
  if (!GetMaterialObject()) return;
  const Vector3 h = HalfExtents();
  auto model = std::make_unique<CPolyhedron>();
  model->Reset();
  model->BeginBuild();
  for (int t = 0; t < 12; ++t) model->AddFacet(TableFacet(t), h);
  model->SetSurfaceCounts(static_cast<int>(model->Vertices().size()), static_cast<int>(model->Edges().size()));
  model->Finish(nullptr, true);
  model->ComputeMassProperties();
  // The material fills in the nodes and springs of its finite-element type.
  GetMaterialObject()->BuildFEMesh(*model);
  model->Finish(nullptr, false);
  const int faces = static_cast<int>(model->Faces().size());
  {
    // The render thread may be drawing the old model.
    CMutexLock listLock(g_renderListMutex);
    Mesh().Reset();
    SetMesh(std::move(model));
    SetOptions(kOptionChunked | kOptionFEMesh);
    SetVertexCount(static_cast<std::uint32_t>(3 * faces));
  }
  UpdateWorldMesh();
  InvalidateGeometry();
  InvalidateMassProperties(true);
}

// --- Geometry and drawing --------------------------------------------------------------------------

void CBox::BuildGeometry(DrawnVertex* out) {
  if (UsesFEMesh()) return;
  const Vector3 h = HalfExtents();
  for (std::size_t i = 0; i < kVertexCount; ++i) {
    const TableVertex& t = kUnitBox[i];
    const TextureMapping m = parts_.Mapping(static_cast<int>(i / 6));
    out[i] = {{static_cast<float>(t.x * h.x), static_cast<float>(t.y * h.y), static_cast<float>(t.z * h.z)},
              {t.nx, t.ny, t.nz},
              m.U(t.u),
              m.V(t.v)};
  }
}

void CBox::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  if (!UsesFEMesh()) {
    for (int part = 0; part < kPartCount; ++part) {
      parts_.Apply(device, part);
      device->DrawPrimitive(gfx::PrimitiveType::TriangleList, BaseVertex() + 6 * static_cast<std::uint32_t>(part), 2);
    }
    return;
  }
  // The finite-element surface: its faces in the body's material, then its edges in black.
  device->SetTexture(0, nullptr);
  DrawTriangleRange(device, 0, static_cast<int>(Mesh().Faces().size()));
  gfx::Material black{};
  black.diffuse.a = 1.0f;
  black.ambient.a = 1.0f;
  device->SetMaterial(black);
  DrawEdges(device, static_cast<int>(Mesh().Edges().size()));
}

// --- Size and textures -----------------------------------------------------------------------------

void CBox::SetSizeVector(const Vector3& size) {
  BuildBoxMesh(size * 0.5);
  CPolySolid::SetSizeVector(size);
}

bool CBox::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  return parts_.Set(this, texture, part, flags, scaleU, scaleV);
}

// --- Containment -----------------------------------------------------------------------------------

bool CBox::ContainsWorldPoint(const Vector3& point, const MeshFace* face) {
  if (UsesFEMesh()) return CPolySolid::ContainsWorldPoint(point, face);
  const Matrix4* inverse = GetInverseWorldMatrix();
  Vector3 p = inverse ? Vec3TransformPoint(point, *inverse) : point;
  // On a face only the two coordinates across it count.
  if (face && face->tag >= 0 && face->tag < 3) Vec3Component(p, face->tag) = 0.0;
  // A point computed on a face of a turned box comes back through the inverse placement a few
  // units of rounding off it: that much (relative to the box's size) still counts as on it. The
  // size is read without the lock: no size changes while contacts are searched.
  const Vector3 h = OwnHalfExtents();
  const double margin = kRoundingMargin * std::max({h.x, h.y, h.z});
  return std::fabs(p.x) <= h.x + margin && std::fabs(p.y) <= h.y + margin && std::fabs(p.z) <= h.z + margin;
}

// --- Mass properties -------------------------------------------------------------------------------

double CBox::ComputeVolume() {
  if (UsesFEMesh()) return CPolySolid::ComputeVolume();
  const Vector3 h = HalfExtents();
  return 8.0 * h.x * h.y * h.z;
}

BoundingBox CBox::GetLocalBounds() {
  if (UsesFEMesh()) return CPolySolid::GetLocalBounds();
  const Vector3 h = OwnHalfExtents();
  BoundingBox box;
  BoundingBoxFromCorners(box, -h, h);
  return box;
}

void CBox::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) {
  if (UsesFEMesh()) return CPolySolid::ComputeMassAndCentre(vectorSum, massSum);
  AddOwnMassAndCentre(vectorSum, massSum);
}

void CBox::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                          const Quaternion& referenceOrientation) {
  if (UsesFEMesh()) return CPolySolid::ComputeInertia(target, referencePoint, referenceOrientation);
  if (!IsOwnRecord(target)) return AddOwnInertia(target, referencePoint, referenceOrientation);
  // The body's own record: the solid box about its centre, with the mass already set.
  const Vector3 size = SizeCopy();
  const double m = target.mass;  // kg
  target.ixx = m * (size.y * size.y + size.z * size.z) / 12.0;
  target.iyy = m * (size.x * size.x + size.z * size.z) / 12.0;
  target.izz = m * (size.x * size.x + size.y * size.y) / 12.0;
  target.ixy = target.ixz = target.iyz = 0.0;
  localCenterOfMass_ = Vector3{0, 0, 0};
}
