/*
 * A class instance acts as one compound body. Its variables live in a member scope that it owns,
 * and the mechanics bodies attached to it are also listed in memberBodies_. Moves and turns go to
 * the members and to the instance's own frame alike, so the parts keep their places relative to
 * it; mass, inertia, volume and bounds are gathered back from the attached bodies. Placement and
 * most appearance calls walk the scope's objects, the mechanics calls walk memberBodies_. Both
 * walks hold forwarding_ set, which lets a call that comes back to the instance through one of its
 * members stop there.
 */
#include "mechanics/class_instance.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>

#include "mechanics/sim_collection.h"
#include "script/callable.h"
#include "script/context.h"
#include "script/factory.h"
#include "script/flag_setting.h"
#include "script/root_context.h"

namespace {

// The image of an instance's item in the inspect pane.
constexpr int kInspectImageInstance = 0;

// n tabs.
std::string Tabs(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), '\t'); }

}  // namespace

// Without a definition there are no methods to find, so FindMember goes straight to the scope's
// variables.
CClassInstance::CClassInstance() : CClassInstance(nullptr) {}

// The scope is held by a plain pointer that the instance owns and deletes in its destructor.
CClassInstance::CClassInstance(std::shared_ptr<CClassDef> definition) : definition_(std::move(definition)) {
  if (g_rootContext) {
    memberScope_ = CContext::NewChild(g_rootContext, nullptr);
  } else {
    memberScope_ = new CContext(nullptr, nullptr);  // detached, as in tests without a run
  }
  memberScope_->self = this;
  // The factory was given the owner id of the root before the scope knew its instance.
  if (CFactory* factory = memberScope_->GetFactory()) factory->ownerScopeId = memberScope_->GetOwnerScopeId();
}

// The bodies lose their parent while the scope that may hold them still exists; otherwise they
// could keep a pointer to a destroyed instance. The loop runs over memberBodies_ itself, not a
// copy, so it relies on SetParentBody with false leaving that list alone.
CClassInstance::~CClassInstance() {
  for (CMechanicsBody* body : memberBodies_) body->SetParentBody(nullptr, false);
  memberBodies_.clear();
  delete memberScope_;
}

void CClassInstance::Reset() {
  if (resetDone_) return;
  for (CMechanicsBody* body : memberBodies_) body->SetParentBody(nullptr, false);
  // Set before the base reset and the clearing of the scope, so that a call coming back here from
  // either returns at once.
  resetDone_ = true;
  CMechanicsBody::Reset();
  memberScope_->Clear();
  memberBodies_.clear();
}

// --- Walks over the members ----------------------------------------------------------------------

std::vector<CScriptObject*> CClassInstance::MemberObjects() {
  std::vector<CScriptObject*> objects;
  // Two variables may hold one object: it moves once.
  std::set<CScriptObject*> seen{this};
  // The seen set starts with the instance itself, so a variable that holds its own instance is
  // skipped, as is one without an object. With a and b holding the same box and c holding 5, the
  // list has one entry.
  for (auto& [name, stored] : memberScope_->variables)
    if (CScriptObject* object = stored.ToObject(); object && seen.insert(object).second) objects.push_back(object);
  return objects;
}

// The objects are gathered before the first call, so f may change the scope's variables without
// disturbing the loop. The walk sets forwarding_ but does not test it: a caller that must break a
// circle tests it first.
template <class F>
void CClassInstance::ForEachMemberObject(F&& f) {
  const std::vector<CScriptObject*> objects = MemberObjects();
  const FlagSetting guard(forwarding_, true);
  for (CScriptObject* object : objects) f(object);
}

// Reaches the attached bodies, where ForEachMemberObject reaches whatever objects the variables
// hold, bodies or not.
template <class F>
void CClassInstance::ForEachMemberBody(F&& f) {
  // What a member does may detach another; the walk goes over the set as it was.
  const std::vector<CMechanicsBody*> bodies = memberBodies_;
  const FlagSetting guard(forwarding_, true);
  for (CMechanicsBody* body : bodies) f(body);
}

// --- Members and methods -------------------------------------------------------------------------

bool CClassInstance::FindMember(const std::wstring& name, value& out, int mode, bool searchParents) {
  // Methods come before variables, so a variable with a method's name is hidden here, whatever
  // mode and searchParents say. The method is paired with this instance, so that a later call
  // knows whose members it works on.
  if (std::shared_ptr<CUserFunction> method = definition_ ? definition_->FindMethod(name) : nullptr) {
    out.SetMemberRef(CMemberRef(std::shared_ptr<CCallable>(std::move(method)), this));
    return true;
  }
  return memberScope_->Lookup(name, out, mode, searchParents);
}

