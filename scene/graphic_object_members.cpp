// The placement members that every placed script class shares. Every setter checks its value
// before it stores anything, so a refused value leaves the object as it was.
#include <cmath>

#include "scene/graphic_object.h"
#include "scene/state_records.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace {

// The rotation form of the frame conversions: the four numbers as a quaternion r, answered as
// by × r.
value& ConvertRotation(value& result, const ValueList& args, const Quaternion& by, const wchar_t* member) {
  // Reached after the caller has failed to read a 3-vector, so arguments that fit neither form are
  // refused here, under the member name passed in.
  Quaternion r;
  if (!ValuesToQuaternion(args, r)) throw CError(kMsgOneArgumentExpected, member);
  // Under q v q* the right factor acts first: the result turns by r and then by the given
  // quaternion.
  QuaternionMultiply(by, r, r);
  return SetQuaternionArray(result, r);
}

Quaternion InverseOf(const Quaternion& q) {
  Quaternion inverse;
  QuaternionInverse(q, inverse);
  return inverse;
}

// The reader works on argument lists, so the single value is wrapped in one. Throwing here, before
// the setters build their new placement, is what keeps a refused value from changing anything.
Vector3 VectorOf(const value& v, const wchar_t* member) {
  Vector3 out;
  if (!ValuesToVec3(ValueList{v}, out)) throw CError(kMsgVectorExpected, member);
  return out;
}

// The assigned value, as setters answer.
value& AssignedValue(value& result, const value& newValue) {
  // The answer is a copy of what was assigned, not of what was stored: assigning the orientation
  // (0, 0, 0, 2) stores (0, 0, 0, 1) but answers (0, 0, 0, 2).
  newValue.Deref().CopyTo(result);
  return result;
}

// For methods without an answer; the reset keeps an old value in result from passing for one.
value& Empty(value& result) {
  result.Reset();
  return result;
}

}  // namespace

// --- Properties ----------------------------------------------------------------------------------

value& CGraphicObject::GetPosition(value& result) { return SetVectorArray(result, CurrentPlacement().position); }

value& CGraphicObject::SetPosition(value& result, const value& newValue, bool /*binding*/) {
  // SetPlacement replaces the whole placement, so the edit starts from a copy that carries the
  // orientation along.
  Placement p = placement_;
  p.position = VectorOf(newValue, L"position");
  SetPlacement(p);
  // Must follow SetPlacement, which leaves the report to its caller; without it the cached
  // matrices would still show the old place.
  OnPlacementChanged();
  return AssignedValue(result, newValue);
}

value& CGraphicObject::GetOrientation(value& result) {
  return SetQuaternionArray(result, CurrentPlacement().orientation);
}

value& CGraphicObject::SetOrientation(value& result, const value& newValue, bool /*binding*/) {
  Quaternion q;
  if (!ValuesToQuaternion(ValueList{newValue}, q)) throw CError(kMsgVectorExpected, L"orientation");
  Placement p = placement_;
  QuaternionNormalize(q, p.orientation);  // a zero quaternion stays zero
  SetPlacement(p);
  OnPlacementChanged();
  return AssignedValue(result, newValue);
}

value& CGraphicObject::GetDirection(value& result) {
  // Called for its effect alone: an object whose frame derives from another's is brought up to
  // date first, because GetDirectionVector reads the published copy and not placement_ itself.
  CurrentPlacement();
  Vector3 direction;
  return SetVectorArray(result, GetDirectionVector(direction));
}

