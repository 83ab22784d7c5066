/*
 * Puts a script class instance to work by delegation: the constructor makes a member scope, and
 * lookups, calls, export, recording and settings are passed to it, while the class definition
 * supplies the methods and the name. The scope lives from constructor to destructor; Reset only
 * empties it, so the pointer stays usable afterwards. The attached bodies are a separate list of
 * borrowed pointers, neither freed nor dereferenced here, so a body must leave through
 * DetachMember before it is destroyed.
 */
#include "scene/class_instance.h"

#include <algorithm>
#include <ostream>

#include "script/callable.h"
#include "script/context.h"
#include "script/factory.h"
#include "script/root_context.h"

namespace {

// The image of an instance's item in the inspect pane.
constexpr int kInspectImageInstance = 0;

// n tabs.
std::string Tabs(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), '\t'); }

}  // namespace

CClassInstance::CClassInstance(std::shared_ptr<CClassDef> definition) : definition_(std::move(definition)) {
  if (g_rootContext) {
    memberScope_ = CContext::NewChild(g_rootContext, nullptr);
  } else {
    memberScope_ = new CContext(nullptr, nullptr);  // detached, as in tests without a run
  }
  // Set before the owner id is read below: the factory needs the id the scope reports once it
  // knows its instance.
  memberScope_->self = this;
  // The factory was given the owner id of the root before the scope knew its instance.
  if (CFactory* factory = memberScope_->GetFactory()) factory->ownerScopeId = memberScope_->GetOwnerScopeId();
}

CClassInstance::~CClassInstance() {
  // The mechanics parts of the members lose their parent with the mechanics subsystem.
  memberBodies_.clear();
  // Comes after the list is emptied, so a body that reports its departure while the scope is torn
  // down finds nothing to remove.
  delete memberScope_;
}

void CClassInstance::Reset() {
  if (resetDone_) return;
  // Raised before the scope is cleared: dropping members that hold this instance can lead back
  // into Reset, and the nested call then returns at once.
  resetDone_ = true;
  memberScope_->Clear();
  memberBodies_.clear();
  CScriptObject::Reset();
}

// --- Members and methods -------------------------------------------------------------------------

bool CClassInstance::FindMember(const std::wstring& name, value& out, int mode, bool searchParents) {
  // A method hides a member variable of the same name, and neither mode nor searchParents is
  // consulted for it.
  if (std::shared_ptr<CUserFunction> method = definition_->FindMethod(name)) {
    out.SetMemberRef(CMemberRef(std::shared_ptr<CCallable>(std::move(method)), this));
    return true;
  }
  return memberScope_->Lookup(name, out, mode, searchParents);
}

value& CClassInstance::CallFunction(value& result, CContext* /*callingScope*/, CCallable* function,
                                    const ValueList& args) {
  // A method may drop the last value naming the instance (inst.m(inst = 0)); the member scope it
  // runs below must stay until it returns.
  const value held(static_cast<CScriptObject*>(this));
  // The hold ends only after the call has returned, so the instance may be destroyed on the way
  // out of this function.
  return function->Call(result, memberScope_, args);
}

void CClassInstance::AttachMember(CScriptObject* object) {
  CMechanicsBody* body = object ? object->AsMechanicsBody() : nullptr;
  if (!body) return;
  // Attaching a body again keeps its single entry and its original place in the order.
  if (std::find(memberBodies_.begin(), memberBodies_.end(), body) == memberBodies_.end())
    memberBodies_.push_back(body);
}

// The pointer is only compared, never followed, so a body may call this during its own
// destruction; one that is not listed changes nothing.
void CClassInstance::DetachMember(CMechanicsBody* body) {
  memberBodies_.erase(std::remove(memberBodies_.begin(), memberBodies_.end(), body), memberBodies_.end());
}

// --- Inspection and export -----------------------------------------------------------------------

InspectItem CClassInstance::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                            std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 5) return parent;
  // Without a name no item is inserted, and the methods and members hang directly below the
  // parent.
  const InspectItem item =
      name.empty() ? parent
                   : tree.InsertItem(name + L" = " + definition_->name, kInspectImageInstance,
                                     kInspectImageInstance, 0, parent);
  if (display) {
    definition_->InspectMethods(tree, item, expanding, display);
    memberScope_->InspectVariables(tree, item, expanding, display);
  }
  return item;
}

void CClassInstance::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  // An instance met while another scope is being written is left out, along with its members.
  if (ownerScopeId != scopeId) return;
  const std::string tabs = Tabs(indent);
  out << tabs << "Group {\n" << std::flush;
  out << tabs << "\tchildren [\n" << std::flush;
  // Two levels deeper than the group: with indent 1, Group has one tab, children two and the
  // members three.
  memberScope_->WriteVrml(out, indent + 2, written);
  out << tabs << "\t]\n" << std::flush;
  out << tabs << "}\n" << std::flush;
}

void CClassInstance::RecordChanges(RecordedFrame& frame) {
  CGraphicObject::RecordChanges(frame);
  memberScope_->RecordObjects(frame);
}

void CClassInstance::CollectStates(ObjectSet& visited, CStateSet& states) {
  // The caller's visited set is handed down, so the walk through the members shares its record of
  // objects already met.
  memberScope_->CollectStates(visited, states);
}

void CClassInstance::CollectBindings(CBindingList& list, CBindingScope& scope) {
  CScriptObject::CollectBindings(list, scope);
  // The members form groups of their own, evaluated in the member scope.
  ObjectSet visited;
  memberScope_->CollectBindings(visited, list, false);
}

// --- Settings passed on to the members -----------------------------------------------------------

value& CClassInstance::Broadcast(PropertySetter setter, value& result, const value& newValue, bool binding) {
  memberScope_->BroadcastPut(setter, newValue, binding);
  // Written after the broadcast, from the value given, so the answer is the same whether or not a
  // member took the setting.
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
  // Sent once the members have their new size; the other settings give no such notice.
  OnPlacementChanged();
  return result;
}

value& CClassInstance::setType(value& result, CContext* callingScope, const ValueList& args) {
  memberScope_->BroadcastCall(&CScriptObject::setType, callingScope, args);
  // The members' own answers are dropped.
  result.Reset();
  return result;
}

value& CClassInstance::useTexture(value& result, CContext* callingScope, const ValueList& args) {
  memberScope_->BroadcastCall(&CScriptObject::useTexture, callingScope, args);
  result.Reset();
  return result;
}
