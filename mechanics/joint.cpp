// Joints: attachment, the frame derived from the primary, the forces and torques they share, and
// the figure they draw and export.
#include "mechanics/joint.h"

#include <algorithm>
#include <cmath>

#include "mechanics/attached_line.h"
#include "mechanics/mechanics_body.h"
#include "mechanics/sim_collection.h"
#include "platform/gfx/device.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace {

// Read by PullPoint as x: spring constant per metre of separation, y: damping per unit of relative
// velocity, z: extra stiffness that grows with the separation, none by default.
constexpr Vector3 kDefaultStrength{10.0, 0.1, 0.0};

DrawnVertex FigureVertex(float x, float y, float z) { return {{x, y, z}, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f}; }

// The inverse world matrix of a body, for the thread that moves it; the identity without a placement.
Matrix4 InverseWorldOf(CMechanicsBody& body) {
  const Matrix4* inverse = body.GetInverseWorldMatrix();
  return inverse ? *inverse : Matrix4{};
}

// The primary's angular velocity less the dependent's (rad/s, world axes): the full angular
// velocities, of the root bodies that carry them.
Vector3 RelativeAngularVelocity(CMechanicsBody& primary, CMechanicsBody& dependent) {
  return primary.GetRootBody()->GetVelocity().angular - dependent.GetRootBody()->GetVelocity().angular;
}

}  // namespace

// Two vertices per line. BuildGeometry writes kSegments rim chords and three straight lines, so
// kLineCount has to cover them all.
CJoint::CJoint(const ValueList& args) : CVB(args) { SetVertexCount(2 * kLineCount); }

// Gives back the references on both bodies. The call names its class because a destructor does not
// dispatch to an override further down.
CJoint::~CJoint() { CJoint::Reset(); }

// --- Object model ----------------------------------------------------------------------------------

void CJoint::Reset() {
  // The exchange takes the pointer out in one step, so two callers at once cannot both release the
  // same reference.
  if (CMechanicsBody* primary = primary_.exchange(nullptr)) primary->Release();
  if (CMechanicsBody* dependent = dependent_.exchange(nullptr)) dependent->Release();
  // A reset joint stands where it was last put, on its own again.
  OnPlacementChanged();
  strength_ = kDefaultStrength;
  appliedForce_ = Vector3{0, 0, 0};
  CVB::Reset();
}

// Derives the frame on demand: while the derived flag is down and a primary is held, the primary's
// placement is combined with the offset and orientation that attach stored. For a primary at (1,
// 0, 0) turned by 180 degrees about z and an offset of (2, 0, 0), the rotated offset is (-2, 0, 0)
// and the frame stands at (-1, 0, 0). Without a primary the joint's own placement counts.
Placement* CJoint::GetPlacement() {
  Placement* own = CVB::GetPlacement();
  CMechanicsBody* primary = primary_.load();
  if (IsDerivedFrameValid() || !primary) return own;
  const Placement* base = primary->GetPlacement();
  if (!base) return own;
  Placement derived;
  Vector3 offset;
  QuaternionRotateVector(base->orientation, localOffset_, offset);
  derived.position = base->position + offset;
  QuaternionMultiply(base->orientation, relativeOrientation_, derived.orientation);
  // Stored under the draw-state lock, which drops the derived flag with the matrices: set after.
  SetPlacement(derived);
  SetDerivedFrameValid();
  return own;
}

// Keyed by id, so a joint reached more than once takes a single entry.
void CJoint::CollectSimulationObjects(CSimCollection& collection) { collection.forceElements[id] = this; }

// One evaluation: the frame and its axis are fixed first, since both the torques and the point
// forces read them from e. A joint that lacks either body does nothing.
void CJoint::ApplyForces() {
  CMechanicsBody* primary = primary_.load();
  CMechanicsBody* dependent = dependent_.load();
  if (!primary || !dependent) return;
  Evaluation e{*primary, *dependent, *GetWorldMatrix(), {}, SizeCopy().z};
  e.axis = Vec3TransformDirection(Vector3{0, 0, 1}, e.world);
  ApplyTorques(e);
  appliedForce_ = ApplyPointForces(e);
  // The primary moves on before the next evaluation: the frame is derived anew then.
  OnPlacementChanged();
}

