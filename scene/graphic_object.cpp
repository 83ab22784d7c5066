// The placement operations, matrices, recording, replay and the VRML Transform of placed objects.
#include "scene/graphic_object.h"

#include <ostream>
#include <string>

#include "scene/state_records.h"
#include "script/root_context.h"
#include "script/variable_tree.h"

namespace {

// The image of a placed object's item in the inspect pane.
constexpr int kInspectImagePlaced = 35;

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// qE(x, y, z) = qX(x) qY(y) qZ(z).
Quaternion EulerQuaternion(double x, double y, double z) {
  Quaternion q;
  QuaternionFromYawPitchRoll(q, y, x, z);
  return q;
}

// Row 3 of a row-vector matrix.
void SetTranslationRow(Matrix4& m, const Vector3& t) {
  m.m[12] = t.x;
  m.m[13] = t.y;
  m.m[14] = t.z;
  m.m[15] = 1.0;
}

void WorldMatrixOf(const Placement& placement, Matrix4& world) {
  QuaternionToMatrix(placement.orientation, world);
  SetTranslationRow(world, placement.position);
}

}  // namespace

// --- Placement state -----------------------------------------------------------------------------

void CGraphicObject::SavePlacement() { saved_ = placement_; }

void CGraphicObject::RestorePlacement() {
  SetPlacement(saved_);
  OnPlacementChanged();
}

void CGraphicObject::SetPlacement(const Placement& placement) {
  // The caches go with the placement they were made from, so no reader pairs the new placement
  // with an old matrix, whenever the caller reports the change.
  placement_ = placement;
  InvalidateMatrices();
  PublishPlacement();
}

void CGraphicObject::OnPlacementChanged() {
  // Published again: a caller may have changed the placement through GetPlacement.
  changed_.store(1, std::memory_order_release);
  changeBits |= kChangedPlacement;
  InvalidateMatrices();
  PublishPlacement();
}

void CGraphicObject::InvalidateMatrices() {
  ++placementVersion_;
  worldValid_ = 0;
  inverseValid_ = 0;
  derivedFrameValid_ = 0;
}

void CGraphicObject::PublishPlacement() {
  published_.Publish({placement_.position.x, placement_.position.y, placement_.position.z, placement_.orientation.x,
                      placement_.orientation.y, placement_.orientation.z, placement_.orientation.w});
}

Placement CGraphicObject::PublishedPlacement() const {
  double values[7];
  published_.Read(values);
  return Placement{Vector3{values[0], values[1], values[2]}, Quaternion{values[3], values[4], values[5], values[6]}};
}

const Matrix4* CGraphicObject::GetWorldMatrix() {
  CurrentPlacement();
  if (!worldValid_) {
    worldValid_ = 1;
    WorldMatrixOf(placement_, world_);
  }
  return &world_;
}

Matrix4 CGraphicObject::WorldMatrixCopy() const {
  // Made from the published copy with the same arithmetic as the writer's cache, so both threads
  // see the same bits for the same placement.
  Matrix4 world;
  WorldMatrixOf(PublishedPlacement(), world);
  return world;
}

const Matrix4* CGraphicObject::GetInverseWorldMatrix() {
  CurrentPlacement();
  if (!inverseValid_) {
    inverseValid_ = 1;
    Quaternion inverse;
    QuaternionInverse(placement_.orientation, inverse);
    QuaternionToMatrix(inverse, inverse_);
    // The origin of the world seen from the object: -(q* p q).
    Vector3 t;
    QuaternionInvRotateVector(placement_.orientation, placement_.position, t);
    SetTranslationRow(inverse_, Vector3{-t.x, -t.y, -t.z});
  }
  return &inverse_;
}

Vector3& CGraphicObject::GetPositionVector(Vector3& out) {
  out = PublishedPlacement().position;
  return out;
}

Vector3& CGraphicObject::GetDirectionVector(Vector3& out) {
  const Quaternion q = PublishedPlacement().orientation;
  if (q.x == 0.0 && q.y == 0.0 && q.z == 0.0 && q.w == 1.0) {
    out = Vector3{0.0, 0.0, 1.0};
    return out;
  }
  QuaternionRotateVector(q, Vector3{0.0, 0.0, 1.0}, out);
  return out;
}

// --- Moving and turning --------------------------------------------------------------------------
// Each computes the new placement from the old one and stores it, which publishes it.