// The caller's scope is ignored: the function runs in the member scope, where the instance's
// variables are.
value& CClassInstance::CallFunction(value& result, CContext* /*callingScope*/, CCallable* function,
                                    const ValueList& args) {
  // A method may drop the last value naming the instance (inst.m(inst = 0)); the member scope it
  // runs below must stay until it returns.
  const value held(static_cast<CScriptObject*>(this));
  return function->Call(result, memberScope_, args);
}

// Objects that are not mechanics bodies, and null, are left out without an error: they stay plain
// variables and add nothing to the mass.
void CClassInstance::AttachMember(CScriptObject* object) {
  CMechanicsBody* body = object ? object->AsMechanicsBody() : nullptr;
  // An instance never becomes its own part, nor a part of one of its parts.
  if (!body || body == this) return;
  // Climbs from this instance to the outermost parent. If A holds B and a variable of B is given
  // A, the climb from B meets A and stops; attaching it would close a ring of parents that this
  // same loop could not get out of.
  for (CMechanicsBody* above = GetParentBody(); above; above = above->GetParentBody())
    if (above == body) return;
  if (body->GetParentBody() != this) body->SetParentBody(this, true);
  // Tested after SetParentBody, so the body is listed once even if that call has already listed it
  // or the same body is attached twice. A second entry would count its mass twice.
  if (std::find(memberBodies_.begin(), memberBodies_.end(), body) == memberBodies_.end())
    memberBodies_.push_back(body);
  SetCalcMechanicsFlag(true);
  MarkMassDirty();
}

// Takes the body off the list and leaves its parent pointer to the caller. A body that is not
// listed changes nothing in the list, but the mass is still marked for a new computation.
void CClassInstance::DetachMember(CMechanicsBody* body) {
  memberBodies_.erase(std::remove(memberBodies_.begin(), memberBodies_.end(), body), memberBodies_.end());
  SetCalcMechanicsFlag(true);
  MarkMassDirty();
}

// --- The compound body ---------------------------------------------------------------------------

void CClassInstance::TranslateBody(const Vector3& displacement) {
  if (forwarding_) return;
  ForEachMemberBody([&](CMechanicsBody* body) { body->TranslateBody(displacement); });
  // The qualified call moves the instance's own frame alone. The virtual Translate would walk the
  // scope's objects as well, and a member already moved by 1 would end up moved by 2.
  CGraphicObject::Translate(displacement, false);
}

void CClassInstance::RotateBodyAroundPoint(const Vector3& point, const Vector3& rotation) {
  if (forwarding_) return;
  Vector3 axis;
  double angle = 0.0;
  // Decided before the walk, so that the members and the frame either both turn or both stay.
  if (!TurnOfRotationVector(rotation, axis, angle)) return;
  // Every member turns by the same turn as the instance, so the compound stays rigid.
  ForEachMemberBody([&](CMechanicsBody* body) { body->RotateBodyAroundPoint(point, rotation); });
  // The own frame takes the same turn as an axis and angle; as in TranslateBody, the qualified
  // call keeps the members from turning a second time.
  CGraphicObject::RotateAroundAxis(point, axis, angle, false);
}

BoundingBox CClassInstance::GetLocalBounds() {
  BoundingBox box;
  // Starting from the empty box, the union with the first member is that member's box; an instance
  // without bounded members returns it still empty.
  BoundingBoxSetEmpty(box);
  ForEachMemberBody([&](CMechanicsBody* body) {
    BoundingBox member = body->GetWorldBounds();
    if (BoundingBoxIsEmpty(member)) return;
    // Members know their bounds in the world, so these are brought back into the instance's frame.
    // The result encloses the members but need not be tight: for a unit cube turned 45 degrees
    // about z together with its instance, the world box is about 1.41 wide, and that box turned
    // back needs about 2.
    BoundingBoxTransform(member, *GetInverseWorldMatrix());
    BoundingBoxUnion(box, member);
  });
  return box;
}

void CClassInstance::ComputeMassAndCentre(Vector3& vectorSum, double& massSum) {
  if (!CalcMechanics()) return;
  // A mass set by the script stands for the whole compound: it replaces the members' sum and is
  // not added to it.
  if (MassGivenByScript()) return AddOwnMassAndCentre(vectorSum, massSum);
  // The caller's sums are handed down, so nested instances add their own members to the same
  // totals.
  ForEachMemberBody([&](CMechanicsBody* body) { body->ComputeMassAndCentre(vectorSum, massSum); });
}