// A direction leaves the roll about itself open, so the old orientation is replaced and not turned
// further. For (3, 0, 0), n is (1, 0, 0), the axis (0, 1, 0) and the angle pi/2, which stores
// about (0, 0.707, 0, 0.707).
value& CGraphicObject::SetDirection(value& result, const value& newValue, bool /*binding*/) {
  Vector3 n = VectorOf(newValue, L"Direction");
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  Placement p = placement_;
  // Too short to divide by: the orientation goes back to its default value and no error is raised.
  if (length <= 1e-32) {
    p.orientation = Quaternion{};
  } else {
    n = Vector3{n.x / length, n.y / length, n.z / length};
    // The turn that takes the local z axis to n: about z x n by acos(n.z); along -z any axis
    // across z serves, x is taken.
    Vector3 axis{-n.y, n.x, 0.0};
    // Both components are zero for +z as well as -z. For +z the angle is 0, so the substituted
    // axis has no effect; for -z it is pi, a half turn about x.
    if (axis.x == 0.0 && axis.y == 0.0) axis = Vector3{1.0, 0.0, 0.0};
    Quaternion q;
    // Rounding in the division can leave n.z just outside -1..1, where acos gives NaN; the clamp
    // prevents that.
    QuaternionFromAxisAngle(std::acos(std::fmax(-1.0, std::fmin(1.0, n.z))), axis, q);
    QuaternionNormalize(q, p.orientation);
  }
  SetPlacement(p);
  OnPlacementChanged();
  return AssignedValue(result, newValue);
}

value& CGraphicObject::GetVisible(value& result) {
  result.SetInt(visible_.load() ? 1 : 0);
  return result;
}

value& CGraphicObject::SetVisible(value& result, const value& newValue, bool /*binding*/) {
  const std::uint8_t visible = newValue.IsFalse() ? 0 : 1;
  // The exchange hands back the old flag, so assigning the same state again sets no change bit and
  // gives the recorder nothing to write.
  if (visible_.exchange(visible) != visible) changeBits |= kChangedVisibility;
  // Answers the resulting truth value, not the assigned one: assigning 5 answers true, and the
  // getter then reads 1.
  result = value(visible != 0);
  return result;
}

value& CGraphicObject::GetShadow(value& result) {
  result.SetInt(shadow_.load() ? 1 : 0);
  return result;
}

value& CGraphicObject::SetShadow(value& result, const value& newValue, bool /*binding*/) {
  // No change bit here, unlike SetVisible: a replayed record restores the visible flag and the
  // placement, not the shadow flag.
  shadow_ = newValue.IsFalse() ? 0 : 1;
  result = value(shadow_.load() != 0);
  return result;
}

// --- Moving, turning and mirroring ---------------------------------------------------------------

value& CGraphicObject::move(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 displacement;
  // Takes either one array or three numbers.
  if (!ValuesToVec3(args, displacement)) throw CError(kMsgEitherCountExpected, L"move", 1, 3);
  if (!Translate(displacement, true)) throw CError(kMsgMethodNotSupported, AsTypeName(), L"move");
  return Empty(result);
}

value& CGraphicObject::rotate(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 angles;
  if (!ValuesToVec3(args, angles)) throw CError(kMsgEitherCountExpected, L"rotate", 1, 3);
  // The z turn acts first, then y, then x, all about the scene's axes. With 90 degrees about x and
  // z, an unturned object's local x axis goes to y and from there to z.
  if (!RotateEuler(AngleToRadians(angles.x), AngleToRadians(angles.y), AngleToRadians(angles.z)))
    throw CError(kMsgMethodNotSupported, AsTypeName(), L"rotate");
  return Empty(result);
}

value& CGraphicObject::rotateAround(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 point;
  Vector3 axis;
  double angle = 0.0;
  // Point, axis and angle; both vectors are read before anything turns, so a bad argument leaves
  // the object in place.
  if (args.size() == 3) {
    if (!ValuesToVec3(ValueList{args[0]}, point)) throw CError(kMsgNot3ElementVector, L"rotateAround", 1);
    if (!ValuesToVec3(ValueList{args[1]}, axis)) throw CError(kMsgNot3ElementVector, L"rotateAround", 2);
    angle = args[2].ToDouble();
  } else if (args.size() == 2) {
    // About the other object's position along its direction.
    CScriptObject* other = args[0].ToObject();
    if (!other) throw CError(kMsgArgumentNotObject, L"rotateAround", 1);
    // Both are copied into locals before the turn, so an object may be given itself: it then spins
    // about its own direction and stays where it is.
    other->GetPositionVector(point);
    other->GetDirectionVector(axis);
    angle = args[1].ToDouble();
  } else {
    throw CError(kMsgEitherCountExpected, L"rotateAround", 2, 3);
  }
  if (!RotateAroundAxis(point, axis, AngleToRadians(angle), true))
    throw CError(kMsgMethodNotSupported, AsTypeName(), L"rotateAround");
  return Empty(result);
}

