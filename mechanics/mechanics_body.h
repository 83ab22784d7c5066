// The rigid-body part of every body: mass properties from geometry and material, velocities,
// force and torque sums, the Runge-Kutta stage data with which the run loop integrates it, the
// contact force between two bodies and the mechanical script properties. The placed-object part
// of the same object (a shared virtual CScriptObject base) supplies the placement.
//
// Bodies form compound bodies: a member has a parent body; only the top of the chain, the root,
// is integrated, forces on a member act on the root, and the root's mass includes its members.
//
// A body with a mesh model whose material has a finite-element type owns a finite-element state:
// its mesh vertices are then nodes that carry the linear motion and the deformation, while the
// body's frame keeps the turning and follows the nodes' mean motion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mechanics/mass_properties.h"
#include "script/script_object.h"
#include "script/vector3_ops.h"

class CMaterial;
class CContext;
class CFEBodyState;
class CPolyMesh;
struct ContactPointSet;
struct ContactRegion;
struct ContactSpread;
struct RungeKuttaMethod;

// A linear part followed by an angular part.
struct SpatialVector {
  Vector3 linear{0, 0, 0};
  Vector3 angular{0, 0, 0};
};

class CMechanicsBody : public virtual CScriptObject {
public:
  static constexpr std::int32_t kDetectAll = 0xffff;

  CMechanicsBody();
  ~CMechanicsBody() override;

  // --- The mechanics table ---
  // Shapes whose mass is volume x density and whose inertia has a closed formula.
  virtual bool IsSimpleShape() = 0;
  // A member tells its parent that it leaves.
  virtual void DetachMember(CMechanicsBody* /*member*/) {}
  // Moves or turns the body without touching its mass properties. The rotation vector (rad,
  // world axes) stands for one turn by its length about its direction; zero turns nothing (the
  // run skips the call for it, so an override must do nothing then either).
  virtual void TranslateBody(const Vector3& displacement);
  virtual void RotateBodyAroundPoint(const Vector3& point, const Vector3& rotation);
  // With notify, the old parent hears that this body leaves.
  virtual void SetParentBody(CMechanicsBody* parent, bool notify);
  virtual void UpdateMassProperties();
  virtual void AddGravity(const Vector3& g);
  // The root's record (compound bodies move as one).
  virtual const CMassProperties& GetMassProperties();
  // The polyhedral model whose vertices become finite-element nodes; none for bodies without one.
  virtual CPolyMesh* GetMeshModel() { return nullptr; }
  // The body's box in its own coordinates.
  virtual BoundingBox GetLocalBounds() = 0;
  // Adds the mass to massSum and mass x world centre of mass to vectorSum.
  virtual void ComputeMassAndCentre(Vector3& vectorSum, double& massSum) = 0;
  // With target the body's own record: fills its inertia about its centre of mass in body axes.
  // Else adds the inertia turned into the reference axes and moved to the reference point.
  virtual void ComputeInertia(CMassProperties& target, const Vector3& referencePoint,
                              const Quaternion& referenceOrientation) = 0;

  // --- Script-object operations ---
  CMechanicsBody* AsMechanicsBody() override { return this; }
  // Leaves the parent, drops the handler.
  void Reset() override;
  void InvalidateMassProperties(bool evenWithoutMechanics) override;
  void CollectSimulationObjects(CSimCollection& collection) override;
  // The material's bindings are re-evaluated with the body's.
  void CollectBindings(CBindingList& list, CBindingScope& scope) override;

  // --- Used by the run loop, contacts and force elements ---
  CMechanicsBody* GetParentBody() const { return parent_; }
  CMechanicsBody* GetRootBody();
  CMaterial* GetMaterialObject() const { return material_; }
  bool IsStatic() const { return static_; }
  bool CalcMechanics() const { return calcMechanics_; }
  std::int32_t GetDetectMask() const { return detectMask_; }
  const SpatialVector& GetVelocity() const { return velocity_; }
  void SetVelocity(const SpatialVector& v) { velocity_ = v; }
  Vector3 GetWorldCenterOfMass();
  // The local box carried into world axes by the current placement (kept until either changes).
  BoundingBox GetWorldBounds();
  // F at the world point on the root body; the torque about its centre of mass follows. A contact
  // passes its point set (sign: +1 when this body filed the positive faces): a finite-element
  // root then shares the force out over its touching nodes instead.
  void ApplyForceAtPoint(const Vector3& force, const Vector3& point, const ContactPointSet* contacts = nullptr);
  void AddTorque(const Vector3& torque);
  // The velocity of the body's point (root's velocity plus its turn); with a contact's point set
  // the nodes of a finite-element body give the linear part.
  Vector3 GetPointVelocity(const Vector3& point, const ContactPointSet* contacts = nullptr);
  const Vector3& GetForceSum() const { return force_; }
  // The finite-element state, or null while the body is rigid.
  CFEBodyState* GetFEState() const { return feState_.get(); }
  // The springs of the finite-element state, once per force evaluation.
  void EvaluateFEForces();

