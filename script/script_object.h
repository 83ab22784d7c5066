// The base of every object that a script can hold: scene objects, mechanical elements, the
// built-in objects, arrays, COM objects, instances and values of script classes.
//
// The interpreter reaches every built-in method and property through one table of virtual
// operations; a class supports a member exactly when it overrides its operation. The base answers
// an unsupported member with a CNeglectableError (E133 for methods, E134 for properties), which
// callers that probe members (factory replay, bindings, broadcasts over scopes) skip.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script/variable_tree.h"
#include "script/math3d.h"
#include "script/member_ref.h"
#include "script/script_members.h"
#include "script/state_record.h"
#include "script/value.h"

class CContext;
class CCallable;
class CGraphicObject;
class CGraph;
class CLight;
class CFEElement;
class CTexture;
class CMaterial;
class CMechanicsBody;
class CState;
class IClassInstance;
class CCanvas;
class CSphere;
class CPolySolid;
class CSimCollection;
class CStateSet;
class CBindingList;
class CBindingScope;
struct RecordedFrame;
struct Placement;

using ObjectSet = std::set<CScriptObject*>;

// A Coordinate node "CP" + id written for a coordinate interpolator to move: the number of points
// it lists and, when they are vertices of a mesh, which ones (vertex numbers in the node's order)
// of a mesh of how many. A line set's node lists its records' points as they are.
struct VrmlCoordinateNode {
  std::size_t points = 0;
  std::vector<int> meshVertices;
  std::size_t meshVertexCount = 0;
};

// What one VRML export has written: the identifiers of the objects written in a Transform ("T" +
// id, which the motion's interpolators drive), the Coordinate nodes "CP" + id, and every (object,
// owner scope) pair already offered, so an object that two variables or an array and a variable
// hold is written once. It also carries the recorded motion, which the export hands in before
// the objects write themselves: a deforming shape starts as its recording starts.
class ObjectIdSet : public std::set<std::int32_t> {
public:
  // True the first time the object is offered for that owner scope.
  bool FirstOffer(const CScriptObject* object, std::int32_t scopeId) { return offered_.insert({object, scopeId}).second; }

  // Appends a record to its object's list; the records of every object, in frame order.
  void AddRecord(const CStateRecord& record) { records_[record.objectId].push_back(&record); }
  const std::map<std::int32_t, std::vector<const CStateRecord*>>& Records() const { return records_; }
  // The records of one object (none when it has none).
  const std::vector<const CStateRecord*>& RecordsOf(std::int32_t objectId) const {
    static const std::vector<const CStateRecord*> kNone;
    const auto found = records_.find(objectId);
    return found == records_.end() ? kNone : found->second;
  }

  // Notes the node "CP" + id; the node of an id, or none when it was not written.
  void AddCoordinateNode(std::int32_t objectId, VrmlCoordinateNode node) { coordinates_[objectId] = std::move(node); }
  const VrmlCoordinateNode* FindCoordinateNode(std::int32_t objectId) const {
    const auto found = coordinates_.find(objectId);
    return found == coordinates_.end() ? nullptr : &found->second;
  }

private:
  std::set<std::pair<const CScriptObject*, std::int32_t>> offered_;
  std::map<std::int32_t, std::vector<const CStateRecord*>> records_;
  std::map<std::int32_t, VrmlCoordinateNode> coordinates_;
};

// One bound property: the setter it feeds, the source evaluated during a simulation run (naming
// its object by identifier only) and the last result.
struct CPropertyBinding {
  PropertySetter setter = nullptr;
  value result;
  CMemberRef source;
};

// The operations of the table, in table order (general operations, then the script methods and
// property pairs as the member lists give them).
enum class ScriptOp : int {
  // lifetime
  Destructor, Destroy, Reset,
  // type queries
  AsGraphicObject, AsGraph, AsLight, AsFEElement, AsTypeName, AsTexture, AsMaterial, AsMechanicsBody, AsState,
  AsCanvas,
  // placement and mechanics hooks, run-time members
  BuildFEMesh, SavePlacement, RestorePlacement, InvalidateMassProperties, OnPlacementChanged, IsPlacementChanged,
  FindMember, CallFunction, CallMember, ApplyForces, GetWorldMatrix, GetInverseWorldMatrix, GetPlacement,
  GetPositionVector, GetDirectionVector, Collide, CollideWithSphere, CollideWithPolySolid,
  CollectSimulationObjects, ComputeVolume, Translate, rotateAround, RotateAroundAxis, RotateAroundPointEuler,
  mirror, MirrorInPlane,
  // arrays, inspection, collection, recording and events
  GetArrayValues, AddInspectItems, Index, Reserved42, CollectStates, CollectBindings, EvaluateBindings,
  ApplyBindings, OnCreated, RecordChanges, ApplyRecord, WriteVrml, UpdateWorldMesh, InvalidateGeometry,
  ConnectEvent,
#define ORX_OP_METHOD(name) name,
#define ORX_OP_PROPERTY(Suffix, name) Get##Suffix, Set##Suffix,
  ORX_SCRIPT_METHODS(ORX_OP_METHOD)
  ORX_SCRIPT_PROPERTIES_1(ORX_OP_PROPERTY)
  ORX_SIMULATOR_METHODS(ORX_OP_METHOD)
  ORX_SCRIPT_PROPERTIES_2(ORX_OP_PROPERTY)
#undef ORX_OP_METHOD
#undef ORX_OP_PROPERTY
  Count
};
static_assert(static_cast<int>(ScriptOp::ConnectEvent) + 1 == 54, "54 general operations");
static_assert(static_cast<int>(ScriptOp::Count) == 201, "the operation table has 201 entries");

