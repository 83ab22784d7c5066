// The hollow cylinder: construction, its polyhedral model, drawn strips, part textures, mass
// properties, containment and VRML face sets.
#include "mechanics/hollow_cylinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "scene/texture.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;
namespace es = elliptic_section;

namespace {

// Relative to the tube's size: the rounding a placement and its inverse add to a point.
constexpr double kRoundingMargin = 1e-12;
// A section semi-axis at most this small has no inside to test against.
constexpr double kNoBore = 1e-32;
// Without a face, or on a side or end face, a point must lie this far out of the inner section
// (in the section's own measure): a point on the bore's wall is not in the wall.
constexpr float kOutsideBore = 0.999999f;

// (y / b)^2 + (x / a)^2: below 1 inside the ellipse.
double EllipseMeasure(const Vector3& p, double a, double b) {
  const double rx = p.x / a;
  const double ry = p.y / b;
  return ry * ry + rx * rx;
}

}  // namespace

CHollowCylinder::CHollowCylinder(const ValueList& args) {
  Vector3 outer{1, 1, 1};
  Vector3 inner{0, 0, 0};
  const int read = ValuesToTwoVec3(args, outer, inner);
  if (read == 1) throw CError(kMsgNot3ElementVector, L"HollowCylinder", 2);
  if (read == 2) throw CError(kMsgNot3ElementVector, L"HollowCylinder", 1);
  if (read == 0) {
    outer = Vector3{1, 1, 1};
    inner = Vector3{0, 0, 0};
  }
  inner_ = Vector3{inner.x, inner.y, inner.z * 0.5};
  SetVertexCount(kVertexCount);
  SetSizeVector(outer);
}

CHollowCylinder::~CHollowCylinder() = default;

Vector3 CHollowCylinder::OuterHalfExtents() const {
  const Vector3 size = SizeCopy();
  return {size.x, size.y, size.z * 0.5};
}

bool CHollowCylinder::HasNoBore() const { return std::fabs(inner_.x) <= kNoBore || std::fabs(inner_.y) <= kNoBore; }

// --- The polyhedral model --------------------------------------------------------------------------

void CHollowCylinder::BuildTubeMesh(const Vector3& outer) {
  constexpr int n = kSegments;
  constexpr int top = 2 * n + 1;
  constexpr int bottom = 2 * n + 2;
  const Vector3& in = inner_;
  // The render thread reads the model for shadows while it draws.
  CMutexLock listLock(g_renderListMutex);
  CPolyMesh& mesh = Mesh();
  mesh.Reset();
  std::vector<MeshFace>& faces = mesh.Faces();
  faces.resize(2 * n + 2);
  // Per segment: outer bottom and top, inner bottom and top at the segment's first angle.
  for (int e = 1; e <= n; ++e) {
    const float theta = es::Angle(e - 1, n);
    const int p = e == 1 ? n : e - 1;
    mesh.AppendVertex(es::Point(outer.x, outer.y, theta, -outer.z), e, p, bottom);
    mesh.AppendVertex(es::Point(outer.x, outer.y, theta, outer.z), e, p, top);
    mesh.AppendVertex(es::Point(in.x, in.y, theta, -in.z), n + e, n + p, bottom);
    mesh.AppendVertex(es::Point(in.x, in.y, theta, in.z), n + e, n + p, top);
  }
  for (int e = 1; e <= n; ++e) {
    const int first = 4 * (e - 1);
    const int q = 4 * (e % n);
    const int p = e == 1 ? n : e - 1;
    es::AppendEdge(mesh, first, q, bottom, -e);
    es::AppendEdge(mesh, first + 1, q + 1, e, -top);
    es::AppendEdge(mesh, first + 2, q + 2, n + e, -bottom);
    es::AppendEdge(mesh, first + 3, q + 3, top, -(n + e));
    es::AppendEdge(mesh, first, first + 1, e, -p);
    es::AppendEdge(mesh, first + 2, first + 3, n + p, -(n + e));
    // The side planes face out across each chord, the bore's towards the axis.
    const double middle = es::MiddleAngle(e, n);
    es::SetFace(faces[static_cast<std::size_t>(e - 1)], es::SideNormal(outer.x, outer.y, middle),
                mesh.Vertices()[static_cast<std::size_t>(first + 1)].model, -2, e);
    es::SetFace(faces[static_cast<std::size_t>(n + e - 1)], -es::SideNormal(in.x, in.y, middle),
                mesh.Vertices()[static_cast<std::size_t>(first + 2)].model, -3, n + e);
  }
  es::SetFace(faces[2 * n], Vector3{0, 0, 1}, Vector3{0, 0, outer.z}, 2, top);
  es::SetFace(faces[2 * n + 1], Vector3{0, 0, -1}, Vector3{0, 0, -outer.z}, 2, bottom);
  mesh.SetSurfaceCounts(4 * n, 6 * n);
  mesh.InvalidateWorld();
}

