/*
 * Keeps a material's constants, its friction table and its finite-element settings, and checks
 * what scripts assign to them. Friction is stored per pair under the other material's identifier,
 * with the material's own triple under its own identifier as the fallback for unknown partners.
 * Most number setters share one routine that either binds the property or stores a non-negative
 * number. The type decides which mesh builder runs and whether the elements can be reached.
 */
#include "mechanics/material.h"

#include "mechanics/fe_lattice_builder.h"
#include "mechanics/fe_mesh_builder.h"
#include "script/error.h"

namespace {

// A speed below the geometric tolerance means no transition range at all.
double TransitionVelocity(double v) { return v < 1e-32 ? 0.0 : v; }

// What the construction's arguments stand for, in order; setFriction's are the last three.
const wchar_t* const kArgumentNames[6] = {L"density",         L"springConstant",   L"damperConstant",
                                          L"static friction", L"dynamic friction", L"transition velocity"};

// The error shows the argument's position counted from 1, while the name comes from a separate
// index, because setFriction's argument 1 is entry 3 of the name table.
double NonNegativeArgument(const ValueList& args, std::size_t index, const wchar_t* owner, std::size_t nameIndex) {
  const double x = args[index].ToDouble();
  if (x < 0) throw CError(3031, owner, static_cast<int>(index + 1), kArgumentNames[nameIndex]);
  return x;
}

}  // namespace

void CMaterial::SetArguments(const ValueList& args) {
  double* const fields[3] = {&density_, &springConstant_, &damperConstant_};
  double given[6] = {};
  // Checked all first: a failed construction makes no material.
  for (std::size_t i = 0; i < args.size() && i < 6; ++i) given[i] = NonNegativeArgument(args, i, L"Material", i);
  // Fields without an argument keep their defaults; the zeros in given never reach them.
  for (std::size_t i = 0; i < args.size() && i < 3; ++i) *fields[i] = given[i];
  FrictionTriple own;
  // A lone coefficient serves as both: a fourth argument of 0.4 and no more gives (0.4, 0.4,
  // 0.01).
  if (args.size() > 3) own.staticCoefficient = own.dynamicCoefficient = given[3];
  if (args.size() > 4) own.dynamicCoefficient = given[4];
  if (args.size() > 5) own.transitionVelocity = TransitionVelocity(given[5]);
  // The entry is made even without friction arguments, then holding (0, 0, 0.01).
  friction_[id] = own;
}

// Without a pair entry the answer is this material's own triple, not a blend with the other's, so
// the result can depend on which of the two is asked.
FrictionTriple CMaterial::GetFriction(const CMaterial* other) const {
  auto found = friction_.find(other ? other->id : id);
  if (found != friction_.end()) return found->second;
  found = friction_.find(id);
  return found != friction_.end() ? found->second : FrictionTriple{};
}

void CMaterial::BuildFEMesh(CPolyMesh& model) {
  if (type_ == 1) {
    CFEMeshBuilder(maxTetrahedronVol_, maxSteiner_).Build(model);
  } else if (type_ == 2) {
    CFELatticeBuilder(model).Build(elements_);
  }
}

// Both tables get the triple, so a contact finds the same friction whichever body comes first.
// Called with the material itself, it replaces the material's own triple.
void CMaterial::SetPairFriction(CMaterial& other, const FrictionTriple& triple) {
  friction_[other.id] = triple;
  other.friction_[id] = triple;
}

value& CMaterial::setFriction(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.size() < 2 || args.size() > 4) throw CError(3025, L"SetFriction", 2, 4);
  CScriptObject* object = args[0].ToObject();
  CMaterial* other = object ? object->AsMaterial() : nullptr;
  if (!other) throw CError(3081, L"SetFriction", 1);
  FrictionTriple triple;
  triple.staticCoefficient = NonNegativeArgument(args, 1, L"SetFriction", 3);
  // An omitted dynamic coefficient equals the static one, so friction does not drop once sliding
  // starts.
  triple.dynamicCoefficient = args.size() > 2 ? NonNegativeArgument(args, 2, L"SetFriction", 4) : triple.staticCoefficient;
  // A transition velocity of 0 makes ContactForce use the dynamic coefficient at every sliding
  // speed, since no speed is below 0.
  if (args.size() > 3) triple.transitionVelocity = TransitionVelocity(NonNegativeArgument(args, 3, L"SetFriction", 5));
  // Reached after every argument has passed its check, so a refused call leaves both tables as
  // they were.
  SetPairFriction(*other, triple);
  result.Reset();
  return result;
}