class CScriptObject {
public:
  // Modes of FindMember.
  enum MemberMode { kRead = 0, kAssign = 1, kCall = 2 };

  CScriptObject() = default;
  CScriptObject(const CScriptObject&) = delete;
  CScriptObject& operator=(const CScriptObject&) = delete;

  // --- Lifetime ---
  // Empties the binding map.
  virtual ~CScriptObject();
  // Deletes the object (garbage collection's last step).
  virtual void Destroy();
  // Returns the object to its state at creation for a new run; the base empties the binding map.
  virtual void Reset();

  // --- Type queries: the named part of the object, or null ---
  virtual CGraphicObject* AsGraphicObject() { return nullptr; }
  virtual CGraph* AsGraph() { return nullptr; }
  virtual CLight* AsLight() { return nullptr; }
  virtual CFEElement* AsFEElement() { return nullptr; }
  // The type text used in messages, the inspect pane and displays.
  virtual std::wstring AsTypeName() = 0;
  virtual CTexture* AsTexture() { return nullptr; }
  virtual CMaterial* AsMaterial() { return nullptr; }
  virtual CMechanicsBody* AsMechanicsBody() { return nullptr; }
  virtual CState* AsState() { return nullptr; }
  virtual CCanvas* AsCanvas() { return nullptr; }
  virtual IClassInstance* AsClassInstance() { return nullptr; }

  // --- Placement and mechanics hooks, run-time members ---
  virtual void BuildFEMesh() {}
  virtual void SavePlacement() {}
  virtual void RestorePlacement() {}
  virtual void InvalidateMassProperties(bool /*evenWithoutMechanics*/) {}
  virtual void OnPlacementChanged() {}
  virtual bool IsPlacementChanged() { return false; }
  // A member defined at run time (COM dispatch names, members of script class instances). Mode 0
  // fills out with its value, 1 with a reference to it, 2 with a callable value.
  virtual bool FindMember(const std::wstring& name, value& out, int mode, bool searchParents);
  // Calls a function value on the object; the base has no methods (E123).
  virtual value& CallFunction(value& result, CContext* callingScope, CCallable* function, const ValueList& args);
  // Calls a member by dispatch identifier; the base has no methods (E123).
  virtual value& CallMember(value& result, CContext* callingScope, std::int32_t dispId, const ValueList& args,
                            bool put);
  virtual void ApplyForces() {}
  virtual const Matrix4* GetWorldMatrix() { return nullptr; }
  virtual const Matrix4* GetInverseWorldMatrix() { return nullptr; }
  virtual Placement* GetPlacement() { return nullptr; }
  // The object's position; the base writes (0, 0, 0).
  virtual Vector3& GetPositionVector(Vector3& out);
  // The object's direction; the base writes (0, 0, 1).
  virtual Vector3& GetDirectionVector(Vector3& out);
  // Contact codes (0: none).
  virtual int Collide(CScriptObject* /*other*/) { return 0; }
  virtual int CollideWithSphere(CSphere* /*sphere*/) { return 0; }
  virtual int CollideWithPolySolid(CPolySolid* /*solid*/) { return 0; }
  virtual void CollectSimulationObjects(CSimCollection& /*collection*/) {}
  virtual double ComputeVolume() { return 0.0; }
  virtual bool Translate(const Vector3& /*displacement*/, bool /*invalidate*/) { return false; }
  virtual value& rotateAround(value& result, CContext* callingScope, const ValueList& args);
  virtual bool RotateAroundAxis(const Vector3& /*point*/, const Vector3& /*axis*/, double /*angle*/, bool /*flag*/) {
    return false;
  }
  virtual bool RotateAroundPointEuler(const Vector3& /*centre*/, const Vector3& /*angles*/, bool /*flag*/) {
    return false;
  }
  virtual value& mirror(value& result, CContext* callingScope, const ValueList& args);
  virtual bool MirrorInPlane(const Vector3& /*point*/, const Vector3& /*normal*/) { return false; }

