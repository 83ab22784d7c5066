// The script object behind the name `factory`: the defaults that objects created in a scope
// receive, and the scope's angle unit.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "script/script_object.h"

// Handle of a script method operation: a pointer to the virtual operation of CScriptObject, so
// calling one through an object reaches the derived class.
using MethodHandle = value& (CScriptObject::*)(value& result, CContext* callingScope, const ValueList& args);

// One recorded default: a method call (method and its arguments) or a property assignment
// (setter and the one assigned value).
struct FactoryRecord {
  PropertySetter setter = nullptr;
  MethodHandle method = nullptr;
  ValueList arguments;
};

// The recordable methods with their keys, X(name, KeyName, key). Keys fix the replay order, so
// every recorded method is replayed before every recorded property.
#define ORX_FACTORY_METHODS(X)                                                                  \
  X(move, Move, 0) X(mirror, Mirror, 1) X(rotate, Rotate, 2) X(rotateAround, RotateAround, 3) \
  X(setType, SetType, 4) X(useTexture, UseTexture, 5)

// The recordable properties with their keys, X(OperationSuffix, key); `color` reaches Diffuse.
#define ORX_FACTORY_PROPERTIES(X)                                                                     \
  X(Size, 6) X(Attenuation, 7) X(Density, 8) X(Mass, 9) X(CalcMechanics, 10) X(Material, 11)          \
  X(Ambient, 12) X(Diffuse, 13) X(Specular, 14) X(Emissive, 15) X(Static, 16) X(DefaultLength, 17)    \
  X(Strength, 18) X(Sharpness, 19) X(SpringConstant, 20) X(DamperConstant, 21) X(Force, 22)           \
  X(DetectCollision, 23) X(Position, 24) X(Orientation, 25) X(RotMass, 26) X(Torque, 27)              \
  X(Velocity, 28) X(RotVelocity, 29) X(Shadow, 30) X(Visible, 31) X(OnCollision, 32) X(OnTouch, 33)

class CFactory : public CScriptObject {
public:
  // The record key of each recordable member.
  enum Key : std::int32_t {
#define ORX_FACTORY_METHOD_KEY(name, KeyName, key) kKey##KeyName = key,
#define ORX_FACTORY_PROPERTY_KEY(Suffix, key) kKey##Suffix = key,
    ORX_FACTORY_METHODS(ORX_FACTORY_METHOD_KEY) ORX_FACTORY_PROPERTIES(ORX_FACTORY_PROPERTY_KEY)
#undef ORX_FACTORY_METHOD_KEY
#undef ORX_FACTORY_PROPERTY_KEY
  };

  // An empty factory (the root scope's).
  CFactory() = default;
  // A child scope's factory: the parent's records (recorded objects shared and counted) and angle
  // unit; identity, count and bindings are a new object's.
  explicit CFactory(const CFactory& parent);

  std::wstring AsTypeName() override { return L"Factory"; }
  // Back to no defaults and radians. The binding map stays: the factory never binds.
  void Reset() override;
  // Replays the recorded defaults on an object that script code has just created in the scope,
  // methods first, then properties, each in key order. Members the object does not support are
  // skipped; any other error leaves the rest unplayed and propagates.
  void Apply(CContext* scope, CScriptObject* object);

  // Recordable methods: with arguments they record the call, without they drop the record; the
  // result is empty.
#define ORX_FACTORY_DECLARE_METHOD(name, KeyName, key) \
  value& name(value& result, CContext* callingScope, const ValueList& args) override;
  ORX_FACTORY_METHODS(ORX_FACTORY_DECLARE_METHOD)
#undef ORX_FACTORY_DECLARE_METHOD

  // Recordable properties: the getter gives the recorded value (integer 0 when none), the setter
  // records the value unconverted and gives a copy of it.
#define ORX_FACTORY_DECLARE_PROPERTY(Suffix, key)                                  \
  value& Get##Suffix(value& result) override;                                      \
  value& Set##Suffix(value& result, const value& newValue, bool binding) override;
  ORX_FACTORY_PROPERTIES(ORX_FACTORY_DECLARE_PROPERTY)
#undef ORX_FACTORY_DECLARE_PROPERTY

  // Integer 1 when angles are degrees, else 0.
  value& GetUseDegrees(value& result) override;
  // Sets the angle unit from the truth of the value, for this factory and the running code.
  value& SetUseDegrees(value& result, const value& newValue, bool binding) override;

  // Recorded defaults by key, replayed in ascending key order.
  std::map<std::int32_t, FactoryRecord> records;
  // Angles in scripts are degrees.
  bool useDegrees = false;

private:
  // Lets the walker make real the deferred scopes whose factory would have copied this one.
  void BeforeChange() const;
  // Records or, without arguments, forgets a method call.
  value& RecordCall(std::int32_t key, MethodHandle method, value& result, const ValueList& args);
  // Records a property assignment.
  value& RecordPut(std::int32_t key, PropertySetter setter, value& result, const value& newValue);
  // The recorded value of a property, integer 0 when there is none.
  value& ReadRecord(std::int32_t key, value& result) const;
};