  // --- How stiffly the body is coupled, for the run loop's choice of step ---
  // The inverse mass (1/kg) that a force along the unit direction at the world point meets: the
  // root's translation and, bounded from above, its turn about the centre of mass (a zero
  // direction takes the worst turn); a finite-element root's nodes. 0 for a body that forces do
  // not move.
  double InverseMassAt(const Vector3& point, const Vector3& direction);
  // An element of stiffness k (N/m) and damping c (N s/m) between a point of each body, acting
  // along the unit direction (zero: any direction), as both roots feel it.
  static void AddCoupling(CMechanicsBody& a, const Vector3& pointA, CMechanicsBody& b, const Vector3& pointB,
                          const Vector3& direction, double k, double c, bool contact = false);
  // A torsional element of stiffness k (N m/rad) and damping c (N m s/rad) between two bodies.
  static void AddAngularCoupling(CMechanicsBody& a, CMechanicsBody& b, double k, double c);
  // What the couplings recorded since the forces were last cleared add up to on this root: a
  // bound on the squared angular frequency (1/s^2) and on the damping rate (1/s) of its fastest
  // motion.
  double CouplingFrequencySquared() const { return couplingFrequencySquared_; }
  double CouplingDampingRate() const { return couplingDampingRate_; }
  // The same for its contacts alone.
  double ContactFrequencySquared() const { return contactFrequencySquared_; }
  double ContactDampingRate() const { return contactDampingRate_; }
  // The part of the contacts' damping rate (1/s) that is held to what one step may stop (friction
  // limited by LimitFriction): at a step longer by a factor, that part is smaller by it.
  double StepLimitedDampingRate() const { return stepLimitedDampingRate_; }
  // The contacts' rates bounded motion by motion. Summed into one number, the dampers that push a
  // body resting in a stack up and down add to those that rock it and those that hold it from
  // sliding, although no one motion meets them all. Each contact also adds to a sum per motion of
  // the root (translations along the world axes, then turns about them): the row sums of the
  // coupled matrix in motions weighted by the roots' masses and their inertias bounded from below,
  // whose largest bounds every eigenvalue (Gershgorin) and is often far below the single sum. The
  // largest row of the squared frequency (1/s^2), of the damping rate (1/s), and of the damping
  // rate less stepLimitedShare of each row's step-limited part.
  struct RowBounds {
    double frequencySquared = 0.0;
    double dampingRate = 0.0;
    double longerDampingRate = 0.0;
  };
  RowBounds ContactRowBounds(double stepLimitedShare) const;
  // While one exists, contacts keep those sums; a run whose judge does not ask for them does not
  // pay for them. The run loop holds one for a run's length; they do not nest across threads.
  class MotionRowsKept {
  public:
    MotionRowsKept();
    ~MotionRowsKept();
    MotionRowsKept(const MotionRowsKept&) = delete;
    MotionRowsKept& operator=(const MotionRowsKept&) = delete;

  private:
    bool outer_;
  };
  // Called on every root before a force evaluation: the friction of the evaluation before
  // becomes the measure this one's friction is limited by.
  void StartForceEvaluation();
  // While one exists on the thread, contacts push nothing: each only records its couplings, so
  // that the run loop can judge a state it does not want to act on.
  class ContactProbe {
  public:
    ContactProbe();
    ~ContactProbe();
    ContactProbe(const ContactProbe&) = delete;
    ContactProbe& operator=(const ContactProbe&) = delete;
  };

  // Whether a contact probe is active on this thread.
  static bool Probing();

