// Spheres: construction, tessellation and drawing, the shadow volume, mass properties, the
// inspect lines and the VRML node. The contacts are in sphere_contacts.cpp.
#include "mechanics/sphere.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/gfx/device.h"
#include "platform/gfx/vertex_buffer.h"
#include "scene/mesh_vb.h"
#include "scene/texture.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;

namespace {

// Angles of the tessellation and the shadow are single precision.
constexpr float kTwoPi = 6.2831855f;
// The shadow volume reaches ten light distances beyond the silhouette.
constexpr double kExtrusionLength = 10.0;
constexpr std::uint32_t kShadowVerticesPerSegment = 6;

}  // namespace

CSphere::CSphere(const ValueList& args) {
  SetVertexCount(kVertexCount);
  const double radius = args.empty() ? 1.0 : args[0].ToDouble();
  SetSizeVector(Vector3{radius, radius, radius});
  if (args.size() < 2) return;
  Vector3 position;
  if (!ValuesToVec3(ValueList{args[1]}, position)) throw CError(kMsgNot3ElementVector, L"Sphere", 2);
  Translate(position, true);
}

// --- Object model ----------------------------------------------------------------------------------

void CSphere::OnPlacementChanged() { CVB::OnPlacementChanged(); }

InspectItem CSphere::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                     std::vector<CScriptObject*>& expanding, int category, bool display) {
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, category, display);
  if (category == 0 && item != parent) AddMechanicsItems(tree, item);
  return item;
}

void CSphere::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (ownerScopeId != scopeId || !IsVisible()) return;
  written.insert(id);
  const int n = WriteVrmlTransform(out, indent, true);
  const std::string tabs(static_cast<std::size_t>(n), '\t');
  // VRML's sphere has its poles on y, the tessellation on z: the node stands turned a quarter
  // round x so that a texture lies the same way.
  out << tabs << "Transform {\n";
  out << tabs << "\trotation  1 0 0 1.5707963267 \n";
  out << tabs << "\tchildren [\n";
  out << tabs << "\t\tShape {\n";
  out << tabs << "\t\t\tgeometry Sphere { \n";
  out << tabs << "\t\t\t\tradius " << SizeCopy().x << "\n";
  out << tabs << "\t\t\t}\n";
  WriteVrmlAppearance(out, n + 3, 0);
  out << tabs << "\t\t}\n";
  out << tabs << "\t]\n";
  out << tabs << "}\n";
  WriteVrmlTransform(out, indent, false);
}

// --- Drawing ---------------------------------------------------------------------------------------

void CSphere::BuildGeometry(DrawnVertex* out) {
  constexpr int n = kSegments;
  const Vector3 size = SizeCopy();
  const auto sx = static_cast<float>(size.x);
  const auto sy = static_cast<float>(size.y);
  const auto sz = static_cast<float>(size.z);
  const TextureMapping mapping = parts_.Mapping(0);
  const auto bandV = [&](int i) {
    const float v = static_cast<float>(i) / (n / 2) + 0.5f;
    return (mapping.flipV ? 1.0f - v : v) * mapping.scaleV;
  };
  // Bands from the south pole up; each strip runs round the axis, its lower ring first.
  for (int i = -n / 4; i < n / 4; ++i) {
    const float t[2] = {static_cast<float>(i) * kTwoPi / n, static_cast<float>(i + 1) * kTwoPi / n};
    const float tv[2] = {bandV(i), bandV(i + 1)};
    for (int j = 0; j <= n; ++j) {
      const float p = static_cast<float>(j) * kTwoPi / n;
      const float along = static_cast<float>(j) / n;
      const float u = (mapping.flipU ? along : 1.0f - along) * mapping.scaleU;
      for (int ring = 0; ring < 2; ++ring) {
        const gfx::Vec3 normal{std::sin(p) * std::cos(t[ring]), std::cos(p) * std::cos(t[ring]), std::sin(t[ring])};
        *out++ = DrawnVertex{{sx * normal.x, sy * normal.y, sz * normal.z}, normal, u, tv[ring]};
      }
    }
  }
}

void CSphere::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  if (CTexture* texture = parts_.Texture(0)) {
    texture->ApplyTexture(device, 0, parts_.Mapping(0).mirror != 0);
  } else {
    device->SetTexture(0, nullptr);
  }
  constexpr std::uint32_t n = kSegments;
  std::uint32_t start = BaseVertex();
  for (std::uint32_t band = 0; band < n / 2; ++band, start += 2 * n + 2)
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, start, 2 * n);
}