bool CGraphicObject::Translate(const Vector3& displacement, bool invalidate) {
  Placement p = placement_;
  p.position = Vector3{p.position.x + displacement.x, p.position.y + displacement.y, p.position.z + displacement.z};
  SetPlacement(p);
  OnPlacementChanged();
  if (invalidate) InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::RotateEuler(double x, double y, double z) {
  // Pre-multiplied: the turn is about the world axes, after the present orientation.
  Placement p = placement_;
  QuaternionMultiply(EulerQuaternion(x, y, z), p.orientation, p.orientation);
  SetPlacement(p);
  OnPlacementChanged();
  InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::RotateAroundAxis(const Vector3& point, const Vector3& axis, double angle, bool invalidate) {
  Quaternion q;
  QuaternionFromAxisAngle(angle, axis, q);
  TurnAbout(q, point, invalidate);
  return true;
}

bool CGraphicObject::RotateAroundPointEuler(const Vector3& centre, const Vector3& angles, bool invalidate) {
  TurnAbout(EulerQuaternion(angles.x, angles.y, angles.z), centre, invalidate);
  return true;
}

void CGraphicObject::TurnAbout(const Quaternion& q, const Vector3& centre, bool invalidate) {
  Placement turned = placement_;
  QuaternionMultiply(q, turned.orientation, turned.orientation);
  const Vector3& p = placement_.position;
  // An object at the centre keeps its position exactly.
  if (p.x != centre.x || p.y != centre.y || p.z != centre.z) {
    Vector3 offset;
    QuaternionRotateVector(q, Vector3{p.x - centre.x, p.y - centre.y, p.z - centre.z}, offset);
    turned.position = Vector3{centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
  }
  SetPlacement(turned);
  OnPlacementChanged();
  if (invalidate) InvalidateMassProperties(false);
}

bool CGraphicObject::MirrorInPlane(const Vector3& point, const Vector3& normal) {
  Vector3 n = normal;
  Vec3Normalize(n);
  Placement mirrored = placement_;
  const Vector3& p = placement_.position;
  const double d = 2.0 * Dot(Vector3{p.x - point.x, p.y - point.y, p.z - point.z}, n);
  mirrored.position = Vector3{p.x - d * n.x, p.y - d * n.y, p.z - d * n.z};
  // The mirrored rotation M R M keeps w and maps the vector part v to 2 (v.n) n - v. For a normal
  // along an axis this negates the two components across it; negating only where the normal has
  // a zero component would leave an oblique plane's rotation unmirrored.
  const Quaternion& q = placement_.orientation;
  const Vector3 v{q.x, q.y, q.z};
  const double vn = 2.0 * Dot(v, n);
  mirrored.orientation = Quaternion{vn * n.x - v.x, vn * n.y - v.y, vn * n.z - v.z, q.w};
  SetPlacement(mirrored);
  OnPlacementChanged();
  InvalidateMassProperties(true);
  return true;
}

// --- Inspection, recording and replay ------------------------------------------------------------

InspectItem CGraphicObject::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                            std::vector<CScriptObject*>& /*expanding*/, int /*category*/,
                                            bool /*display*/) {
  if (name.empty()) return parent;
  return tree.InsertItem(name + L" = " + AsTypeName(), kInspectImagePlaced, kInspectImagePlaced, 0, parent);
}

void CGraphicObject::AddAttachedToItem(IInspectTree& tree, InspectItem item, CScriptObject* attached,
                                       std::vector<CScriptObject*>& expanding, bool display) {
  if (attached && display) {
    attached->AddInspectItems(tree, item, L"attached to", expanding, 0, false);
  } else {
    tree.InsertItem(attached ? L"attached to = <attached>" : L"attached to = <empty>", kInspectImageValue,
                    kInspectImageValue, 0, item);
  }
}

void CGraphicObject::RecordChanges(RecordedFrame& frame) {
  RecordPlacementChanges(frame, id, CurrentPlacement(), visible_.load(), changeBits);
}

void CGraphicObject::ApplyRecord(const CStateRecord& record) {
  OnPlacementChanged();
  std::uint8_t visible = visible_.load();
  if (record.ReadVisible(visible)) visible_ = visible;
  Placement placement = placement_;
  if (record.ReadPlacement(placement)) SetPlacement(placement);
}

// --- Export --------------------------------------------------------------------------------------

int CGraphicObject::WriteVrmlTransform(std::ostream& out, int indent, bool open) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  if (!open) {
    out << tabs << "\t]\n" << tabs << "}\n";
    return indent;
  }
  const Placement& placement = CurrentPlacement();
  const Vector3& p = placement.position;
  double angle = 0.0;
  Vector3 axis;
  OrientationAxisAngle(placement.orientation, angle, axis);
  out << tabs << "DEF T" << id << " Transform {\n";
  out << tabs << "\ttranslation " << p.x << " " << p.y << " " << -p.z << "\n";
  out << tabs << "\trotation " << axis.x << " " << axis.y << " " << -axis.z << " " << -angle << "\n";
  out << tabs << "\tchildren [\n";
  return indent + 2;
}