  // A term that a contact adds to a root's sums (force and torque, couplings, friction), set
  // aside so that the applies of many pairs may run on several threads and the terms be added
  // afterwards, each root's in the pairs' order: every sum then adds the same terms in the same
  // order as when the applies ran one after the other, and has the same bits.
  struct SumTerm {
    enum class Kind : std::uint8_t { kForce, kTorque, kCoupling, kContactCoupling, kFriction };
    CMechanicsBody* root = nullptr;
    Kind kind = Kind::kForce;
    // kForce: the force (N) and its torque about the root's centre of mass (N m); kTorque: the
    // torque in first; the couplings: the squared frequency (1/s^2), the damping rate (1/s) and
    // the part of that rate the step's length limits (1/s) in first.x, first.y and first.z, and
    // for a contact its shares of the root's motions in second and third (MotionShares);
    // kFriction: the friction rate (1/s) in first.x, and first.y 1 for a spin.
    Vector3 first{0, 0, 0};
    Vector3 second{0, 0, 0};
    Vector3 third{0, 0, 0};
  };
  // While one exists on the thread, the terms contacts add to the roots' sums go to the list, in
  // the order they come, instead of to the roots.
  class DeferredSums {
  public:
    explicit DeferredSums(std::vector<SumTerm>& terms);
    ~DeferredSums();
    DeferredSums(const DeferredSums&) = delete;
    DeferredSums& operator=(const DeferredSums&) = delete;

  private:
    std::vector<SumTerm>* outer_;
  };
  // Adds a term set aside to its root's sums, as the contact would have added it.
  static void AddSumTerm(const SumTerm& term);

  // What of the body is not finite after a step was finished (before it is committed):
  // L"position", L"velocity" or L"force", or null when all is finite.
  const wchar_t* NonFiniteQuantity();

  // One step of the run loop on a root body; h = g_simStep.
  void BeginStep();
  void EvaluateStage(const RungeKuttaMethod& method, int stageRow);
  void FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel);
  void CommitStep(bool rejected);

  // The force on a (first body) from the region; false without one. The stiffness factor is the
  // growth of the region's volume term with the depth of the overlap, in units of its area
  // (d volume / d depth = factor x area): it tells the run loop how stiff the contact is.
  static constexpr double kMeshContactStiffness = 4.0;
  // The dampers (N s/m) with which the force pulls on the relative velocity: along the normal and
  // across it (friction, as limited).
  struct ContactDampers {
    double normal = 0.0;
    double friction = 0.0;
  };
  static bool ContactForce(const ContactRegion& region, Vector3& force, CMechanicsBody& a, CMechanicsBody& b,
                           double stiffnessFactor = kMeshContactStiffness, ContactDampers* dampers = nullptr);
  // The couple (N m, on a) with which the region's spring, normal damper and friction, spread
  // evenly over its points, resist the two rigid bodies rocking on the region and spinning about
  // its normal, which move its point neither along the normal nor across it; the spring rights
  // faces that lie out of true against each other (FaceTilt). The force stays as ContactForce
  // gives it. The couplings (the contact's spring and damper spread alike, the
  // spin's friction) are recorded as a contact's. False without a couple: no contact force, or
  // a finite-element body, whose contacts already push its touching nodes apart.
  static bool ContactCouple(const ContactRegion& region, const ContactSpread& spread, Vector3& couple,
                            CMechanicsBody& a, CMechanicsBody& b, double stiffnessFactor = kMeshContactStiffness);
  // The body's onCollision handler with the body and the other as arguments; the result is dropped.
  void FireOnCollision(CContext* context, CMechanicsBody& other);
  // The inspect pane's "mechanics" node under the object's line: volume, mass, inertia, world
  // centre of mass, velocities and the flags.
  void AddMechanicsItems(IInspectTree& tree, InspectItem parent);

  // --- Script properties ---
  value& GetVelocity(value& result) override;
  value& SetVelocity(value& result, const value& newValue, bool binding) override;
  value& GetRotVelocity(value& result) override;
  value& SetRotVelocity(value& result, const value& newValue, bool binding) override;
  value& GetMass(value& result) override;
  value& SetMass(value& result, const value& newValue, bool binding) override;
  value& GetRotMass(value& result) override;
  value& SetRotMass(value& result, const value& newValue, bool binding) override;
  value& GetCenterOfMass(value& result) override;
  value& SetCenterOfMass(value& result, const value& newValue, bool binding) override;
  value& GetVolume(value& result) override;
  value& GetMaterial(value& result) override;
  value& SetMaterial(value& result, const value& newValue, bool binding) override;
  value& GetCalcMechanics(value& result) override;
  value& SetCalcMechanics(value& result, const value& newValue, bool binding) override;
  value& GetDetectCollision(value& result) override;
  value& SetDetectCollision(value& result, const value& newValue, bool binding) override;
  value& GetStatic(value& result) override;
  value& SetStatic(value& result, const value& newValue, bool binding) override;
  value& GetOnCollision(value& result) override;
  value& SetOnCollision(value& result, const value& newValue, bool binding) override;