  // --- Arrays, inspection, simulation collection, recording and events ---
  // The element list of an array; null for every other object.
  virtual ValueList* GetArrayValues() { return nullptr; }
  // Adds the object's items under parent; returns the item under which members go.
  virtual InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                      std::vector<CScriptObject*>& expanding, int category, bool display);
  // The element at index; mode 1 gives a reference to it. The base has no index operator (E131).
  virtual value& Index(value& result, const value& index, int mode);
  // Unused slot, kept so the table keeps its shape.
  virtual void Reserved42(int /*unused*/) {}
  virtual void CollectStates(ObjectSet& /*visited*/, CStateSet& /*states*/) {}
  // Adds the object to the scope's entry when it has bindings.
  virtual void CollectBindings(CBindingList& list, CBindingScope& scope);
  // Evaluates every binding source in the context, called with BindingArguments, and keeps the
  // results; an error leaves the remaining sources unevaluated.
  virtual void EvaluateBindings(CContext* context);
  // Applies every kept result through its setter with the binding flag set.
  virtual void ApplyBindings(CContext* context);
  virtual void OnCreated() {}
  virtual void RecordChanges(RecordedFrame& /*frame*/) {}
  virtual void ApplyRecord(const CStateRecord& /*record*/) {}
  // Writes the object as VRML when it belongs to the scope being written.
  virtual void WriteVrml(std::ostream& /*out*/, int /*indent*/, ObjectIdSet& /*written*/, std::int32_t /*scopeId*/) {}
  virtual void UpdateWorldMesh() {}
  virtual void InvalidateGeometry() {}
  virtual void ConnectEvent(const InterfaceId& /*eventIid*/, std::int32_t /*dispId*/, const value& /*handler*/) {}

  // --- Script methods and properties; the base asks FindMember, else reports them unsupported ---
#define ORX_DECLARE_METHOD(name)                                                      \
  virtual value& name(value& result, CContext* callingScope, const ValueList& args) { \
    return DefaultCall(L## #name, result, callingScope, args);                        \
  }
#define ORX_DECLARE_PROPERTY(Suffix, name)                                                          \
  virtual value& Get##Suffix(value& result) { return DefaultGet(L## #name, result); }               \
  virtual value& Set##Suffix(value& result, const value& newValue, bool /*binding*/) {              \
    return DefaultPut(L## #name, result, newValue);                                                 \
  }
  ORX_SCRIPT_METHODS(ORX_DECLARE_METHOD)
  ORX_SCRIPT_PROPERTIES_1(ORX_DECLARE_PROPERTY)
  ORX_SIMULATOR_METHODS(ORX_DECLARE_METHOD)
  ORX_SCRIPT_PROPERTIES_2(ORX_DECLARE_PROPERTY)
#undef ORX_DECLARE_METHOD
#undef ORX_DECLARE_PROPERTY

  // --- Counting and identity ---
  // Takes one counted hold.
  void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one hold and returns the new count; never deletes. E9004 when the count is already 0.
  std::int32_t Release();
  std::int32_t GetRefCount() const { return refCount.load(std::memory_order_relaxed); }

  // Bindable setters ask this before assigning: binds the property of the setter to a script
  // function or method or to a State's value and answers true (the setter then must not assign),
  // or removes any binding of that setter and answers false for every other value.
  bool BindProperty(const value& newValue, PropertySetter setter);

  // The arguments a binding's source is called with at each evaluation; none here. Objects that
  // hand their bodies to functions taking them override it.
  virtual ValueList BindingArguments(const CMemberRef& /*source*/) { return {}; }

  // The shared bodies of the member defaults.
  value& DefaultCall(const wchar_t* name, value& result, CContext* callingScope, const ValueList& args);
  value& DefaultGet(const wchar_t* name, value& result);
  value& DefaultPut(const wchar_t* name, value& result, const value& newValue);

  // Identifier given at registration (0 before).
  std::int32_t id = 0;
  // Holders: values and member references naming the object by pointer. Atomic because the
  // user-interface thread's garbage collection releases held objects while a script runs.
  std::atomic<std::int32_t> refCount{0};
  // Identifier of the scope that adopted the object.
  std::int32_t ownerScopeId = 0;
  // Bound properties, in the order they were bound.
  std::vector<CPropertyBinding> bindings;
  // What changed since the last recorded frame (bit 0 placement, bit 3 colours, others by class).
  std::uint8_t changeBits = 0;

  // Whether this is a CArray, which nothing derives from: the walker indexes arrays itself, and
  // reads this beside the object's other fields instead of following its type's records.
  bool IsArray() const { return isArray_; }

protected:
  // For CArray alone.
  explicit CScriptObject(bool isArray) : isArray_(isArray) {}
  // Gives an unregistered, unheld object the identity fields and bindings of a new one, so that it
  // can be made again (CArray's spares). Every field above that a new object starts with is here.
  void ClearForReuse() {
    id = 0;
    ownerScopeId = 0;
    bindings.clear();
    changeBits = 0;
  }

private:
  const bool isArray_ = false;
};