// Each torque goes to the dependent and its negative to the primary, so the pair gets no net
// torque from the joint.
void CJoint::ApplyTorques(const Evaluation& e) {
  if (torque_ != 0.0) {
    const Vector3 drive = e.axis * torque_;
    e.dependent.AddTorque(drive);
    e.primary.AddTorque(-drive);
  }
  if (damperConstant_ != 0.0) {
    // The whole relative angular velocity is damped, not only the part about the axis. With the
    // primary at 3 rad/s, the dependent at 1 rad/s and a constant of 0.5, the dependent gets +1
    // and the primary -1, which draws the two speeds together.
    const Vector3 relative = RelativeAngularVelocity(e.primary, e.dependent);
    const Vector3 damping = relative * damperConstant_;
    e.dependent.AddTorque(damping);
    e.primary.AddTorque(-damping);
    CMechanicsBody::AddAngularCoupling(e.dependent, e.primary, 0.0, damperConstant_);
  }
}

// Pulls one held point of the dependent towards its place on the frame and returns the force on
// the dependent. q is in the joint's coordinates, d in the dependent's; both are brought to world
// axes before they are compared.
Vector3 CJoint::PullPoint(const Evaluation& e, const Vector3& q, const Vector3& d, bool acrossAxisOnly) {
  const Vector3 p = Vec3TransformPoint(q, e.world);
  const Vector3 held = BodyWorldPoint(e.dependent, d);
  const Vector3 separation = p - held;
  const Vector3 relative = e.primary.GetPointVelocity(p) - e.dependent.GetPointVelocity(held);
  // The spring part grows as x s + z s^2 for a separation s: with x = 10, z = 5 and s = 0.2 m it
  // is 0.2 (10 + 1) = 2.2 N. Separation and relative velocity both run from the dependent to the
  // primary, so the two terms have the same sense.
  Vector3 force = relative * strength_.y + separation * (strength_.x + strength_.z * Vec3Length(separation));
  // Takes out the component along the axis, which leaves sliding free of both spring and damping.
  // The projection is right only for an axis of unit length.
  if (acrossAxisOnly) force -= e.axis * Vec3Dot(force, e.axis);
  // Both act at the frame's point.
  e.dependent.ApplyForceAtPoint(force, p);
  // Opposite forces at one common point add no net torque to the pair, even while the held point
  // and the frame's point are apart.
  e.primary.ApplyForceAtPoint(-force, p);
  // The derivative of x s + z s^2: with x = 10, z = 5 and s = 0.2 m it is 12 N/m.
  const double stiffness = strength_.x + 2.0 * strength_.z * Vec3Length(separation);  // N/m, d|force|/d|separation|
  CMechanicsBody::AddCoupling(e.dependent, held, e.primary, p, Vector3{0, 0, 0}, stiffness, strength_.y);
  return force;
}

Vector3 CJoint::HoldAxis(const Evaluation& e, bool acrossAxisOnly) {
  const Vector3 origin = PullPoint(e, Vector3{0, 0, 0}, dependentOrigin_, acrossAxisOnly);
  return origin + PullPoint(e, Vector3{0, 0, e.length}, dependentAxisPoint_, acrossAxisOnly);
}

ValueList CJoint::BindingArguments(const CMemberRef& source) {
  return BodyPairBindingArguments(source, primary_.load(), dependent_.load());
}