void CClassInstance::ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                                    const Quaternion& referenceOrientation) {
  if (!CalcMechanics()) return;
  // For another body's record, a mass given by the script answers for the whole. When the target
  // is the instance's own record, the members are walked even so.
  if (MassGivenByScript() && !IsOwnRecord(target)) return AddOwnInertia(target, referencePoint, referenceOrientation);
  ForEachMemberBody(
      [&](CMechanicsBody* body) { body->ComputeInertia(target, referencePoint, referenceOrientation); });
}

// A plain sum: space shared by overlapping members counts more than once, so two unit cubes in the
// same place give 2.
double CClassInstance::ComputeVolume() {
  double volume = 0.0;
  ForEachMemberBody([&](CMechanicsBody* body) { volume += body->ComputeVolume(); });
  return volume;
}

void CClassInstance::CollectSimulationObjects(CSimCollection& collection) {
  if (!CalcMechanics() || forwarding_) return;
  CMechanicsBody::CollectSimulationObjects(collection);
  // Goes over the scope's objects and not just the attached bodies, so that members which are not
  // bodies reach the collection too.
  ForEachMemberObject([&](CScriptObject* object) { object->CollectSimulationObjects(collection); });
}

void CClassInstance::OnCreated() {
  ForEachMemberBody([](CMechanicsBody* body) { body->OnCreated(); });
}

// --- Placement -----------------------------------------------------------------------------------

bool CClassInstance::Translate(const Vector3& displacement, bool invalidate) {
  if (forwarding_) return true;  // reached again through a member that holds it
  // Here the members get the caller's invalidate flag, whereas the turns below pass them false and
  // leave the flag to the instance's own call.
  ForEachMemberObject([&](CScriptObject* object) { object->Translate(displacement, invalidate); });
  return CGraphicObject::Translate(displacement, invalidate);
}

bool CClassInstance::RotateAroundAxis(const Vector3& point, const Vector3& axis, double angle, bool invalidate) {
  if (forwarding_) return true;  // reached again through a member that holds it
  // The point and axis are shared by the members and the frame, so distances and angles between
  // them are kept.
  ForEachMemberObject([&](CScriptObject* object) { object->RotateAroundAxis(point, axis, angle, false); });
  return CGraphicObject::RotateAroundAxis(point, axis, angle, invalidate);
}

bool CClassInstance::RotateAroundPointEuler(const Vector3& centre, const Vector3& angles, bool invalidate) {
  if (forwarding_) return true;  // reached again through a member that holds it
  ForEachMemberObject([&](CScriptObject* object) { object->RotateAroundPointEuler(centre, angles, false); });
  return CGraphicObject::RotateAroundPointEuler(centre, angles, invalidate);
}

bool CClassInstance::MirrorInPlane(const Vector3& point, const Vector3& normal) {
  if (forwarding_) return true;  // reached again through a member that holds it
  CGraphicObject::MirrorInPlane(point, normal);
  ForEachMemberObject([&](CScriptObject* object) { object->MirrorInPlane(point, normal); });
  // These two follow the walk because bounds and mass are gathered from the members, which must
  // already stand at their mirrored places.
  OnPlacementChanged();
  InvalidateMassProperties(true);
  return true;
}

bool CClassInstance::RotateEuler(double x, double y, double z) {
  if (forwarding_) return true;  // reached again through a member that holds it
  // The members turn about the instance's position, not their own: turned about their own centres
  // they would spin on the spot and the compound would fall out of shape.
  const Vector3 centre = Position();
  ForEachMemberObject(
      [&](CScriptObject* object) { object->RotateAroundPointEuler(centre, Vector3{x, y, z}, false); });
  return CGraphicObject::RotateEuler(x, y, z);
}

value& CClassInstance::SetPosition(value& result, const value& newValue, bool binding) {
  const Vector3 before = Position();
  CGraphicObject::SetPosition(result, newValue, binding);
  const Vector3 after = Position();
  // Measured from the position before and after the base call, not read from newValue, so the
  // members follow the move that really took place. Going from x = 1 to x = 4 shifts them by 3.
  const Vector3 displacement{after.x - before.x, after.y - before.y, after.z - before.z};
  // The base call has already run, so an instance reached again through a member still takes the
  // new position; it just does not move its members.
  if (forwarding_ || (displacement.x == 0.0 && displacement.y == 0.0 && displacement.z == 0.0)) return result;
  ForEachMemberObject([&](CScriptObject* object) { object->Translate(displacement, true); });
  InvalidateMassProperties(false);
  return result;
}

