// An instance of a class written in the script. It owns a member scope, below the root, in which
// the class body ran: the scope's variables are the instance's members, the functions the body
// declared are the class's methods, and `var` members with a mechanics part are attached to it.
//
// The instance is a placed object and a compound rigid body: its attached bodies have it as their
// parent, so forces on them act on it, its mass properties are theirs summed in its own frame,
// and the run loop integrates it alone, moving the members with it. Placement operations reach
// every member object; the mechanics moves of a step reach the member bodies.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "mechanics/mechanics_body.h"
#include "scene/graphic_object.h"
#include "script/class_def.h"
#include "script/class_instance.h"

class CContext;

class CClassInstance : public CGraphicObject, public CMechanicsBody, public IClassInstance {
public:
  // A new instance of the class with an empty member scope below the started root (whose factory
  // the member scope copies).
  explicit CClassInstance(std::shared_ptr<CClassDef> definition);
  // The same without a class: a built-in compound (an imported mesh) whose members the program
  // declares; it has no methods and no class name.
  CClassInstance();
  // The members lose their parent (without notice), then the member scope is deleted.
  ~CClassInstance() override;

  // The class name.
  std::wstring AsTypeName() override { return definition_ ? definition_->name : std::wstring(); }
  CScriptObject* AsScriptObject() override { return this; }
  IClassInstance* AsClassInstance() override { return this; }
  // An instance has no device resources of its own; its members have theirs.
  void RestoreDeviceObjects(platform::gfx::Device* /*device*/) override {}
  // Only the first reset does anything: the members lose their parent, the instance's own
  // mechanics part is reset, the member scope is cleared (which breaks the cycles of members that
  // hold the instance) and the attached bodies are forgotten.
  void Reset() override;

  // --- The compound body ---
  // The mass is summed from the members.
  bool IsSimpleShape() override { return false; }
  // A body leaves the member set; the mass properties follow.
  void DetachMember(CMechanicsBody* body) override;
  // The member bodies move or turn first, then the instance's own placement.
  void TranslateBody(const Vector3& displacement) override;
  void RotateBodyAroundPoint(const Vector3& point, const Vector3& rotation) override;
  // The members' world boxes seen in the instance's own frame; empty without members.
  BoundingBox GetLocalBounds() override;
  // With mass properties given by the script, its own record; else every member body's.
  void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) override;
  void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                      const Quaternion& referenceOrientation) override;
  // The sum of the member bodies' volumes.
  double ComputeVolume() override;
  // With calcMechanics on: itself, then the objects of the member scope.
  void CollectSimulationObjects(CSimCollection& collection) override;
  void OnCreated() override;

  // --- Placement: the member objects move with the instance ---
  bool Translate(const Vector3& displacement, bool invalidate) override;
  bool RotateAroundAxis(const Vector3& point, const Vector3& axis, double angle, bool invalidate) override;
  bool RotateAroundPointEuler(const Vector3& centre, const Vector3& angles, bool invalidate) override;
  bool MirrorInPlane(const Vector3& point, const Vector3& normal) override;
  // The members turn about the instance's position by the angles, then its own orientation.
  bool RotateEuler(double x, double y, double z) override;
  // Setting the position, orientation or direction carries the member objects along, as moving
  // and turning the instance do: else the frame would move and the bodies stay where they were.
  value& SetPosition(value& result, const value& newValue, bool binding) override;
  value& SetOrientation(value& result, const value& newValue, bool binding) override;
  value& SetDirection(value& result, const value& newValue, bool binding) override;
  // The member bodies save or restore first (a step moves them with the instance).
  void SavePlacement() override;
  void RestorePlacement() override;

  // A method of the class bound to this instance, else the name looked up from the member scope
  // with the same mode (searchParents reaches the root's variables).
  bool FindMember(const std::wstring& name, value& out, int mode, bool searchParents) override;
  // Calls the function with the member scope as the calling scope, so a method sees the members
  // and the class parameters, never the caller's variables. The instance is held for the call.
  value& CallFunction(value& result, CContext* callingScope, CCallable* function, const ValueList& args) override;

  // "name = Class" with image 0 in categories 0 and 5; with display, below it the methods, then
  // the member variables.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // A VRML Group whose children are the members, when the instance belongs to the scope written.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;
  // The instance records its own placement, then its member objects what changed; the members
  // collect their States and bindings.
  void RecordChanges(RecordedFrame& frame) override;
  void CollectStates(ObjectSet& visited, CStateSet& states) override;
  void CollectBindings(CBindingList& list, CBindingScope& scope) override;

  // Visual settings go to every member object that has them; the result is the value given.
  value& SetDiffuse(value& result, const value& newValue, bool binding) override;
  value& SetSpecular(value& result, const value& newValue, bool binding) override;
  value& SetAmbient(value& result, const value& newValue, bool binding) override;
  value& SetEmissive(value& result, const value& newValue, bool binding) override;
  value& SetSharpness(value& result, const value& newValue, bool binding) override;
  value& SetAttenuation(value& result, const value& newValue, bool binding) override;
  value& SetShadow(value& result, const value& newValue, bool binding) override;
  value& SetVisible(value& result, const value& newValue, bool binding) override;
  value& SetSize(value& result, const value& newValue, bool binding) override;
  // Mechanics settings go to the member bodies; the instance's own setter gives the result.
  value& SetStatic(value& result, const value& newValue, bool binding) override;
  value& SetCalcMechanics(value& result, const value& newValue, bool binding) override;
  value& SetDetectCollision(value& result, const value& newValue, bool binding) override;
  // The member bodies take the material; the result is the value given.
  value& SetMaterial(value& result, const value& newValue, bool binding) override;
  // Called on every member object that has the method; the result is empty.
  value& setType(value& result, CContext* callingScope, const ValueList& args) override;
  value& useTexture(value& result, CContext* callingScope, const ValueList& args) override;

  // A `var` member: when the object has a mechanics part, that part joins the instance's bodies
  // with the instance as its parent.
  void AttachMember(CScriptObject* object) override;

  CContext* GetMemberScope() const override { return memberScope_; }
  const std::shared_ptr<CClassDef>& GetDefinition() const override { return definition_; }
  // The attached bodies, in the order they were attached (not counted).
  const std::vector<CMechanicsBody*>& GetMemberBodies() const { return memberBodies_; }

private:
  // Turns the member objects about the instance's position from the orientation it had before to
  // the one it has now.
  void TurnMembersWith(const Quaternion& before);
  // Sends a setter to every member object and answers the value given.
  value& Broadcast(PropertySetter setter, value& result, const value& newValue, bool binding);
  // Sends a setter to every member body.
  void BroadcastToBodies(PropertySetter setter, const value& newValue, bool binding);
  // The distinct objects held by the member scope's variables, the instance itself left out.
  std::vector<CScriptObject*> MemberObjects();
  // Call f on every member object or body with the forwarding flag set: a member that holds its
  // instance (or an instance holding it back) must not move it a second time.
  template <class F>
  void ForEachMemberObject(F&& f);
  template <class F>
  void ForEachMemberBody(F&& f);

  // Shared with the class values: the instance may outlive the reset that drops its class.
  std::shared_ptr<CClassDef> definition_;
  CContext* memberScope_ = nullptr;  // owned
  bool resetDone_ = false;
  bool forwarding_ = false;  // a placement operation is passing through the members
  std::vector<CMechanicsBody*> memberBodies_;  // not counted; attach order
};