protected:
  // For the destructors of body classes: releases the material, the handler and the
  // finite-element state.
  void ReleaseResources();
  // For ComputeMassAndCentre of bodies with a record of their own: adds the own mass and the
  // mass x world centre of mass; nothing when calcMechanics is off.
  void AddOwnMassAndCentre(Vector3& vectorSum, double& massSum);
  // For ComputeInertia when the target is another body's record: the own tensor turned from the
  // body's axes into the reference axes and moved from its centre to the reference point.
  void AddOwnInertia(CMassProperties& target, const Vector3& referencePoint, const Quaternion& referenceOrientation);
  bool IsOwnRecord(const CMassProperties& record) const { return &record == &massProperties_; }
  // A member joined or left, or the body's own mass changed: this record and the parent's are
  // recomputed when next asked for.
  void MarkMassDirty();
  void SetCalcMechanicsFlag(bool on) { calcMechanics_ = on; }
  bool MassGivenByScript() const { return massGivenByScript_; }
  // Euler's equations: I^-1 (T - w x I w) in body axes, turned back into world axes (rad/s^2).
  Vector3 AngularAcceleration();
  // The axis and angle (rad) of the turn a rotation vector stands for; false for the zero vector.
  static bool TurnOfRotationVector(const Vector3& rotation, Vector3& axis, double& angle);
  CMassProperties& OwnMassProperties() { return massProperties_; }
  Vector3 localCenterOfMass_{0, 0, 0};  // body axes, relative to the position