value& CClassInstance::SetOrientation(value& result, const value& newValue, bool binding) {
  // A copy, since the base call is about to change the orientation and the turn is worked out from
  // the difference.
  const Quaternion before = CurrentPlacement().orientation;
  CGraphicObject::SetOrientation(result, newValue, binding);
  TurnMembersWith(before);
  return result;
}

value& CClassInstance::SetDirection(value& result, const value& newValue, bool binding) {
  const Quaternion before = CurrentPlacement().orientation;
  CGraphicObject::SetDirection(result, newValue, binding);
  TurnMembersWith(before);
  return result;
}

void CClassInstance::TurnMembersWith(const Quaternion& before) {
  const Quaternion& after = CurrentPlacement().orientation;
  // An exact comparison: setting the orientation the instance already has leaves the members
  // untouched, without rounding from a needless turn.
  if (forwarding_ || (after.x == before.x && after.y == before.y && after.z == before.z && after.w == before.w)) return;
  // The turn from the old orientation to the new one, about the instance's position. A zero
  // orientation (which a zero quaternion sets) has no turn to or from it.
  const double beforeNorm = before.x * before.x + before.y * before.y + before.z * before.z + before.w * before.w;
  const double afterNorm = after.x * after.x + after.y * after.y + after.z * after.z + after.w * after.w;
  if (beforeNorm == 0.0 || afterNorm == 0.0) return;
  Quaternion inverse;
  Quaternion turn;
  QuaternionInverse(before, inverse);
  // The turn is what must follow the old orientation to give the new one: after = turn * before.
  // From 30 degrees about z to 90 degrees about z it is 60 degrees about z.
  QuaternionMultiply(after, inverse, turn);
  double angle = 0.0;
  Vector3 axis;
  QuaternionToAxisAngle(turn, &angle, &axis);
  // Without an angle or an axis there is nothing to turn by, and a zero axis could not define a
  // rotation.
  if (angle == 0.0 || (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0)) return;
  const Vector3 centre = Position();
  ForEachMemberObject([&](CScriptObject* object) { object->RotateAroundAxis(centre, axis, angle, false); });
  InvalidateMassProperties(false);
}

// Saves the attached bodies along with the own frame; RestorePlacement goes over the same list, so
// that parts and frame go back together.
void CClassInstance::SavePlacement() {
  if (forwarding_) return;
  ForEachMemberBody([](CMechanicsBody* body) { body->SavePlacement(); });
  CGraphicObject::SavePlacement();
}

void CClassInstance::RestorePlacement() {
  if (forwarding_) return;
  ForEachMemberBody([](CMechanicsBody* body) { body->RestorePlacement(); });
  CGraphicObject::RestorePlacement();
}

// --- Inspection and export -----------------------------------------------------------------------

InspectItem CClassInstance::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                            std::vector<CScriptObject*>& expanding, int category, bool display) {
  // Categories other than 0 and 5 add nothing, and the caller goes on with the parent it passed.
  if (category != 0 && category != 5) return parent;
  // An empty name makes no item of its own: the methods and variables then hang directly below the
  // parent. With display false, the item is made but not filled.
  const InspectItem item =
      name.empty() ? parent
                   : tree.InsertItem(name + L" = " + AsTypeName(), kInspectImageInstance,
                                     kInspectImageInstance, 0, parent);
  if (display) {
    if (definition_) definition_->InspectMethods(tree, item, expanding, display);
    memberScope_->InspectVariables(tree, item, expanding, display);
  }
  return item;
}

void CClassInstance::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  // An instance that variables of several scopes hold is written for its owner scope and skipped
  // for the others.
  if (ownerScopeId != scopeId) return;
  const std::string tabs = Tabs(indent);
  // A Group has no placement of its own, and needs none: moves of the instance have already been
  // passed on to the members. Visibility is not tested here either, because SetVisible hands it to
  // them.
  out << tabs << "Group {\n" << std::flush;
  out << tabs << "\tchildren [\n" << std::flush;
  // Two levels deeper, one for the Group and one for its children list.
  memberScope_->WriteVrml(out, indent + 2, written);
  out << tabs << "\t]\n" << std::flush;
  out << tabs << "}\n" << std::flush;
}

// The walks below reach the member scope's objects; a member that holds its instance back must
// not lead the walk round the circle again.

void CClassInstance::RecordChanges(RecordedFrame& frame) {
  if (forwarding_) return;
  // The own frame is recorded before the guard is set; the members follow through the scope.
  CGraphicObject::RecordChanges(frame);
  const FlagSetting guard(forwarding_, true);
  memberScope_->RecordObjects(frame);
}

