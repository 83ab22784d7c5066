// The cylinder: its polyhedral model, drawn vertices, part textures, closed-form mass properties,
// containment and VRML node.
#include "mechanics/cylinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "platform/gfx/device.h"
#include "scene/texture.h"
#include "script/global_mutexes.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;
namespace es = elliptic_section;

namespace {

// Relative to the cylinder's size: the rounding a placement and its inverse add to a point.
constexpr double kRoundingMargin = 1e-12;

}  // namespace

CCylinder::CCylinder(const ValueList& args) : CPolySolid(args) {
  SetVertexCount(kVertexCount);
  BuildCylinderMesh(HalfExtents());
  PublishLocalBounds();
}

CCylinder::~CCylinder() = default;

Vector3 CCylinder::HalfExtents() const {
  const Vector3 size = SizeCopy();
  return {size.x, size.y, size.z * 0.5};
}

Vector3 CCylinder::OwnHalfExtents() const {
  const Vector3& size = OwnSize();
  return {size.x, size.y, size.z * 0.5};
}

// --- The polyhedral model --------------------------------------------------------------------------

void CCylinder::BuildCylinderMesh(const Vector3& half) {
  constexpr int n = kSegments;
  constexpr int bottom = n + 1;
  constexpr int top = n + 2;
  // The render thread reads the model for shadows while it draws.
  CMutexLock listLock(g_renderListMutex);
  CPolyMesh& mesh = Mesh();
  mesh.Reset();
  // Vertex 2i the rim point at angle i below, 2i + 1 above; it lies on the side faces of the
  // segments on both sides of it.
  for (int i = 0; i < n; ++i) {
    const float theta = es::Angle(i, n);
    const int previous = i == 0 ? n : i;
    mesh.AppendVertex(es::Point(half.x, half.y, theta, -half.z), i + 1, previous, bottom);
    mesh.AppendVertex(es::Point(half.x, half.y, theta, half.z), i + 1, previous, top);
  }
  std::vector<MeshFace>& faces = mesh.Faces();
  faces.resize(n + 2);
  for (int e = 1; e <= n; ++e) {
    // Through the segment's upper first point, facing out across the chord.
    es::SetFace(faces[static_cast<std::size_t>(e - 1)], es::SideNormal(half.x, half.y, es::MiddleAngle(e, n)),
                mesh.Vertices()[static_cast<std::size_t>(2 * (e - 1) + 1)].model, -1, e);
  }
  es::SetFace(faces[n], Vector3{0, 0, -1}, Vector3{0, 0, -half.z}, 2, bottom);
  es::SetFace(faces[n + 1], Vector3{0, 0, 1}, Vector3{0, 0, half.z}, 2, top);
  // Seen from outside a side face runs up its first vertical, along the top, down its second and
  // back along the bottom; the caps run against the angle on top and with it below.
  for (int e = 1; e <= n; ++e) {
    const int first = 2 * (e - 1);
    const int next = 2 * (e % n);
    const int previous = e == 1 ? n : e - 1;
    es::AppendEdge(mesh, first, next, bottom, -e);
    es::AppendEdge(mesh, first + 1, next + 1, e, -top);
    es::AppendEdge(mesh, first, first + 1, e, -previous);
  }
  mesh.SetSurfaceCounts(2 * n, 3 * n);
  mesh.InvalidateWorld();
}

// --- Geometry and drawing --------------------------------------------------------------------------

DrawnVertex* CCylinder::BuildCap(DrawnVertex* out, const Vector3& half, float z, int part) {
  constexpr int n = kSegments;
  const TextureMapping m = parts_.Mapping(part);
  const gfx::Vec3 normal{0.0f, 0.0f, z > 0 ? 1.0f : -1.0f};
  const auto a = static_cast<float>(half.x);
  const auto b = static_cast<float>(half.y);
  *out++ = DrawnVertex{{0.0f, 0.0f, z}, normal, 0.5f * m.scaleU, 0.5f * m.scaleV};
  for (int j = 0; j <= n; ++j) {
    const float theta = es::Angle(j, n);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    *out++ = DrawnVertex{{a * s, b * c, z}, normal, m.U((s + 1.0f) / 2.0f), m.V((c + 1.0f) / 2.0f)};
  }
  return out;
}

void CCylinder::BuildGeometry(DrawnVertex* out) {
  constexpr int n = kSegments;
  const Vector3 half = HalfExtents();
  const auto a = static_cast<float>(half.x);
  const auto b = static_cast<float>(half.y);
  const auto c = static_cast<float>(half.z);
  const TextureMapping side = parts_.Mapping(kSidePart);
  // The lighting normals are those of the circle; only the contact planes follow the ellipse.
  for (int i = 0; i <= n; ++i) {
    const float theta = es::Angle(i, n);
    const gfx::Vec3 normal{std::sin(theta), std::cos(theta), 0.0f};
    const float u = side.U(static_cast<float>(i) / n);
    *out++ = DrawnVertex{{a * normal.x, b * normal.y, c}, normal, u, side.V(0.0f)};
    *out++ = DrawnVertex{{a * normal.x, b * normal.y, -c}, normal, u, side.V(1.0f)};
  }
  out = BuildCap(out, half, c, kTopPart);
  BuildCap(out, half, -c, kBottomPart);
}