private:
  static constexpr int kRows = 5;
  // A contact's constants as the region and the two materials give them.
  struct ContactConstants {
    double k = 0.0;          // N/m^3 of the volume term
    double stiffness = 0.0;  // N/m, d(force)/d(depth)
    double damping = 0.0;    // N s/m
  };
  // False when the region or a missing material gives no force.
  static bool FindContactConstants(const ContactRegion& region, CMechanicsBody& a, CMechanicsBody& b,
                                   double stiffnessFactor, ContactConstants& constants);
  // The inverse inertia (1/(kg m^2)) a torque on the body's root meets at the most; 0 for a root
  // that forces do not turn.
  static double AngularInverseMass(CMechanicsBody& body);
  void ClearForces();
  // The force (N) at a point and its torque about the centre of mass (N m), added to the sums.
  void AddForceAndTorque(const Vector3& force, const Vector3& torque);
  void DropRoundOffForces();
  // A contact's shares of a root's six motions (translations along the world axes, then turns
  // about them): what it adds to each motion's row sum per unit of what it adds to the root's
  // single sums.
  using MotionShares = std::array<double, 6>;
  // The shares of each root, where both were worked out.
  struct PairShares {
    MotionShares a{}, b{};
  };
  // The friction constant (N s/m) a contact between a and b at the point may pull with: no more
  // than stops the sliding within one step, nor more than each body's share of that. It pulls
  // across the contact's unit normal n.
  static double LimitFriction(const Vector3& point, const Vector3& n, CMechanicsBody& a, CMechanicsBody& b,
                              double friction);
  // The same for a friction constant (N s/m, or N m s for a spin) that meets this inverse mass
  // (1/kg, or 1/(kg m^2)), with its shares of the roots' motions where known. A spin's friction
  // turns the roots about the contact's normal, which its sliding friction does not: while the
  // contacts are judged motion by motion (MotionRowsKept), the two are held to what one step may
  // stop apart.
  static double LimitFriction(double inverseMass, CMechanicsBody& a, CMechanicsBody& b, double friction,
                              const PairShares* shares = nullptr, bool spin = false);
  // The shares of a contact that moves the roots along the weighted motions ua and ub (rank one;
  // a contact of higher rank adds one such term per direction), for rates made with this inverse
  // mass.
  static void AddShares(const MotionShares& ua, const MotionShares& ub, PairShares& shares);
  static void ScaleShares(double inverseMass, PairShares& shares);
  // How a root weighs its motions: the roots of its inverse mass and of its inverse inertia's
  // bound, about its centre of mass; a body that forces do not move has none (moves false).
  struct MotionWeights {
    bool moves = false;
    double move = 0.0;  // 1/sqrt(kg)
    double turn = 0.0;  // 1/(sqrt(kg) m)
    Vector3 centre{0, 0, 0};
  };
  // False for a finite-element root, whose contacts push single nodes.
  bool GetMotionWeights(MotionWeights& weights);
  // The weighted motion of a root under a unit push along the direction at the point: the
  // translation d times move and the turn (a x d) times turn.
  static MotionShares WeightedMotion(const MotionWeights& weights, const Vector3& point, const Vector3& direction);
  // The shares of a couple on the turns alone whose matrix has these row sums of magnitudes (the
  // rocking's, m^2, or a spin's), for rates made with this factor (the rocking's lever times the
  // pair's inverse inertia, a spin's inverse inertia).
  static bool TurnShares(CMechanicsBody& a, CMechanicsBody& b, const Vector3& rowSums, double rateFactor,
                         PairShares& shares);
  // A coupling of stiffness k and damping c on both roots, which meet it with the inverse mass
  // (1/kg, or 1/(kg m^2) for a torsional one) the two give it together.
  // A contact's shares, where known, weigh it motion by motion.
  static void AddPairCoupling(CMechanicsBody& a, CMechanicsBody& b, double inverseMass, double k, double c,
                              bool contact, bool stepLimited = false, const PairShares* shares = nullptr);
  // The two rates of a coupling on this root (as the roots' own inverse masses weigh it); a
  // step-limited one is a contact damper held to what one step may stop. A contact without
  // shares adds its rates to every motion.
  void AddCouplingRates(double frequencySquared, double dampingRate, bool contact, bool stepLimited = false,
                        const MotionShares* shares = nullptr);
  // The largest eigenvalue of the inverse inertia tensor, bounded from above (1/(kg m^2)).
  double InverseInertiaBound() const;
  // The part of the inverse mass at a point that comes from turning (1/kg): for a unit force
  // along the direction at the arm from the centre of mass, or bounded over all directions.
  double TurnInverseMass(const Vector3& arm, const Vector3& direction);
  // The springs of the finite-element state as their fastest node feels them.
  void AddFECouplings();
  // The new material's finite-element state, for a body with a mesh model; the body leaves its
  // compound, since the nodes, not the compound, carry its linear motion.
  void MakeFEState();
  void StoreStage(int row);
  // Restores the saved placement and moves the body by the displacement d.
  void MoveBy(const SpatialVector& d);
  // The mass record was given by the script, so the inverse follows at once.
  void RebuildInverse();
  bool Integrates();
  // Forces move it: it takes part in the mechanics and is not static.
  bool MovesUnderForces() const { return calcMechanics_ && !static_; }

  // The world box and what it was made from: the local box and the placement's version.
  struct WorldBoundsCache {
    BoundingBox local;
    BoundingBox world;
    std::uint64_t placementVersion = 0;
    bool valid = false;
  };

  std::unique_ptr<CFEBodyState> feState_;
  WorldBoundsCache worldBounds_;
  CMechanicsBody* parent_ = nullptr;
  SpatialVector velocity_;
  Vector3 forceMagnitude_{0, 0, 0}, torqueMagnitude_{0, 0, 0};
  Vector3 force_{0, 0, 0}, torque_{0, 0, 0};
  double couplingFrequencySquared_ = 0.0;  // 1/s^2
  double couplingDampingRate_ = 0.0;       // 1/s
  double contactFrequencySquared_ = 0.0;   // 1/s^2, contacts alone
  double contactDampingRate_ = 0.0;        // 1/s, contacts alone
  double stepLimitedDampingRate_ = 0.0;    // 1/s, of it what one step's length limits
  // The contacts' rates per motion: squared frequency, damping rate and its step-limited part.
  std::array<MotionShares, 3> contactRows_{};
  // 1/s: this evaluation's friction, unlimited, and the evaluation before's; sliding, then spins
  double frictionRate_[2] = {0.0, 0.0};
  double lastFrictionRate_[2] = {0.0, 0.0};
  SpatialVector savedVelocity_;
  SpatialVector accelerationRows_[kRows];
  // Per stage the linear velocity (m/s) and the rate of the rotation vector (rad/s): the angular
  // velocity carried through dexp^-1 of the stage's turn, so the stage turns compose to the
  // method's order although the angular velocities do not commute.
  SpatialVector velocityRows_[kRows];
  Vector3 stageTurn_{0, 0, 0};  // rad, world axes: rotation vector from the step's start to the stage
  bool massDirty_ = true;
  double densityUsed_ = 0.0;
  value onCollision_;
  CMassProperties massProperties_;
  CMassProperties inverseMassProperties_;
  CMaterial* material_ = nullptr;  // counted
  std::int32_t detectMask_ = kDetectAll;
  bool calcMechanics_ = true;
  bool static_ = false;
  bool massGivenByScript_ = false;
  int savedStages_ = 0;  // stage count of the step being finished
};