void CClassInstance::CollectStates(ObjectSet& visited, CStateSet& states) {
  if (forwarding_) return;
  const FlagSetting guard(forwarding_, true);
  memberScope_->CollectStates(visited, states);
}

void CClassInstance::CollectBindings(CBindingList& list, CBindingScope& scope) {
  if (forwarding_) return;
  // The instance's own bindings enter the list ahead of those of its members.
  CScriptObject::CollectBindings(list, scope);
  const FlagSetting guard(forwarding_, true);
  // The members form groups of their own, evaluated in the member scope.
  ObjectSet visited;
  memberScope_->CollectBindings(visited, list, false);
}

// --- Settings passed on to the members -----------------------------------------------------------

value& CClassInstance::Broadcast(PropertySetter setter, value& result, const value& newValue, bool binding) {
  // The setter is a pointer to a CScriptObject method, so one function serves the whole family of
  // settings below. The instance keeps no copy of the value itself.
  memberScope_->BroadcastPut(setter, newValue, binding);
  // The result is the assigned value with references resolved, not what some member made of it.
  newValue.Deref().CopyTo(result);
  return result;
}

value& CClassInstance::SetDiffuse(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetDiffuse, result, newValue, binding);
}

value& CClassInstance::SetSpecular(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetSpecular, result, newValue, binding);
}

value& CClassInstance::SetAmbient(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetAmbient, result, newValue, binding);
}

value& CClassInstance::SetEmissive(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetEmissive, result, newValue, binding);
}

value& CClassInstance::SetSharpness(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetSharpness, result, newValue, binding);
}

value& CClassInstance::SetAttenuation(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetAttenuation, result, newValue, binding);
}

value& CClassInstance::SetShadow(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetShadow, result, newValue, binding);
}

value& CClassInstance::SetVisible(value& result, const value& newValue, bool binding) {
  return Broadcast(&CScriptObject::SetVisible, result, newValue, binding);
}

value& CClassInstance::SetSize(value& result, const value& newValue, bool binding) {
  Broadcast(&CScriptObject::SetSize, result, newValue, binding);
  // The members' new sizes change the compound's bounds although its own frame has not moved.
  OnPlacementChanged();
  return result;
}

// For settings that concern mechanics: they go to the attached bodies instead of through the
// scope's variables.
void CClassInstance::BroadcastToBodies(PropertySetter setter, const value& newValue, bool binding) {
  ForEachMemberBody([&](CMechanicsBody* body) {
    // A fresh value for each body, so that a member's answer does not end up in the caller's
    // result.
    value ignored;
    std::invoke(setter, *body, ignored, newValue, binding);
  });
}

value& CClassInstance::SetStatic(value& result, const value& newValue, bool binding) {
  BroadcastToBodies(&CScriptObject::SetStatic, newValue, binding);
  // The instance is a mechanics body too, so it takes the setting itself after its members; the
  // base call also fills the result.
  return CMechanicsBody::SetStatic(result, newValue, binding);
}

value& CClassInstance::SetCalcMechanics(value& result, const value& newValue, bool binding) {
  BroadcastToBodies(&CScriptObject::SetCalcMechanics, newValue, binding);
  return CMechanicsBody::SetCalcMechanics(result, newValue, binding);
}

value& CClassInstance::SetDetectCollision(value& result, const value& newValue, bool binding) {
  BroadcastToBodies(&CScriptObject::SetDetectCollision, newValue, binding);
  return CMechanicsBody::SetDetectCollision(result, newValue, binding);
}

value& CClassInstance::SetMaterial(value& result, const value& newValue, bool binding) {
  // Unlike the three setters above, this one leaves the base setter out: the material goes to the
  // bodies, and the instance just returns the value.
  BroadcastToBodies(&CScriptObject::SetMaterial, newValue, binding);
  newValue.Deref().CopyTo(result);
  return result;
}

value& CClassInstance::setType(value& result, CContext* callingScope, const ValueList& args) {
  // The members get the caller's scope, not the member scope, along with the unchanged arguments.
  memberScope_->BroadcastCall(&CScriptObject::setType, callingScope, args);
  // Several members may have answered, so no single answer is returned; useTexture does the same.
  result.Reset();
  return result;
}

value& CClassInstance::useTexture(value& result, CContext* callingScope, const ValueList& args) {
  memberScope_->BroadcastCall(&CScriptObject::useTexture, callingScope, args);
  result.Reset();
  return result;
}