void CCylinder::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  constexpr std::uint32_t n = kSegments;
  parts_.Apply(device, kSidePart);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, BaseVertex(), 2 * n);
  parts_.Apply(device, kTopPart);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleFan, BaseVertex() + kSideVertices, n);
  parts_.Apply(device, kBottomPart);
  device->DrawPrimitive(gfx::PrimitiveType::TriangleFan, BaseVertex() + kSideVertices + kFanVertices, n);
}

// --- Size and textures -----------------------------------------------------------------------------

void CCylinder::SetSizeVector(const Vector3& size) {
  BuildCylinderMesh(Vector3{size.x, size.y, size.z * 0.5});
  CPolySolid::SetSizeVector(size);
}

bool CCylinder::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  return parts_.Set(this, texture, part, flags, scaleU, scaleV);
}

// --- Containment -----------------------------------------------------------------------------------

bool CCylinder::ContainsWorldPoint(const Vector3& point, const MeshFace* face) {
  const Matrix4* inverse = GetInverseWorldMatrix();
  Vector3 p = inverse ? Vec3TransformPoint(point, *inverse) : point;
  // On a cap only the two coordinates across the axis count.
  if (face && face->tag >= 0 && face->tag < 3) Vec3Component(p, face->tag) = 0.0;
  const Vector3 half = OwnHalfExtents();
  // A point computed on a cap of a turned cylinder comes back a few units of rounding off it.
  const double margin = kRoundingMargin * std::max({half.x, half.y, half.z});
  const double rx = p.x / half.x;
  const double ry = p.y / half.y;
  return ry * ry + rx * rx < 1.0 && std::fabs(p.z) <= half.z + margin;
}

// --- Mass properties -------------------------------------------------------------------------------

double CCylinder::ComputeVolume() {
  const Vector3 half = HalfExtents();
  return 2.0 * std::numbers::pi * half.x * half.y * half.z;
}

BoundingBox CCylinder::GetLocalBounds() {
  const Vector3 half = OwnHalfExtents();
  BoundingBox box;
  BoundingBoxFromCorners(box, -half, half);
  return box;
}

void CCylinder::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) { AddOwnMassAndCentre(vectorSum, massSum); }

void CCylinder::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                               const Quaternion& referenceOrientation) {
  if (!IsOwnRecord(target)) return AddOwnInertia(target, referencePoint, referenceOrientation);
  // The body's own record: the solid cylinder about its centre, with the mass already set.
  const Vector3 half = HalfExtents();
  const double m = target.mass;  // kg
  const double h = 2.0 * half.z;
  target.ixx = m * (3.0 * half.y * half.y + h * h) / 12.0;
  target.iyy = m * (3.0 * half.x * half.x + h * h) / 12.0;
  target.izz = m * (half.x * half.x + half.y * half.y) / 4.0;
  target.ixy = target.ixz = target.iyz = 0.0;
  localCenterOfMass_ = Vector3{0, 0, 0};
}

// --- VRML ------------------------------------------------------------------------------------------

void CCylinder::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (ownerScopeId != scopeId || !IsVisible()) return;
  written.insert(id);
  const int m = WriteVrmlTransform(out, indent, true);
  const std::string tabs(static_cast<std::size_t>(m), '\t');
  // VRML's cylinder stands on y: turned a quarter round x onto the local z axis.
  out << tabs << "Transform {\n";
  out << tabs << "\trotation  1 0 0 1.5707963267 \n";
  out << tabs << "\tchildren [\n";
  // One shape carries one texture: parts with different textures need a shape each.
  bool anyTexture = false;
  int sameAsSide = 0;
  for (int part = 0; part < kPartCount; ++part) {
    CTexture* texture = parts_.Texture(part);
    anyTexture = anyTexture || texture;
    if (texture && texture == parts_.Texture(kSidePart)) ++sameAsSide;
  }
  if (anyTexture && sameAsSide != kPartCount) {
    for (const int part : {kSidePart, kTopPart, kBottomPart}) WriteVrmlShape(out, m, part, false);
  } else {
    WriteVrmlShape(out, m, kSidePart, true);
  }
  out << tabs << "\t]\n";
  out << tabs << "}\n";
  WriteVrmlTransform(out, indent, false);
}

void CCylinder::WriteVrmlShape(std::ostream& out, int indent, int part, bool alone) {
  const std::string tabs(static_cast<std::size_t>(indent), '\t');
  const Vector3 half = HalfExtents();
  out << tabs << "\t\tShape {\n";
  out << tabs << "\t\t\tgeometry Cylinder { \n";
  out << tabs << "\t\t\t\theight " << 2.0 * half.z << "\n";
  out << tabs << "\t\t\t\tradius " << half.x << "\n";
  if (!alone) {
    if (part != kSidePart) out << tabs << "\t\t\t\tside FALSE \n";
    if (part != kTopPart) out << tabs << "\t\t\t\ttop FALSE \n";
    if (part != kBottomPart) out << tabs << "\t\t\t\tbottom FALSE \n";
  }
  out << tabs << "\t\t\t}\n";
  WriteVrmlAppearance(out, indent + 3, part);
  out << tabs << "\t\t}\n";
}