value& CMaterial::SetNonNegative(double& field, const wchar_t* name, PropertySetter setter, value& result,
                                 const value& newValue, bool binding) {
  // A call with binding set skips the attempt to bind and goes straight to the number. When a
  // binding is made, the field is zeroed and the assigned value itself is returned.
  if (!binding && BindProperty(newValue, setter)) {
    field = 0.0;
    return result = newValue.Deref();
  }
  const double x = newValue.ToDouble();
  // The check comes before the store, so a refused negative number leaves the old value in place.
  if (x < 0) throw CError(3032, name);
  field = x;
  return result = value(x);
}

value& CMaterial::GetDensity(value& result) { return result = value(density_); }
// Bodies are not told of a new density: each compares it with the one it last used when its mass
// properties are next requested.
value& CMaterial::SetDensity(value& result, const value& newValue, bool binding) {
  return SetNonNegative(density_, L"density", &CScriptObject::SetDensity, result, newValue, binding);
}
value& CMaterial::GetSpringConstant(value& result) { return result = value(springConstant_); }
value& CMaterial::SetSpringConstant(value& result, const value& newValue, bool binding) {
  return SetNonNegative(springConstant_, L"springConstant", &CScriptObject::SetSpringConstant, result, newValue,
                        binding);
}
value& CMaterial::GetDamperConstant(value& result) { return result = value(damperConstant_); }
value& CMaterial::SetDamperConstant(value& result, const value& newValue, bool binding) {
  return SetNonNegative(damperConstant_, L"damperConstant", &CScriptObject::SetDamperConstant, result, newValue,
                        binding);
}
value& CMaterial::GetFeSpringConstant(value& result) { return result = value(feSpringConstant_); }
value& CMaterial::SetFeSpringConstant(value& result, const value& newValue, bool binding) {
  return SetNonNegative(feSpringConstant_, L"FEspringConstant", &CScriptObject::SetFeSpringConstant, result,
                        newValue, binding);
}
value& CMaterial::GetFeDamperConstant(value& result) { return result = value(feDamperConstant_); }
value& CMaterial::SetFeDamperConstant(value& result, const value& newValue, bool binding) {
  return SetNonNegative(feDamperConstant_, L"FEdamperConstant", &CScriptObject::SetFeDamperConstant, result,
                        newValue, binding);
}
value& CMaterial::GetMaxTetrahedronVol(value& result) { return result = value(maxTetrahedronVol_); }
value& CMaterial::SetMaxTetrahedronVol(value& result, const value& newValue, bool binding) {
  return SetNonNegative(maxTetrahedronVol_, L"maxTetrahedronVol", &CScriptObject::SetMaxTetrahedronVol, result,
                        newValue, binding);
}

value& CMaterial::GetMaxSteiner(value& result) { return result = value(maxSteiner_); }
// This does not go through SetNonNegative because negative numbers are valid here: -1 means no
// limit, and it is also the value left when a binding is made.
value& CMaterial::SetMaxSteiner(value& result, const value& newValue, bool binding) {
  if (!binding && BindProperty(newValue, &CScriptObject::SetMaxSteiner)) {
    maxSteiner_ = -1;
    return result = newValue.Deref();
  }
  maxSteiner_ = newValue.ToInt();
  return result = value(maxSteiner_);
}

value& CMaterial::GetType(value& result) { return result = value(static_cast<std::int32_t>(type_)); }
// Any integer is accepted. Stored elements survive a change of type, but scripts can reach them
// only while the type is 2.
value& CMaterial::SetType(value& result, const value& newValue, bool /*binding*/) {
  type_ = newValue.ToInt();
  return result = value(static_cast<std::int32_t>(type_));
}

value& CMaterial::GetElements(value& result) {
  if (type_ != 2) throw CNeglectableError(3068, L"Material", L"elements");
  return result = elements_.Deref();
}
value& CMaterial::SetElements(value& result, const value& newValue, bool /*binding*/) {
  // A script must therefore set the type to 2 before it assigns the elements.
  if (type_ != 2) throw CNeglectableError(3068, L"Material", L"elements");
  elements_.Reset();
  newValue.CopyTo(elements_);
  return result = newValue.Deref();
}