// --- Geometry and drawing --------------------------------------------------------------------------

DrawnVertex* CHollowCylinder::BuildStrip(DrawnVertex* out, int part, const Vector3& outer) const {
  constexpr int n = kSegments;
  const TextureMapping m = parts_.Mapping(part);
  const auto rx = static_cast<float>(outer.x);
  const auto ry = static_cast<float>(outer.y);
  const auto h = static_cast<float>(outer.z);
  const auto ix = static_cast<float>(inner_.x);
  const auto iy = static_cast<float>(inner_.y);
  const auto ih = static_cast<float>(inner_.z);
  // The inner ring's place on the end rings' texture, which spans the outer ellipse.
  const float ratioX = rx != 0.0f ? ix / rx : 0.0f;
  const float ratioY = ry != 0.0f ? iy / ry : 0.0f;
  for (int k = 0; k <= n; ++k) {
    const float theta = es::Angle(k, n);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    const float t = static_cast<float>(k) / n;
    switch (part) {
      case kOuterPart:
      case kInnerPart: {
        const bool isOuter = part == kOuterPart;
        const float a = isOuter ? rx : ix;
        const float b = isOuter ? ry : iy;
        const float z = isOuter ? h : ih;
        const gfx::Vec3 normal = isOuter ? gfx::Vec3{s, c, 0.0f} : gfx::Vec3{-s, -c, 0.0f};
        *out++ = DrawnVertex{{a * s, b * c, z}, normal, m.U(t), m.V(0.0f)};
        *out++ = DrawnVertex{{a * s, b * c, -z}, normal, m.U(t), m.V(1.0f)};
        break;
      }
      default: {
        const float sign = part == kTopPart ? 1.0f : -1.0f;
        const gfx::Vec3 normal{0.0f, 0.0f, sign};
        *out++ = DrawnVertex{{rx * s, ry * c, sign * h}, normal, m.U((s + 1.0f) / 2.0f), m.V((c + 1.0f) / 2.0f)};
        *out++ = DrawnVertex{{ix * s, iy * c, sign * ih}, normal, m.U((s * ratioX + 1.0f) / 2.0f),
                             m.V((c * ratioY + 1.0f) / 2.0f)};
        break;
      }
    }
  }
  return out;
}

void CHollowCylinder::BuildGeometry(DrawnVertex* out) {
  const Vector3 outer = OuterHalfExtents();
  for (int part = 0; part < kPartCount; ++part) out = BuildStrip(out, part, outer);
}

void CHollowCylinder::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  for (int part = 0; part < kPartCount; ++part) {
    parts_.Apply(device, part);
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip,
                          BaseVertex() + static_cast<std::uint32_t>(part) * kStripVertices, 2 * kSegments);
  }
}

// --- Size and textures -----------------------------------------------------------------------------

void CHollowCylinder::SetSizeVector(const Vector3& size) {
  BuildTubeMesh(Vector3{size.x, size.y, size.z * 0.5});
  // Also marks the mass properties out of date: the wall's volume changed.
  CPolySolid::SetSizeVector(size);
}

bool CHollowCylinder::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  return parts_.Set(this, texture, part, flags, scaleU, scaleV);
}

// --- Containment -----------------------------------------------------------------------------------

