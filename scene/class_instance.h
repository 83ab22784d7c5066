// An instance of a class written in the script. It owns a member scope, below the root, in which
// the class body ran: the scope's variables are the instance's members, the functions the body
// declared are the class's methods, and `var` members with a mechanics part are attached to it.
//
// The instance is a placed object: it records its own placement before its members' changes.
// It is meant to be a rigid body as well, so that a composite object simulates as one; until the
// mechanics part exists it only keeps the list of attached bodies.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "scene/graphic_object.h"
#include "script/class_def.h"
#include "script/class_instance.h"

class CContext;
class CMechanicsBody;

class CClassInstance : public CGraphicObject, public IClassInstance {
public:
  // A new instance of the class with an empty member scope below the started root (whose factory
  // the member scope copies).
  explicit CClassInstance(std::shared_ptr<CClassDef> definition);
  // Deletes the member scope.
  ~CClassInstance() override;

  // The class name.
  std::wstring AsTypeName() override { return definition_->name; }
  CScriptObject* AsScriptObject() override { return this; }
  // An instance has no device resources of its own; its members have theirs.
  void RestoreDeviceObjects(platform::gfx::Device* /*device*/) override {}
  // Only the first reset does anything: the member scope is cleared (which breaks the cycles of
  // members that hold the instance) and the attached bodies are forgotten.
  void Reset() override;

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
  // Called on every member object that has the method; the result is empty.
  value& setType(value& result, CContext* callingScope, const ValueList& args) override;
  value& useTexture(value& result, CContext* callingScope, const ValueList& args) override;

  // A `var` member: when the object has a mechanics part, that part joins the instance's bodies.
  void AttachMember(CScriptObject* object) override;
  // A body tells its old parent that it left.
  void DetachMember(CMechanicsBody* body);

  CContext* GetMemberScope() const override { return memberScope_; }
  const std::shared_ptr<CClassDef>& GetDefinition() const override { return definition_; }
  // The attached bodies, in the order they were attached (not counted).
  const std::vector<CMechanicsBody*>& GetMemberBodies() const { return memberBodies_; }

private:
  // Sends a setter to every member object and answers the value given.
  value& Broadcast(PropertySetter setter, value& result, const value& newValue, bool binding);

  // Shared with the class values: the instance may outlive the reset that drops its class.
  std::shared_ptr<CClassDef> definition_;
  CContext* memberScope_ = nullptr;  // owned
  bool resetDone_ = false;
  std::vector<CMechanicsBody*> memberBodies_;
};
