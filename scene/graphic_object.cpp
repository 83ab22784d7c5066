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

}  // namespace

// --- Placement state -----------------------------------------------------------------------------

void CGraphicObject::SavePlacement() { saved_ = placement_; }

void CGraphicObject::RestorePlacement() {
  placement_ = saved_;
  OnPlacementChanged();
}

void CGraphicObject::OnPlacementChanged() {
  changed_ = 1;
  changeBits |= kChangedPlacement;
  worldValid_ = 0;
  inverseValid_ = 0;
  derivedFrameValid_ = 0;
}

const Matrix4* CGraphicObject::GetWorldMatrix() {
  if (!worldValid_) {
    worldValid_ = 1;
    QuaternionToMatrix(placement_.orientation, world_);
    SetTranslationRow(world_, placement_.position);
  }
  return &world_;
}

const Matrix4* CGraphicObject::GetInverseWorldMatrix() {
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
  out = placement_.position;
  return out;
}

Vector3& CGraphicObject::GetDirectionVector(Vector3& out) {
  const Quaternion& q = placement_.orientation;
  if (q.x == 0.0 && q.y == 0.0 && q.z == 0.0 && q.w == 1.0) {
    out = Vector3{0.0, 0.0, 1.0};
    return out;
  }
  QuaternionRotateVector(q, Vector3{0.0, 0.0, 1.0}, out);
  return out;
}

// --- Moving and turning --------------------------------------------------------------------------

bool CGraphicObject::Translate(const Vector3& displacement, bool invalidate) {
  placement_.position.x += displacement.x;
  placement_.position.y += displacement.y;
  placement_.position.z += displacement.z;
  OnPlacementChanged();
  if (invalidate) InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::RotateEuler(double x, double y, double z) {
  // Pre-multiplied: the turn is about the world axes, after the present orientation.
  QuaternionMultiply(EulerQuaternion(x, y, z), placement_.orientation, placement_.orientation);
  OnPlacementChanged();
  InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::RotateAroundAxis(const Vector3& point, const Vector3& axis, double angle, bool invalidate) {
  Quaternion q;
  QuaternionFromAxisAngle(angle, axis, q);
  QuaternionMultiply(q, placement_.orientation, placement_.orientation);
  Vector3& p = placement_.position;
  // An object on the line keeps its position exactly.
  if (p.x != point.x || p.y != point.y || p.z != point.z) {
    Vector3 turned;
    QuaternionRotateVector(q, Vector3{p.x - point.x, p.y - point.y, p.z - point.z}, turned);
    p = Vector3{point.x + turned.x, point.y + turned.y, point.z + turned.z};
  }
  OnPlacementChanged();
  if (invalidate) InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::RotateAroundPointEuler(const Vector3& centre, const Vector3& angles, bool invalidate) {
  const Quaternion q = EulerQuaternion(angles.x, angles.y, angles.z);
  QuaternionMultiply(q, placement_.orientation, placement_.orientation);
  Vector3& p = placement_.position;
  if (p.x != centre.x || p.y != centre.y || p.z != centre.z) {
    Vector3 turned;
    QuaternionRotateVector(q, Vector3{p.x - centre.x, p.y - centre.y, p.z - centre.z}, turned);
    p = Vector3{centre.x + turned.x, centre.y + turned.y, centre.z + turned.z};
  }
  OnPlacementChanged();
  if (invalidate) InvalidateMassProperties(false);
  return true;
}

bool CGraphicObject::MirrorInPlane(const Vector3& point, const Vector3& normal) {
  Vector3 n = normal;
  Vec3Normalize(n);
  Vector3& p = placement_.position;
  const double d = 2.0 * Dot(Vector3{p.x - point.x, p.y - point.y, p.z - point.z}, n);
  p = Vector3{p.x - d * n.x, p.y - d * n.y, p.z - d * n.z};
  // The mirrored rotation M R M keeps w and maps the vector part v to 2 (v.n) n - v. For a normal
  // along an axis this negates the two components across it; negating only where the normal has
  // a zero component would leave an oblique plane's rotation unmirrored.
  Quaternion& q = placement_.orientation;
  const Vector3 v{q.x, q.y, q.z};
  const double vn = 2.0 * Dot(v, n);
  q = Quaternion{vn * n.x - v.x, vn * n.y - v.y, vn * n.z - v.z, q.w};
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

void CGraphicObject::RecordChanges(RecordedFrame& frame) {
  RecordPlacementChanges(frame, id, placement_, visible_, changeBits);
}

void CGraphicObject::ApplyRecord(const CStateRecord& record) {
  OnPlacementChanged();
  record.ReadVisible(visible_);
  record.ReadPlacement(placement_);
}

// --- Export --------------------------------------------------------------------------------------

int CGraphicObject::WriteVrmlTransform(std::ostream& out, int indent, bool open) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  if (!open) {
    out << tabs << "\t]\n" << tabs << "}\n";
    return indent;
  }
  const Vector3& p = placement_.position;
  double angle = 0.0;
  Vector3 axis;
  OrientationAxisAngle(placement_.orientation, angle, axis);
  out << tabs << "DEF T" << id << " Transform {\n";
  out << tabs << "\ttranslation " << p.x << " " << p.y << " " << -p.z << "\n";
  out << tabs << "\trotation " << axis.x << " " << axis.y << " " << -axis.z << " " << -angle << "\n";
  out << tabs << "\tchildren [\n";
  return indent + 2;
}