InspectItem CJoint::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& expanding, int category, bool display) {
  // Any other category adds nothing and hands the parent back; both accepted ones show the same
  // items, as the base is called with 0.
  if (category != 0 && category != 4) return parent;
  // The dimension lines show the frame where the primary has it.
  CurrentPlacement();
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, 0, display);
  AddBodyInspectItem(tree, item, primary_.load(), L"primary", expanding, display);
  AddBodyInspectItem(tree, item, dependent_.load(), L"dependent", expanding, display);
  InsertFormattedItem(kInspectImageValue, tree, item, L"torque = %.3g", {torque_});
  InsertFormattedItem(kInspectImageValue, tree, item, L"dampingConstant = %.3g", {damperConstant_});
  return item;
}

void CJoint::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  WriteAttachedLinesVrml(*this, out, indent, written, scopeId);
}

// --- Render table ----------------------------------------------------------------------------------

void CJoint::BuildGeometry(DrawnVertex* vertices) {
  const Vector3 size = SizeCopy();
  const float sx = static_cast<float>(size.x);
  const float sy = static_cast<float>(size.y);
  const float sz = static_cast<float>(size.z);
  // A point of the ellipse with semi-axes sx and sy in the plane z = 0. Index kSegments comes
  // round to the start, which closes the ring.
  const auto rim = [&](int i) {
    const float a = static_cast<float>(i) * 6.2831855f / static_cast<float>(kSegments);
    return FigureVertex(std::cos(a) * sx, std::sin(a) * sy, 0.0f);
  };
  // The figure is a line list, so neighbouring chords share no vertex and each writes both of its
  // ends.
  for (int i = 0; i < kSegments; ++i) {
    *vertices++ = rim(i);
    *vertices++ = rim(i + 1);
  }
  *vertices++ = FigureVertex(0.0f, -sy, 0.0f);
  *vertices++ = FigureVertex(0.0f, sy, 0.0f);
  *vertices++ = FigureVertex(-sx, 0.0f, 0.0f);
  *vertices++ = FigureVertex(sx, 0.0f, 0.0f);
  *vertices++ = FigureVertex(0.0f, 0.0f, 0.0f);
  *vertices = FigureVertex(0.0f, 0.0f, sz);
}

void CJoint::Draw(platform::gfx::Device* device) {
  if (IsVisible()) DrawLineList(*this, device);
}

void CJoint::GetBoundingBox(BoundingBox& box) {
  const Vector3 size = SizeCopy();
  // The box is not symmetric in z: the ring lies at z = 0 and the axis line runs from there to
  // size z.
  BoundingBoxFromCorners(box, Vector3{-size.x, -size.y, 0.0}, Vector3{size.x, size.y, size.z});
  // The stored frame: any thread may ask.
  BoundingBoxTransform(box, WorldMatrixCopy());
}

// --- Script members --------------------------------------------------------------------------------

value& CJoint::attach(value& result, CContext* /*callingScope*/, const ValueList& args) {
  // Every argument is checked before anything changes, so a call that throws leaves the present
  // attachment as it was.
  if (args.size() != 2) throw CError(kMsgArgumentsExpected, L"attach", 2);
  CMechanicsBody* primary = BodyOfArgument(args[0]);
  if (!primary) throw CError(kMsgArgumentNotObject, L"attach", 1);
  CMechanicsBody* dependent = BodyOfArgument(args[1]);
  if (!dependent) throw CError(kMsgArgumentNotObject, L"attach", 2);
  // The frame as it stands now, on the primary held so far if there is one.
  const Placement frame = CurrentPlacement();
  // The new references are taken before the old ones are released: attaching the same body again
  // could otherwise drop its last reference in between.
  primary->AddRef();
  dependent->AddRef();
  if (CMechanicsBody* old = primary_.exchange(primary)) old->Release();
  if (CMechanicsBody* old = dependent_.exchange(dependent)) old->Release();
  // The frame relative to the new primary.
  const Placement base = primary->GetPlacement() ? *primary->GetPlacement() : Placement{};
  // The inverse of what GetPlacement does, so the frame stays where it is. For a base at (1, 0, 0)
  // turned by 180 degrees about z and a frame at (-1, 0, 0), the difference (-2, 0, 0) becomes the
  // offset (2, 0, 0).
  Quaternion inverse;
  QuaternionInverse(base.orientation, inverse);
  QuaternionMultiply(inverse, frame.orientation, relativeOrientation_);
  QuaternionInvRotateVector(base.orientation, frame.position - base.position, localOffset_);
  // The held points in the dependent's coordinates.
  const Matrix4 world = *GetWorldMatrix();
  const Matrix4 toDependent = InverseWorldOf(*dependent);
  // Both points are taken where the frame has them now, so the separation in PullPoint starts at
  // zero and the joint does not jerk the bodies when it is attached.
  dependentOrigin_ = Vec3TransformPoint(Vec3TransformPoint(Vector3{0, 0, 0}, world), toDependent);
  dependentAxisPoint_ = Vec3TransformPoint(Vec3TransformPoint(Vector3{0, 0, SizeCopy().z}, world), toDependent);
  appliedForce_ = Vector3{0, 0, 0};
  result.Reset();
  return result;
}