bool CSphere::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  return parts_.Set(this, texture, part, flags, scaleU, scaleV);
}

void CSphere::SetSizeVector(const Vector3& size) { CVB::SetSizeVector(Vector3{size.x, size.x, size.x}); }

void CSphere::GetBoundingBox(BoundingBox& box) {
  // Any thread asks: the size under the lock and the published placement.
  const Vector3 s = SizeCopy();
  BoundingBoxFromCorners(box, s * -1.0, s);
  BoundingBoxTransform(box, WorldMatrixCopy());
}

// --- Shadow ----------------------------------------------------------------------------------------

bool CSphere::BuildShadowVolume(ShadowVolumeTarget& target, const Vector3& lightPosition) {
  if (!IsVisible() || !CastsShadow() || !target.buffer) return false;
  // The placement is rigid: the inverse takes the translation off and turns back by the
  // transposed rotation. Read from a copy, as the script thread may move the sphere meanwhile.
  const Matrix4 world = WorldMatrixCopy();
  const double* m = world.m;
  const Vector3 d = lightPosition - Vector3{m[12], m[13], m[14]};
  const Vector3 light{Vec3Dot(d, {m[0], m[1], m[2]}), Vec3Dot(d, {m[4], m[5], m[6]}), Vec3Dot(d, {m[8], m[9], m[10]})};
  Vector3 direction;
  Vec3Normalized(light, direction);
  Vector3 u;
  Vector3 v;
  MakePerpendicularBasis(direction, u, v);

  constexpr std::uint32_t n = kSegments;
  if (target.buffer->Length() < n * kShadowVerticesPerSegment * 3 * sizeof(float)) return false;
  void* data = nullptr;
  if (target.buffer->Lock(0, 0, &data) != gfx::Result::Ok) return false;
  auto* out = static_cast<float*>(data);
  const auto put = [&out](const Vector3& p) {
    *out++ = static_cast<float>(p.x);
    *out++ = static_cast<float>(p.y);
    *out++ = static_cast<float>(p.z);
  };
  // The silhouette circle seen from the light, each segment extruded away from it. The quads
  // wind inward (their normals point to the axis), as the two stencil passes expect.
  const double r = SizeCopy().x;
  const Vector3 far = light * kExtrusionLength;
  const auto circle = [&](std::uint32_t i) {
    const float a = static_cast<float>(i) * kTwoPi / n;
    return v * (r * std::cos(a)) + u * (r * std::sin(a));
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vector3 a = circle(i);
    const Vector3 b = circle(i + 1);
    put(a), put(b), put(a - far);
    put(b), put(b - far), put(a - far);
  }
  target.buffer->Unlock();
  target.vertexCount = n * kShadowVerticesPerSegment;
  return true;
}

// --- Mechanics -------------------------------------------------------------------------------------

BoundingBox CSphere::GetLocalBounds() {
  const Vector3& s = OwnSize();
  BoundingBox box;
  BoundingBoxFromCorners(box, s * -1.0, s);
  return box;
}

void CSphere::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) { AddOwnMassAndCentre(vectorSum, massSum); }

void CSphere::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                             const Quaternion& referenceOrientation) {
  if (!IsOwnRecord(target)) return AddOwnInertia(target, referencePoint, referenceOrientation);
  // A tensor the script gave stays as it is, about the centre of mass it gave.
  if (!CalcMechanics() || MassGivenByScript()) return;
  const Vector3 s = SizeCopy();
  const double m = target.mass;
  target = CMassProperties{};
  target.mass = m;
  target.ixx = 0.4 * m * s.y * s.z;
  target.iyy = 0.4 * m * s.x * s.z;
  target.izz = 0.4 * m * s.x * s.y;
  localCenterOfMass_ = Vector3{0, 0, 0};
}

double CSphere::ComputeVolume() {
  const Vector3 s = SizeCopy();
  return 4.0 / 3.0 * std::numbers::pi * s.x * s.y * s.z;
}

double CSphere::ContactRadius() const {
  const Vector3& s = OwnSize();
  return std::max({s.x, s.y, s.z});
}
