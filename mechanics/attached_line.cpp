#include "mechanics/attached_line.h"

#include <vector>

#include "mechanics/mechanics_body.h"
#include "platform/gfx/device.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;

Matrix4 BodyWorldMatrix(CMechanicsBody& body) {
  if (CGraphicObject* placed = body.AsGraphicObject()) return placed->WorldMatrixCopy();
  return Matrix4{};
}

Vector3 BodyWorldPoint(CMechanicsBody& body, const Vector3& local) {
  return Vec3TransformPoint(local, BodyWorldMatrix(body));
}

void DrawAttachedLines(CVB& element, gfx::Device* device, bool attached) {
  element.InvalidateGeometry();
  if (!element.IsVisible() || !attached) return;
  element.PrepareDraw(device);
  device->SetTexture(0, nullptr);
  device->DrawPrimitive(gfx::PrimitiveType::LineList, element.BaseVertex(), element.VertexCount() / 2);
}

void WriteAttachedLinesVrml(CVB& element, std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (element.ownerScopeId != scopeId || !element.IsVisible()) return;
  written.insert(element.id);
  const int inner = element.WriteVrmlTransform(out, indent, true);
  // A detached element has no ends to write: its vertices stay at the origin.
  std::vector<DrawnVertex> vertices(element.VertexCount());
  element.BuildGeometry(vertices.data());
  element.WriteVrmlLineSet(out, inner, vertices.data(), static_cast<int>(vertices.size() / 2));
  element.WriteVrmlTransform(out, indent, false);
}