bool CHollowCylinder::ContainsWorldPoint(const Vector3& point, const MeshFace* face) {
  const Matrix4* inverse = GetInverseWorldMatrix();
  Vector3 p = inverse ? Vec3TransformPoint(point, *inverse) : point;
  const int tag = face ? face->tag : -1;
  // On an end face only the two coordinates across the axis count.
  if (tag >= 0 && tag < 3) Vec3Component(p, tag) = 0.0;
  const Vector3 outer = OuterHalfExtents();
  const double margin = kRoundingMargin * std::max({outer.x, outer.y, outer.z});
  const bool withinEnds = std::fabs(p.z) <= outer.z + margin;
  const double outerMeasure = EllipseMeasure(p, outer.x, outer.y);
  // Without a bore there is no inner face and nothing to leave out of the solid: its measure
  // would divide by zero.
  if (tag == -3)
    return !HasNoBore() && EllipseMeasure(p, inner_.x, inner_.y) < 1.0 && std::fabs(p.z) <= inner_.z + margin;
  if (tag == -2) return outerMeasure < 1.0 && withinEnds;
  const double threshold = (tag == 0 || tag == 1) ? 0.0 : static_cast<double>(kOutsideBore);
  const bool outsideBore = HasNoBore() || EllipseMeasure(p, inner_.x, inner_.y) >= threshold;
  return outerMeasure < 1.0 && outsideBore && withinEnds;
}

// --- Mass properties -------------------------------------------------------------------------------

double CHollowCylinder::OuterVolume() const {
  const Vector3 outer = OuterHalfExtents();
  return std::numbers::pi * outer.x * outer.y * 2.0 * outer.z;
}

double CHollowCylinder::InnerVolume() const {
  // A bore longer than the tube removes only what the tube has.
  const double ih = std::min(inner_.z, OuterHalfExtents().z);
  return std::numbers::pi * inner_.x * inner_.y * 2.0 * ih;
}

double CHollowCylinder::ComputeVolume() { return OuterVolume() - InnerVolume(); }

BoundingBox CHollowCylinder::GetLocalBounds() {
  const Vector3 outer = OuterHalfExtents();
  BoundingBox box;
  BoundingBoxFromCorners(box, -outer, outer);
  BoundingBoxExtend(box, inner_);
  BoundingBoxExtend(box, -inner_);
  return box;
}

void CHollowCylinder::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) {
  AddOwnMassAndCentre(vectorSum, massSum);
}

void CHollowCylinder::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                                     const Quaternion& referenceOrientation) {
  if (!IsOwnRecord(target)) return AddOwnInertia(target, referencePoint, referenceOrientation);
  // The body's own record, with the wall's mass already set: the solid outer cylinder less the
  // solid bore, each with its own share of the mass about the common centre.
  const double outerVolume = OuterVolume();
  const double innerVolume = InnerVolume();
  const double wall = outerVolume - innerVolume;
  if (wall <= 0.0) return;
  const double mo = target.mass * outerVolume / wall;  // kg
  const double mi = target.mass * innerVolume / wall;  // kg
  const Vector3 o = OuterHalfExtents();
  const Vector3& i = inner_;
  const double ho = 2.0 * o.z;
  const double hi = 2.0 * std::min(i.z, o.z);
  target.ixx = (mo * (3.0 * o.y * o.y + ho * ho) - mi * (3.0 * i.y * i.y + hi * hi)) / 12.0;
  target.iyy = (mo * (3.0 * o.x * o.x + ho * ho) - mi * (3.0 * i.x * i.x + hi * hi)) / 12.0;
  target.izz = (mo * (o.x * o.x + o.y * o.y) - mi * (i.x * i.x + i.y * i.y)) / 4.0;
  target.ixy = target.ixz = target.iyz = 0.0;
  localCenterOfMass_ = Vector3{0, 0, 0};
}

// --- VRML ------------------------------------------------------------------------------------------

void CHollowCylinder::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (ownerScopeId != scopeId || !IsVisible()) return;
  written.insert(id);
  const int c = WriteVrmlTransform(out, indent, true);
  const std::string tabs(static_cast<std::size_t>(c), '\t');
  std::vector<DrawnVertex> vertices(kVertexCount);
  BuildGeometry(vertices.data());
  for (int part = 0; part < kPartCount; ++part) {
    // The outer side and the bottom ring are drawn in the sense VRML reads as facing out once z
    // is negated; the bore and the top ring in the other.
    const bool winding = part == kOuterPart || part == kBottomPart;
    WriteVrmlFaceSet(out, c, vertices.data() + static_cast<std::size_t>(part) * kStripVertices, 2 * kSegments,
                     winding, true);
    WriteVrmlAppearance(out, c + 1, part);
    out << tabs << "}\n";
  }
  WriteVrmlTransform(out, indent, false);
}