value& CGraphicObject::mirror(value& result, CContext* /*callingScope*/, const ValueList& args) {
  // The script gives the normal first and the point second, the reverse of MirrorInPlane's order.
  // mirror(0, 0, 1, 0, 0, 5) uses the plane z = 5, so a position at z = 2 lands at z = 8.
  Vector3 normal;
  Vector3 point;
  bool read = false;
  if (args.size() == 2) {
    read = ValuesToVec3(ValueList{args[0]}, normal) && ValuesToVec3(ValueList{args[1]}, point);
  } else if (args.size() == 6) {
    read = ValuesToVec3(ValueList(args.begin(), args.begin() + 3), normal) &&
           ValuesToVec3(ValueList(args.begin() + 3, args.end()), point);
  } else if (args.size() == 1) {
    // In the plane through the other object's position across its direction.
    if (CScriptObject* other = args[0].ToObject()) {
      other->GetPositionVector(point);
      other->GetDirectionVector(normal);
      read = true;
    }
  }
  // A wrong count, an unreadable vector and a single argument that is no object all end here with
  // the same message.
  if (!read) throw CError(kMsgOneTwoOrSixArguments, L"mirror");
  if (!MirrorInPlane(point, normal)) throw CError(kMsgMethodNotSupported, AsTypeName(), L"mirror");
  return Empty(result);
}

// --- Frame conversions ---------------------------------------------------------------------------
// A 3-vector is a point or a direction; four numbers are a rotation.

value& CGraphicObject::LtoS(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 p;
  // Three numbers count as a point, so the translation applies. For an object at (10, 0, 0) turned
  // 90 degrees about z, (1, 0, 0) becomes (10, 1, 0); LtoSRot gives (0, 1, 0).
  if (ValuesToVec3(args, p)) return SetVectorArray(result, Vec3TransformPoint(p, *GetWorldMatrix()));
  return ConvertRotation(result, args, CurrentPlacement().orientation, L"LtoS");
}

value& CGraphicObject::StoL(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 p;
  if (ValuesToVec3(args, p)) return SetVectorArray(result, Vec3TransformPoint(p, *GetInverseWorldMatrix()));
  // The inverse orientation on the left undoes what LtoS multiplied in, so a rotation taken
  // through both comes back unchanged, up to rounding.
  return ConvertRotation(result, args, InverseOf(CurrentPlacement().orientation), L"StoL");
}

value& CGraphicObject::LtoSRot(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 v;
  if (ValuesToVec3(args, v)) {
    // Uses the orientation alone, so a direction keeps its length and the object's position plays
    // no part.
    QuaternionRotateVector(CurrentPlacement().orientation, v, v);
    return SetVectorArray(result, v);
  }
  return ConvertRotation(result, args, CurrentPlacement().orientation, L"LtoSRot");
}

value& CGraphicObject::StoLRot(value& result, CContext* /*callingScope*/, const ValueList& args) {
  Vector3 v;
  if (ValuesToVec3(args, v)) {
    // The reverse turn of LtoSRot, done straight from the orientation without building the inverse
    // matrix that StoL needs.
    QuaternionInvRotateVector(CurrentPlacement().orientation, v, v);
    return SetVectorArray(result, v);
  }
  return ConvertRotation(result, args, InverseOf(CurrentPlacement().orientation), L"StoLRot");
}