value& CJoint::SetTorque(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetTorque, torque_, result, newValue, binding, nullptr);
}

value& CJoint::SetSpringConstant(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetSpringConstant, springConstant_, result, newValue, binding,
                              L"springConstant");
}

value& CJoint::SetDamperConstant(value& result, const value& newValue, bool binding) {
  return SetBindableParameter(*this, &CScriptObject::SetDamperConstant, damperConstant_, result, newValue, binding,
                              L"damperConstant");
}

// Accepts a bound source, a single number or an array of up to three numbers.
value& CJoint::SetStrength(value& result, const value& newValue, bool binding) {
  const value assigned = newValue.Deref();
  // A value that can be bound is not read here; the defaults stand in for it. A call with binding
  // set skips this and stores the value.
  if (!binding && BindProperty(newValue, &CScriptObject::SetStrength)) {
    strength_ = kDefaultStrength;
    return result = assigned;
  }
  CScriptObject* object = assigned.ToObject();
  const ValueList* elements = object ? object->GetArrayValues() : nullptr;
  if (!elements) {
    const double s0 = assigned.ToDouble();
    if (s0 < 0.0) throw CError(kMsgShouldBePositive, L"strength");
    // A single number sets only the linear spring constant; the damping and the growing stiffness
    // keep their values.
    strength_.x = s0;
    return result = assigned;
  }
  // Element by element: those before a negative one stay stored.
  const std::size_t count = std::min<std::size_t>(elements->size(), 3);
  // A shorter array leaves the remaining elements alone, and elements past the third are ignored:
  // (50, 2) on the defaults gives (50, 2, 0).
  for (std::size_t i = 0; i < count; ++i) {
    const double s = (*elements)[i].Deref().ToDouble();
    if (s < 0.0) throw CError(kMsgShouldBePositive, L"strength");
    Vec3Component(strength_, static_cast<int>(i)) = s;
  }
  return result = assigned;
}

// The force on the dependent from the last evaluation, zero after attach or Reset until the next
// one.
value& CJoint::GetAppliedForce(value& result) { return SetVectorArray(result, appliedForce_); }

value& CJoint::GetAxisAngleVelocity(value& result) {
  CMechanicsBody* primary = primary_.load();
  CMechanicsBody* dependent = dependent_.load();
  // Without both bodies the result is the number 0, not an array.
  if (!primary || !dependent) return result = value(std::int32_t{0});
  const Vector3 relative = RelativeAngularVelocity(*primary, *dependent);
  Vector3 local;
  // Turned into the joint's own axes, so the third element is the rate about the joint axis. It is
  // positive when the primary turns faster about it than the dependent.
  QuaternionInvRotateVector(CurrentPlacement().orientation, relative, local);
  return SetVectorArray(result, {AngleFromRadians(local.x), AngleFromRadians(local.y), AngleFromRadians(local.z)});
}
