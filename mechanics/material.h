// A material: the mechanical constants that bodies made of it share (density, contact spring and
// damper, friction against other materials) and the finite-element settings of its bodies.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "script/script_object.h"

class CPolyMesh;

// Static coefficient, dynamic coefficient and the sliding speed at which the first gives way to
// the second.
struct FrictionTriple {
  double staticCoefficient = 0.0;
  double dynamicCoefficient = 0.0;
  double transitionVelocity = 0.01;  // m/s
};

class CMaterial : public virtual CScriptObject {
public:
  CMaterial() = default;

  std::wstring AsTypeName() override { return L"Material"; }
  CMaterial* AsMaterial() override { return this; }

  // The construction arguments: density, springConstant, damperConstant, static, dynamic
  // coefficient, transition velocity; all optional. E116 for a negative one. Call after the
  // material has its identifier: its own friction goes into its table under it.
  void SetArguments(const ValueList& args);

  // The pair's triple, else this material's own, else (0, 0, 0.01). Null asks for the own one.
  FrictionTriple GetFriction(const CMaterial* other) const;

  double GetDensity() const { return density_; }
  double GetSpringConstant() const { return springConstant_; }
  double GetDamperConstant() const { return damperConstant_; }
  int GetType() const { return type_; }
  // Bodies of a finite-element material are split into nodes.
  bool IsFiniteElement() const { return type_ != 0; }
  double GetFeSpringConstant() const { return feSpringConstant_; }
  double GetFeDamperConstant() const { return feDamperConstant_; }

  // Fills a box's surface model with the nodes and springs of the material's type: 1 a
  // tetrahedral mesh of the surface, 2 the element lattice repeated through the body; any other
  // type leaves the model as it is.
  void BuildFEMesh(CPolyMesh& model);
  using CScriptObject::BuildFEMesh;  // a body's own meshing stays reachable beside the material's

  value& setFriction(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetDensity(value& result) override;
  value& SetDensity(value& result, const value& newValue, bool binding) override;
  value& GetSpringConstant(value& result) override;
  value& SetSpringConstant(value& result, const value& newValue, bool binding) override;
  value& GetDamperConstant(value& result) override;
  value& SetDamperConstant(value& result, const value& newValue, bool binding) override;
  value& GetFeSpringConstant(value& result) override;
  value& SetFeSpringConstant(value& result, const value& newValue, bool binding) override;
  value& GetFeDamperConstant(value& result) override;
  value& SetFeDamperConstant(value& result, const value& newValue, bool binding) override;
  value& GetMaxTetrahedronVol(value& result) override;
  value& SetMaxTetrahedronVol(value& result, const value& newValue, bool binding) override;
  value& GetMaxSteiner(value& result) override;
  value& SetMaxSteiner(value& result, const value& newValue, bool binding) override;
  value& GetType(value& result) override;
  value& SetType(value& result, const value& newValue, bool binding) override;
  value& GetElements(value& result) override;
  value& SetElements(value& result, const value& newValue, bool binding) override;

private:
  // The shared body of the non-negative number setters; name is the one the error shows.
  value& SetNonNegative(double& field, const wchar_t* name, PropertySetter setter, value& result,
                        const value& newValue, bool binding);
  void SetPairFriction(CMaterial& other, const FrictionTriple& triple);

  double density_ = 0.0;           // kg/m^3
  double feSpringConstant_ = 1.0;  // N/m, stiffness of each finite-element spring
  double feDamperConstant_ = 1.0;  // damping ratio of each finite-element spring
  double springConstant_ = 1.0;    // contact stiffness
  double damperConstant_ = 1.0;    // contact damping
  std::map<std::int32_t, FrictionTriple> friction_;  // by the other material's identifier
  int type_ = 0;
  value elements_;
  double maxTetrahedronVol_ = 0.0;  // m^3; 0 or less: no limit
  std::int32_t maxSteiner_ = -1;    // -1: no limit
};
