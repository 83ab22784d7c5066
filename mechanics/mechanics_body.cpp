#include "mechanics/mechanics_body.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "mechanics/contact_couple.h"
#include "mechanics/fe_body_state.h"
#include "mechanics/material.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/sim_collection.h"
#include "scene/contact_region.h"
#include "scene/graphic_object.h"
#include "scene/mesh_vb.h"
#include "scene/placement.h"
#include "scene/state_records.h"
#include "script/callable.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/simulation_time.h"
#include "script/vector_builtins.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

// Whether a contact probe is active on this thread.
thread_local bool t_probing = false;
// Set before a run hands work to the pool and read by its threads: the pool's hand-offs order it.
std::atomic<bool> g_motionRows{false};
// Whether contacts keep their rates motion by motion (CMechanicsBody::MotionRowsKept).
bool KeepsMotionRows() { return g_motionRows.load(std::memory_order_relaxed); }
// Where the thread's contacts set their sums' terms aside, or null: they add them at once.
thread_local std::vector<CMechanicsBody::SumTerm>* t_terms = nullptr;

void Scale(SpatialVector& v, double s) {
  v.linear = v.linear * s;
  v.angular = v.angular * s;
}

void AddScaled(SpatialVector& sum, const SpatialVector& v, double s) {
  sum.linear += v.linear * s;
  sum.angular += v.angular * s;
}

// h x the weighted sum of the first count rows.
SpatialVector Weighted(const SpatialVector* rows, const double* weights, int count, double h) {
  SpatialVector sum;
  for (int j = 0; j < count; ++j)
    if (weights[j] != 0.0) AddScaled(sum, rows[j], weights[j]);
  Scale(sum, h);
  return sum;
}

void AddMagnitudes(Vector3& sums, const Vector3& v) {
  sums += Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

void UpdateErrorNorms(const SpatialVector& e, const SpatialVector& r, double& errAbs, double& errRel) {
  for (int i = 0; i < 6; ++i) {
    const double ei = std::fabs(Vec3Component(i < 3 ? e.linear : e.angular, i % 3));
    const double ri = std::fabs(Vec3Component(i < 3 ? r.linear : r.angular, i % 3));
    errAbs = std::max(errAbs, ei);
    if (ri > 1e-32) errRel = std::max(errRel, ei / ri);
  }
}

SpatialVector Difference(const SpatialVector& a, const SpatialVector& b) {
  return SpatialVector{a.linear - b.linear, a.angular - b.angular};
}

// A component of the angular velocity in body axes below this share of its length is rounding
// left by turning w into body axes. Kept, it would give a spin about a principal axis a gyroscopic
// torque of pure noise; dropped, it changes the angular acceleration by at most about this share
// of |w|^2, whatever the inertia.
constexpr double kSpinRoundOff = 1e-14;

void DropRoundOffSpin(Vector3& w) {
  const double limit = kSpinRoundOff * Vec3Length(w);
  for (int i = 0; i < 3; ++i)
    if (std::fabs(Vec3Component(w, i)) < limit) Vec3Component(w, i) = 0.0;
}

// The middle one of the three moments (kg m^2): on a symmetric body the moment two axes share.
double MiddleMoment(const CMassProperties& m) {
  return std::max(std::min(m.ixx, m.iyy), std::min(std::max(m.ixx, m.iyy), m.izz));
}

// w x I w in body axes (N m). Since w x s w = 0, I may be shifted by any moment s; shifted by the
// middle moment, the term comes out exactly 0, not rounding noise, for a symmetric body spinning
// about its axis or in the plane of its equal moments, and for any spin of a body whose three
// moments are equal.
Vector3 GyroscopicTerm(const CMassProperties& inertia, Vector3 w) {
  DropRoundOffSpin(w);
  const double s = MiddleMoment(inertia);
  CMassProperties shifted = inertia;
  shifted.ixx -= s;
  shifted.iyy -= s;
  shifted.izz -= s;
  return Vec3Cross(w, shifted.MultiplyVector(w));
}

// dexp^-1 of the turn theta applied to w, to second order in theta: the rate at which the
// rotation vector from the step's start grows while the body turns at w. Summing the stage
// velocities themselves would keep only second order once w changes direction within the step.
Vector3 RotationVectorRate(const Vector3& theta, const Vector3& w) {
  const Vector3 tw = Vec3Cross(theta, w);
  return w - tw * 0.5 + Vec3Cross(theta, tw) * (1.0 / 12);
}

// The image of the inspect pane's "mechanics" node.
constexpr int kInspectImageMechanics = 10;

bool ReadVector(const value& v, Vector3& out) { return ValuesToVec3(ValueList{v}, out); }

}  // namespace

CMechanicsBody::CMechanicsBody() = default;

CMechanicsBody::~CMechanicsBody() {
  // A member that goes first must not stay in its compound's set.
  SetParentBody(nullptr, true);
  ReleaseResources();
}

void CMechanicsBody::ReleaseResources() {
  feState_.reset();
  if (material_) material_->Release();
  material_ = nullptr;
  onCollision_.Reset();
}

// --- Mechanics table ---

void CMechanicsBody::TranslateBody(const Vector3& displacement) { Translate(displacement, false); }

void CMechanicsBody::RotateBodyAroundPoint(const Vector3& point, const Vector3& rotation) {
  Vector3 axis;
  double angle = 0.0;
  if (TurnOfRotationVector(rotation, axis, angle)) RotateAroundAxis(point, axis, angle, false);
}

bool CMechanicsBody::TurnOfRotationVector(const Vector3& rotation, Vector3& axis, double& angle) {
  const int components = (rotation.x != 0.0) + (rotation.y != 0.0) + (rotation.z != 0.0);
  if (components == 0) return false;
  if (components == 1) {
    // About a coordinate axis the unit axis is exact and the component is the signed angle;
    // dividing by the length could leave the axis a rounding step off 1.
    axis = Vector3{rotation.x != 0.0 ? 1.0 : 0.0, rotation.y != 0.0 ? 1.0 : 0.0, rotation.z != 0.0 ? 1.0 : 0.0};
    angle = rotation.x + rotation.y + rotation.z;
    return true;
  }
  axis = rotation;  // the turn normalises it
  angle = Vec3Length(rotation);
  return true;
}

void CMechanicsBody::SetParentBody(CMechanicsBody* parent, bool notify) {
  if (notify && parent_) parent_->DetachMember(this);
  parent_ = parent;
}

CMechanicsBody* CMechanicsBody::GetRootBody() {
  CMechanicsBody* body = this;
  while (body->parent_) body = body->parent_;
  return body;
}

void CMechanicsBody::UpdateMassProperties() {
  const double d = material_ ? material_->GetDensity() : 0.0;
  if (d != densityUsed_) {
    densityUsed_ = d;
    massDirty_ = true;
  }
  if (!massDirty_) return;
  if (!massGivenByScript_) {
    localCenterOfMass_ = Vector3{0, 0, 0};
    massProperties_ = CMassProperties{};
    if (IsSimpleShape()) {
      massProperties_.mass = ComputeVolume() * d;
      if (massProperties_.mass > 0) ComputeInertia(massProperties_, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    } else {
      Vector3 sum{0, 0, 0};
      double m = 0.0;
      ComputeMassAndCentre(sum, m);
      if (m > 0) {
        massProperties_.mass = m;
        const Vector3 c = sum * (1.0 / m);
        Vector3 position{0, 0, 0};
        GetPositionVector(position);
        Quaternion orientation{0, 0, 0, 1};
        if (Placement* placement = GetPlacement()) orientation = placement->orientation;
        QuaternionInvRotateVector(orientation, c - position, localCenterOfMass_);
        Quaternion inverse;
        QuaternionInverse(orientation, inverse);
        CMassProperties members;
        members.mass = m;
        ComputeInertia(members, c, inverse);
        massProperties_.AddInertia(members);
      }
    }
  }
  RebuildInverse();
  massDirty_ = false;
}

void CMechanicsBody::MarkMassDirty() {
  massDirty_ = true;
  if (parent_) parent_->MarkMassDirty();
}

void CMechanicsBody::AddOwnMassAndCentre(Vector3& vectorSum, double& massSum) {
  if (!calcMechanics_) return;
  UpdateMassProperties();
  vectorSum += GetWorldCenterOfMass() * massProperties_.mass;
  massSum += massProperties_.mass;
}

void CMechanicsBody::AddOwnInertia(CMassProperties& target, const Vector3& referencePoint,
                                   const Quaternion& referenceOrientation) {
  if (!calcMechanics_) return;
  UpdateMassProperties();
  Quaternion orientation{0, 0, 0, 1};
  if (Placement* placement = GetPlacement()) orientation = placement->orientation;
  // Body axes to world axes, then world axes to the reference axes.
  Quaternion toReference;
  QuaternionMultiply(referenceOrientation, orientation, toReference);
  CMassProperties moved = massProperties_;
  moved.Rotate(toReference);
  // The offset must be read in the axes the tensor is now in.
  Vector3 offset;
  QuaternionRotateVector(referenceOrientation, GetWorldCenterOfMass() - referencePoint, offset);
  moved.ShiftFromCenter(offset);
  target.AddInertia(moved);
}

void CMechanicsBody::RebuildInverse() {
  inverseMassProperties_ = massProperties_;
  inverseMassProperties_.Invert();
}

void CMechanicsBody::AddGravity(const Vector3& g) {
  if (!MovesUnderForces()) return;
  if (feState_) return feState_->AddGravity(g);
  UpdateMassProperties();
  const Vector3 f = g * massProperties_.mass;
  force_ += f;
  AddMagnitudes(forceMagnitude_, f);
}

const CMassProperties& CMechanicsBody::GetMassProperties() {
  if (parent_) return parent_->GetMassProperties();
  UpdateMassProperties();
  return massProperties_;
}

// --- Script-object operations ---

void CMechanicsBody::AddMechanicsItems(IInspectTree& tree, InspectItem parent) {
  UpdateMassProperties();
  const CMassProperties& m = massProperties_;
  const Vector3 c = GetWorldCenterOfMass();
  const Vector3& v = velocity_.linear;
  const Vector3 w = velocity_.angular * (g_useDegrees ? 1.0 / kDegree : 1.0);
  const auto flag = [](bool on) { return on ? L"true" : L"false"; };
  const InspectItem node = tree.InsertItem(L"mechanics", kInspectImageMechanics, kInspectImageMechanics, 0, parent);
  const auto line = [&](std::wstring_view format, std::initializer_list<FormatArg> args) {
    InsertFormattedItem(kInspectImageValue, tree, node, format, args);
  };
  line(L"volume = %.3g", {ComputeVolume()});
  line(L"mass = %.3g", {m.mass});
  line(L"inertia = {%.3g, %.3g, %.3g, %.3g, %.3g, %.3g}", {m.ixx, m.iyy, m.izz, m.ixy, m.ixz, m.iyz});
  line(L"centerOfMass = {%.3g, %.3g, %.3g}", {c.x, c.y, c.z});
  line(L"velocity = {%.3g, %.3g, %.3g}", {v.x, v.y, v.z});
  line(L"rotVelocity = {%.3g, %.3g, %.3g}", {w.x, w.y, w.z});
  line(L"calcMechanics = %s", {flag(calcMechanics_)});
  line(L"detectCollision = %04x", {detectMask_});
  line(L"static = %s", {flag(static_)});
}

void CMechanicsBody::Reset() {
  CScriptObject::Reset();
  SetParentBody(nullptr, true);
  onCollision_.Reset();
  feState_.reset();
}

void CMechanicsBody::InvalidateMassProperties(bool evenWithoutMechanics) {
  if (parent_)
    parent_->massDirty_ = true;
  else if (evenWithoutMechanics)
    massDirty_ = true;
}

void CMechanicsBody::CollectSimulationObjects(CSimCollection& collection) {
  if (!calcMechanics_) return;
  collection.bodies[id] = this;
  CMechanicsBody* root = GetRootBody();
  collection.integratedBodies[root->id] = root;
  if (feState_) collection.feBodies[id] = this;
}

void CMechanicsBody::CollectBindings(CBindingList& list, CBindingScope& scope) {
  CScriptObject::CollectBindings(list, scope);
  if (material_) material_->CollectBindings(list, scope);
}

// --- Forces and velocities ---

Vector3 CMechanicsBody::GetWorldCenterOfMass() {
  const Matrix4* world = GetWorldMatrix();
  return world ? Vec3TransformPoint(localCenterOfMass_, *world) : localCenterOfMass_;
}

BoundingBox CMechanicsBody::GetWorldBounds() {
  const BoundingBox local = GetLocalBounds();
  // The broad phase and every contact test of a stage ask for the box: it is carried into the
  // world again only when the placement or the local box (a deforming or compound body's) changed.
  // A box of this placement was made with its world matrix, which is still cached then (the two
  // go stale together), so a find on another thread that reads the box finds the matrix made.
  const CGraphicObject* placed = AsGraphicObject();
  if (placed && worldBounds_.valid && worldBounds_.placementVersion == placed->PlacementVersion() &&
      std::memcmp(&worldBounds_.local, &local, sizeof local) == 0)
    return worldBounds_.world;
  const Matrix4* world = GetWorldMatrix();
  if (!world) return local;
  BoundingBox box = local;
  BoundingBoxTransform(box, *world);
  if (placed) worldBounds_ = WorldBoundsCache{local, box, placed->PlacementVersion(), true};
  return box;
}

void CMechanicsBody::ApplyForceAtPoint(const Vector3& force, const Vector3& point, const ContactPointSet* contacts) {
  CMechanicsBody* root = GetRootBody();
  if (!root->MovesUnderForces()) return;
  if (root->feState_ && contacts) return root->feState_->ApplyForceAtPoint(point, force, *contacts);
  root->UpdateMassProperties();
  const Vector3 torque = Vec3Cross(point - root->GetWorldCenterOfMass(), force);
  if (t_terms) return t_terms->push_back(SumTerm{root, SumTerm::Kind::kForce, force, torque});
  root->AddForceAndTorque(force, torque);
}

void CMechanicsBody::AddForceAndTorque(const Vector3& force, const Vector3& torque) {
  force_ += force;
  torque_ += torque;
  AddMagnitudes(forceMagnitude_, force);
  AddMagnitudes(torqueMagnitude_, torque);
}

void CMechanicsBody::AddTorque(const Vector3& torque) {
  CMechanicsBody* root = GetRootBody();
  if (!root->MovesUnderForces()) return;
  if (t_terms) return t_terms->push_back(SumTerm{root, SumTerm::Kind::kTorque, torque, {0, 0, 0}});
  root->torque_ += torque;
  AddMagnitudes(root->torqueMagnitude_, torque);
}

Vector3 CMechanicsBody::GetPointVelocity(const Vector3& point, const ContactPointSet* contacts) {
  const bool nodes = feState_ && contacts;
  if (parent_) {
    const Vector3 v = parent_->GetPointVelocity(point, contacts);
    return nodes ? v + feState_->GetPointVelocity(point, *contacts) : v;
  }
  UpdateMassProperties();
  const Vector3 linear = nodes ? feState_->GetPointVelocity(point, *contacts) : velocity_.linear;
  return linear + Vec3Cross(velocity_.angular, point - GetWorldCenterOfMass());
}

void CMechanicsBody::EvaluateFEForces() {
  if (!calcMechanics_ || !feState_) return;
  feState_->EvaluateElementForces();
  AddFECouplings();
}

// --- Couplings ---

double CMechanicsBody::InverseInertiaBound() const {
  // The largest row sum of magnitudes bounds every eigenvalue of the symmetric tensor.
  const CMassProperties& i = inverseMassProperties_;
  const double x = std::fabs(i.ixx) + std::fabs(i.ixy) + std::fabs(i.ixz);
  const double y = std::fabs(i.ixy) + std::fabs(i.iyy) + std::fabs(i.iyz);
  const double z = std::fabs(i.ixz) + std::fabs(i.iyz) + std::fabs(i.izz);
  return std::max({x, y, z});
}

double CMechanicsBody::InverseMassAt(const Vector3& point, const Vector3& direction) {
  CMechanicsBody* root = GetRootBody();
  if (!root->MovesUnderForces()) return 0.0;
  root->UpdateMassProperties();
  // A finite-element body's contacts push single nodes: the lightest thing that can meet a force.
  if (root->feState_ && root->feState_->NodeCount() > 0)
    return root->inverseMassProperties_.mass * root->feState_->NodeCount();
  return root->inverseMassProperties_.mass + root->TurnInverseMass(point - root->GetWorldCenterOfMass(), direction);
}

double CMechanicsBody::TurnInverseMass(const Vector3& arm, const Vector3& direction) {
  Quaternion orientation{0, 0, 0, 1};
  if (const Placement* placement = GetPlacement()) orientation = placement->orientation;
  const CMassProperties& inverse = inverseMassProperties_;
  if (Vec3LengthSquared(direction) > 0) {
    // The turn a unit force along the direction gives the point: (a x d) . I^-1 (a x d).
    Vector3 lever;
    QuaternionInvRotateVector(orientation, Vec3Cross(arm, direction), lever);
    return Vec3Dot(lever, inverse.MultiplyVector(lever));
  }
  const double t[3][3] = {{inverse.ixx, inverse.ixy, inverse.ixz},
                          {inverse.ixy, inverse.iyy, inverse.iyz},
                          {inverse.ixz, inverse.iyz, inverse.izz}};
  // The worst direction: the largest eigenvalue of [a]x^T I^-1 [a]x, bounded by its largest row
  // sum of magnitudes (exact when the matrix is diagonal).
  Vector3 a;
  QuaternionInvRotateVector(orientation, arm, a);
  const double cross[3][3] = {{0, -a.z, a.y}, {a.z, 0, -a.x}, {-a.y, a.x, 0}};
  double product[3][3] = {};  // I^-1 [a]x
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) product[i][j] += t[i][k] * cross[k][j];
  double bound = 0.0;
  for (int i = 0; i < 3; ++i) {
    double row = 0.0;
    for (int j = 0; j < 3; ++j) {
      double m = 0.0;  // ([a]x^T I^-1 [a]x)_ij
      for (int k = 0; k < 3; ++k) m += cross[k][i] * product[k][j];
      row += std::fabs(m);
    }
    bound = std::max(bound, row);
  }
  return bound;
}

void CMechanicsBody::AddCouplingRates(double frequencySquared, double dampingRate, bool contact, bool stepLimited,
                                      const MotionShares* shares) {
  const double limitedRate = stepLimited ? dampingRate : 0.0;
  if (t_terms) {
    const SumTerm::Kind kind = contact ? SumTerm::Kind::kContactCoupling : SumTerm::Kind::kCoupling;
    SumTerm term{this, kind, {frequencySquared, dampingRate, limitedRate}, {1, 1, 1}, {1, 1, 1}};
    if (shares) {
      term.second = Vector3{(*shares)[0], (*shares)[1], (*shares)[2]};
      term.third = Vector3{(*shares)[3], (*shares)[4], (*shares)[5]};
    }
    return t_terms->push_back(term);
  }
  couplingFrequencySquared_ += frequencySquared;
  couplingDampingRate_ += dampingRate;
  if (!contact) return;
  contactFrequencySquared_ += frequencySquared;
  contactDampingRate_ += dampingRate;
  stepLimitedDampingRate_ += limitedRate;
  if (!KeepsMotionRows()) return;
  for (std::size_t i = 0; i < 6; ++i) {
    const double share = shares ? (*shares)[i] : 1.0;
    contactRows_[0][i] += frequencySquared * share;
    contactRows_[1][i] += dampingRate * share;
    contactRows_[2][i] += limitedRate * share;
  }
}

CMechanicsBody::RowBounds CMechanicsBody::ContactRowBounds(double stepLimitedShare) const {
  RowBounds bounds;
  for (std::size_t i = 0; i < 6; ++i) {
    bounds.frequencySquared = std::max(bounds.frequencySquared, contactRows_[0][i]);
    bounds.dampingRate = std::max(bounds.dampingRate, contactRows_[1][i]);
    bounds.longerDampingRate =
        std::max(bounds.longerDampingRate, contactRows_[1][i] - stepLimitedShare * contactRows_[2][i]);
  }
  return bounds;
}

CMechanicsBody::MotionRowsKept::MotionRowsKept() : outer_(g_motionRows.exchange(true, std::memory_order_relaxed)) {}
CMechanicsBody::MotionRowsKept::~MotionRowsKept() { g_motionRows.store(outer_, std::memory_order_relaxed); }

void CMechanicsBody::AddShares(const MotionShares& ua, const MotionShares& ub, PairShares& shares) {
  // Row i of the term's matrix u u^T sums to |u_i| times the 1-norm of u, which spans both roots.
  double norm = 0.0;
  for (std::size_t i = 0; i < 6; ++i) norm += std::fabs(ua[i]) + std::fabs(ub[i]);
  for (std::size_t i = 0; i < 6; ++i) {
    shares.a[i] += std::fabs(ua[i]) * norm;
    shares.b[i] += std::fabs(ub[i]) * norm;
  }
}

void CMechanicsBody::ScaleShares(double inverseMass, PairShares& shares) {
  for (std::size_t i = 0; i < 6; ++i) {
    shares.a[i] /= inverseMass;
    shares.b[i] /= inverseMass;
  }
}

bool CMechanicsBody::GetMotionWeights(MotionWeights& weights) {
  weights = MotionWeights{};
  CMechanicsBody* root = GetRootBody();
  if (!root->MovesUnderForces()) return true;
  root->UpdateMassProperties();
  if (root->feState_ && root->feState_->NodeCount() > 0) return false;
  weights.moves = true;
  weights.move = std::sqrt(root->inverseMassProperties_.mass);
  // Inertia bounded from below weighs every turn at least as much as the body's own, so the
  // weighted matrix's eigenvalues bound those of the body's.
  weights.turn = std::sqrt(root->InverseInertiaBound());
  weights.centre = root->GetWorldCenterOfMass();
  return true;
}

CMechanicsBody::MotionShares CMechanicsBody::WeightedMotion(const MotionWeights& weights, const Vector3& point,
                                                            const Vector3& direction) {
  if (!weights.moves) return MotionShares{};
  const double move = weights.move, turn = weights.turn;
  const Vector3 lever = Vec3Cross(point - weights.centre, direction);
  return {direction.x * move, direction.y * move, direction.z * move, lever.x * turn, lever.y * turn, lever.z * turn};
}

bool CMechanicsBody::TurnShares(CMechanicsBody& a, CMechanicsBody& b, const Vector3& rowSums, double rateFactor,
                                PairShares& shares) {
  MotionWeights weightsA, weightsB;
  if (!(rateFactor > 0.0) || !a.GetMotionWeights(weightsA) || !b.GetMotionWeights(weightsB)) return false;
  const double weightA = weightsA.turn, weightB = weightsB.turn;
  // The pair's matrix is [[M, -M], [-M, M]] in the two roots' turns, weighted on each side.
  for (int i = 0; i < 3; ++i) {
    const double row = Vec3Component(rowSums, i) * (weightA + weightB) / rateFactor;
    shares.a[static_cast<std::size_t>(3 + i)] = weightA * row;
    shares.b[static_cast<std::size_t>(3 + i)] = weightB * row;
  }
  return true;
}

void CMechanicsBody::AddCoupling(CMechanicsBody& a, const Vector3& pointA, CMechanicsBody& b, const Vector3& pointB,
                                 const Vector3& direction, double k, double c, bool contact) {
  const double inverseMass = a.InverseMassAt(pointA, direction) + b.InverseMassAt(pointB, direction);
  if (!contact) return AddPairCoupling(a, b, inverseMass, k, c, false);
  PairShares shares;
  MotionWeights weightsA, weightsB;
  const bool known = KeepsMotionRows() && inverseMass > 0.0 && Vec3LengthSquared(direction) > 0.0 &&
                     a.GetMotionWeights(weightsA) && b.GetMotionWeights(weightsB);
  if (known) {
    AddShares(WeightedMotion(weightsA, pointA, direction), WeightedMotion(weightsB, pointB, direction), shares);
    ScaleShares(inverseMass, shares);
  }
  AddPairCoupling(a, b, inverseMass, k, c, true, false, known ? &shares : nullptr);
}

double CMechanicsBody::AngularInverseMass(CMechanicsBody& body) {
  CMechanicsBody* root = body.GetRootBody();
  if (!root->MovesUnderForces()) return 0.0;
  root->UpdateMassProperties();
  return root->InverseInertiaBound();
}

void CMechanicsBody::AddAngularCoupling(CMechanicsBody& a, CMechanicsBody& b, double k, double c) {
  AddPairCoupling(a, b, AngularInverseMass(a) + AngularInverseMass(b), k, c, false);
}

void CMechanicsBody::AddPairCoupling(CMechanicsBody& a, CMechanicsBody& b, double inverseMass, double k, double c,
                                     bool contact, bool stepLimited, const PairShares* shares) {
  // Each root is shaken by the pair's relative motion, whose mass is the two bodies' in series;
  // summed over a root's couplings this bounds its fastest motion as a row sum bounds a matrix.
  if (!(inverseMass > 0.0)) return;
  const double frequencySquared = std::fabs(k) * inverseMass;
  const double dampingRate = std::fabs(c) * inverseMass;
  a.GetRootBody()->AddCouplingRates(frequencySquared, dampingRate, contact, stepLimited, shares ? &shares->a : nullptr);
  b.GetRootBody()->AddCouplingRates(frequencySquared, dampingRate, contact, stepLimited, shares ? &shares->b : nullptr);
}

void CMechanicsBody::AddFECouplings() {
  const CMaterial* material = material_;
  const int nodes = feState_->NodeCount();
  UpdateMassProperties();
  const double nodeMass = nodes > 0 ? massProperties_.mass / nodes : 0.0;  // kg
  if (!material || !(nodeMass > 0.0)) return;
  // Every spring has the same constant and damper, so the fastest vibration of the nodes is the
  // stiffest mode of the mesh, damped in proportion.
  const double k = std::fabs(material->GetFeSpringConstant());
  const double c = 2.0 * std::fabs(material->GetFeDamperConstant()) * std::sqrt(k * nodeMass);
  const double mode = feState_->StiffestMode();
  AddCouplingRates(mode * k / nodeMass, mode * c / nodeMass, false);
}

// --- Steps ---

const wchar_t* CMechanicsBody::NonFiniteQuantity() {
  // In the order one leads to the next: a force that is not finite spoils the velocity, which
  // spoils the position.
  const auto finite = [](const SpatialVector& v) { return Vec3IsFinite(v.linear) && Vec3IsFinite(v.angular); };
  if (!Vec3IsFinite(force_) || !Vec3IsFinite(torque_) || !finite(accelerationRows_[0])) return L"force";
  if (!finite(velocity_) || !finite(velocityRows_[0])) return L"velocity";
  if (const Placement* p = GetPlacement()) {
    const Quaternion& q = p->orientation;
    if (!Vec3IsFinite(p->position) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
      return L"position";
  }
  if (feState_) return feState_->NonFiniteQuantity();
  return nullptr;
}

bool CMechanicsBody::Integrates() { return MovesUnderForces() && GetPlacement(); }

void CMechanicsBody::ClearForces() {
  force_ = torque_ = forceMagnitude_ = torqueMagnitude_ = Vector3{0, 0, 0};
  couplingFrequencySquared_ = couplingDampingRate_ = 0.0;
  contactFrequencySquared_ = contactDampingRate_ = stepLimitedDampingRate_ = 0.0;
  contactRows_ = {};
}

void CMechanicsBody::DropRoundOffForces() {
  // A sum of large opposite forces that cancel leaves rounding noise, not a force.
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(Vec3Component(force_, i)) < 1e-16 * Vec3Component(forceMagnitude_, i))
      Vec3Component(force_, i) = 0.0;
    if (std::fabs(Vec3Component(torque_, i)) < 1e-16 * Vec3Component(torqueMagnitude_, i))
      Vec3Component(torque_, i) = 0.0;
  }
}

Vector3 CMechanicsBody::AngularAcceleration() {
  Quaternion orientation{0, 0, 0, 1};
  if (Placement* placement = GetPlacement()) orientation = placement->orientation;
  Vector3 bodyTorque, bodyVelocity;
  QuaternionInvRotateVector(orientation, torque_, bodyTorque);
  QuaternionInvRotateVector(orientation, velocity_.angular, bodyVelocity);
  // In the turning body axes the momentum I w changes by w x I w even without a torque; it is 0
  // for a spin about a principal axis.
  const Vector3 gyroscopic = GyroscopicTerm(massProperties_, bodyVelocity);
  const Vector3 bodyAcceleration = inverseMassProperties_.MultiplyVector(bodyTorque - gyroscopic);
  Vector3 world;
  QuaternionRotateVector(orientation, bodyAcceleration, world);
  return world;
}

void CMechanicsBody::StoreStage(int row) {
  DropRoundOffForces();
  accelerationRows_[row].angular = AngularAcceleration();
  velocityRows_[row] = velocity_;
  velocityRows_[row].angular = RotationVectorRate(stageTurn_, velocity_.angular);
  if (!feState_) {
    accelerationRows_[row].linear = force_ * inverseMassProperties_.mass;
    return;
  }
  // The nodes carry the linear motion: the linear force of connectors, joints and forces goes to
  // them in equal shares, and the frame takes none of it during the step.
  feState_->SpreadForce(force_);
  force_ = Vector3{0, 0, 0};
  accelerationRows_[row].linear = velocityRows_[row].linear = Vector3{0, 0, 0};
}

void CMechanicsBody::MoveBy(const SpatialVector& d) {
  RestorePlacement();
  // A zero rotation vector turns nothing, and the centre it would turn about costs a world matrix
  // of the restored placement: a body that does not spin skips both.
  const Vector3& w = d.angular;
  if (w.x != 0.0 || w.y != 0.0 || w.z != 0.0) RotateBodyAroundPoint(GetWorldCenterOfMass(), w);
  TranslateBody(d.linear);
}

void CMechanicsBody::BeginStep() {
  if (!calcMechanics_) return;
  UpdateMassProperties();
  ClearForces();
  SavePlacement();
  savedVelocity_ = velocity_;
  stageTurn_ = Vector3{0, 0, 0};
  if (feState_) feState_->BeginStep();
}

void CMechanicsBody::EvaluateStage(const RungeKuttaMethod& method, int stageRow) {
  if (!Integrates()) return;
  StoreStage(stageRow);
  if (feState_) feState_->EvaluateStage(method, stageRow);
  const double h = g_simStep;
  const double* a = method.rows[stageRow].a;
  // The stage position follows the stage velocities themselves: they already hold the in-step
  // change, so adding (h/2) Dv again would count the acceleration twice. The stage orientation is
  // the step's start turned once by the stage's rotation vector.
  const SpatialVector d = Weighted(velocityRows_, a, stageRow + 1, h);
  const SpatialVector dv = Weighted(accelerationRows_, a, stageRow + 1, h);
  velocity_ = savedVelocity_;
  AddScaled(velocity_, dv, 1.0);
  stageTurn_ = d.angular;
  MoveBy(d);
  ClearForces();
}

void CMechanicsBody::FinishStep(const RungeKuttaMethod& method, double& errAbs, double& errRel) {
  if (!Integrates()) return;
  const int n = method.stages;
  savedStages_ = n;
  StoreStage(n);
  if (feState_) feState_->FinishStep(method);
  if (n == 0) return;
  const SpatialVector kv = Weighted(velocityRows_, method.b, n + 1, 1.0);
  const SpatialVector ka = Weighted(accelerationRows_, method.b, n + 1, 1.0);
  if (!method.adaptive) {
    velocityRows_[0] = kv;
    accelerationRows_[0] = ka;
    return;
  }
  const SpatialVector kvStar = Weighted(velocityRows_, method.bStar, n + 1, 1.0);
  const SpatialVector kaStar = Weighted(accelerationRows_, method.bStar, n + 1, 1.0);
  velocityRows_[0] = kvStar;
  accelerationRows_[0] = kaStar;
  UpdateErrorNorms(Difference(kv, kvStar), kvStar, errAbs, errRel);
  UpdateErrorNorms(Difference(ka, kaStar), kaStar, errAbs, errRel);
}

void CMechanicsBody::CommitStep(bool rejected) {
  if (!MovesUnderForces()) {
    velocity_ = SpatialVector{};
    ClearForces();
    return;
  }
  if (!GetPlacement()) return ClearForces();
  const double h = g_simStep;
  RestorePlacement();
  velocity_ = savedVelocity_;
  Scale(accelerationRows_[0], h);
  Scale(velocityRows_[0], h);
  Vector3 nodeDisplacement, nodeVelocityChange;
  if (feState_) feState_->CommitStep(rejected, nodeDisplacement, nodeVelocityChange);
  if (!rejected) {
    AddScaled(velocity_, accelerationRows_[0], 1.0);
    // Euler moves by h v + (h^2/2) a; the higher methods' weighted stage velocities already
    // carry the in-step change of velocity. The angular part is one turn by the step's rotation
    // vector.
    SpatialVector d = velocityRows_[0];
    if (savedStages_ == 0) AddScaled(d, accelerationRows_[0], 0.5 * h);
    if (feState_) {
      // The frame follows the nodes' mean motion.
      velocity_.linear += nodeVelocityChange;
      d.linear = nodeDisplacement;
    }
    MoveBy(d);
    if (feState_) {
      changeBits |= kChangedCoordinates;
      InvalidateGeometry();
    }
  }
  ClearForces();
}

// --- Contacts ---

bool CMechanicsBody::FindContactConstants(const ContactRegion& region, CMechanicsBody& a, CMechanicsBody& b,
                                          double stiffnessFactor, ContactConstants& constants) {
  if (region.volume < 1e-32) return false;
  // A region whose normals cancel has no direction to push along and no point worth pushing at.
  if (region.area <= 0.0 || !(Vec3LengthSquared(region.normal) > 0.5)) return false;
  CMaterial* ma = a.material_;
  CMaterial* mb = b.material_;
  if (!ma || !mb) return false;
  const double ks = ma->GetSpringConstant() + mb->GetSpringConstant();
  const double k = ks > 0 ? ma->GetSpringConstant() * mb->GetSpringConstant() / ks : ks;
  const double c = std::max(ma->GetDamperConstant(), mb->GetDamperConstant());
  double m = 0.0;
  if (!a.static_) {
    m = a.GetMassProperties().mass;
    if (!b.static_) m += b.GetMassProperties().mass;
  } else {
    m = b.GetMassProperties().mass;
  }
  constants.k = k;
  constants.stiffness = stiffnessFactor * k * region.area;      // N/m, d(force)/d(depth)
  constants.damping = 2.0 * c * std::sqrt(k * m * region.area);  // N s/m
  return true;
}

bool CMechanicsBody::ContactForce(const ContactRegion& region, Vector3& force, CMechanicsBody& a,
                                  CMechanicsBody& b, double stiffnessFactor, ContactDampers* dampers) {
  force = Vector3{0, 0, 0};
  ContactConstants constants;
  if (!FindContactConstants(region, a, b, stiffnessFactor, constants)) return false;
  const double k = constants.k;
  const double stiffness = constants.stiffness;
  const double damping = constants.damping;
  const Vector3& n = region.normal;
  const Vector3& v = region.relativeVelocity;
  if (t_probing) {
    AddCoupling(a, region.point, b, region.point, n, stiffness, damping, true);
    return false;
  }
  const double fn = k * region.volume;
  force = n * fn;
  const Vector3 vn = n * Vec3Dot(v, n);
  force += vn * damping;
  const Vector3 vt = v - vn;
  const double s = Vec3Length(vt);
  const FrictionTriple mu = a.material_->GetFriction(b.material_);
  // Friction pulls as a damper of this constant (N s/m) on the sliding velocity: below the
  // transition velocity mu_s fn / vtr, above it mu_d fn / s.
  double friction = 0.0;
  if (s < mu.transitionVelocity) {
    if (mu.staticCoefficient > 1e-32) friction = mu.staticCoefficient * fn / mu.transitionVelocity;
  } else if (mu.dynamicCoefficient > 1e-32 && s > 0) {
    friction = mu.dynamicCoefficient * fn / s;
  }
  if (friction > 0.0) {
    friction = LimitFriction(region.point, n, a, b, friction);
    force += vt * friction;
  }
  if (dampers) *dampers = ContactDampers{damping, friction};
  AddCoupling(a, region.point, b, region.point, n, stiffness, damping, true);
  return true;
}

bool CMechanicsBody::ContactCouple(const ContactRegion& region, const ContactSpread& spread, Vector3& couple,
                                   CMechanicsBody& a, CMechanicsBody& b, double stiffnessFactor) {
  couple = Vector3{0, 0, 0};
  CMechanicsBody* rootA = a.GetRootBody();
  CMechanicsBody* rootB = b.GetRootBody();
  if (rootA->feState_ || rootB->feState_ || spread.count < 2) return false;
  ContactConstants constants;
  if (!FindContactConstants(region, a, b, stiffnessFactor, constants)) return false;
  const Vector3& n = region.normal;
  // The contact's spring and damper, spread alike, couple the turns across the normal.
  const Vector3 rows = RockingRowSums(spread, n);  // m^2
  const double lever = std::max({rows.x, rows.y, rows.z});
  const double inverseInertia = AngularInverseMass(a) + AngularInverseMass(b);  // 1/(kg m^2)
  PairShares shares;
  const bool known = KeepsMotionRows() && TurnShares(a, b, rows, lever * inverseInertia, shares);
  AddPairCoupling(a, b, inverseInertia, constants.stiffness * lever, constants.damping * lever, true, false,
                  known ? &shares : nullptr);
  if (t_probing) return false;
  const auto spin = [](CMechanicsBody* root) {
    return root->MovesUnderForces() ? root->velocity_.angular : Vector3{0, 0, 0};
  };
  const Vector3 w = spin(rootB) - spin(rootA);  // rad/s, b's turn against a's
  couple = RockingCouple(spread, n, w, constants.damping);
  // Without the spring's couple a box tipped within the region's points is righted by nothing, and
  // its weight tips it further: stacks of boxes swayed and fell.
  couple += RockingCouple(spread, n, FaceTilt(spread), constants.stiffness);
  const FrictionTriple mu = a.material_->GetFriction(b.material_);
  // The spin's friction (N m s) shares the bodies' friction limit with their sliding.
  const double friction = SpinFriction(spread, n, w, mu, constants.k * region.volume);
  if (friction > 0.0) {
    // A spin's matrix is n n^T in the turns: row i sums to |n_i| times the 1-norm of n.
    const double norm = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z);
    const Vector3 spinRows{std::fabs(n.x) * norm, std::fabs(n.y) * norm, std::fabs(n.z) * norm};
    PairShares spinShares;
    const bool spinKnown = KeepsMotionRows() && TurnShares(a, b, spinRows, inverseInertia, spinShares);
    couple += (LimitFriction(inverseInertia, a, b, friction, spinKnown ? &spinShares : nullptr, true) *
               Vec3Dot(n, w)) * n;
  }
  return true;
}

double CMechanicsBody::LimitFriction(const Vector3& point, const Vector3& n, CMechanicsBody& a, CMechanicsBody& b,
                                     double friction) {
  const double inverseMass = a.InverseMassAt(point, Vector3{0, 0, 0}) + b.InverseMassAt(point, Vector3{0, 0, 0});
  // Friction pulls along any direction across the normal: its matrix has one term per direction
  // of a basis of that plane.
  PairShares shares;
  MotionWeights weightsA, weightsB;
  const bool known =
      KeepsMotionRows() && inverseMass > 0.0 && a.GetMotionWeights(weightsA) && b.GetMotionWeights(weightsB);
  if (known) {
    Vector3 across[2];
    MakePerpendicularBasis(n, across[0], across[1]);
    for (const Vector3& direction : across)
      AddShares(WeightedMotion(weightsA, point, direction), WeightedMotion(weightsB, point, direction), shares);
    ScaleShares(inverseMass, shares);
  }
  return LimitFriction(inverseMass, a, b, friction, known ? &shares : nullptr);
}

double CMechanicsBody::LimitFriction(double inverseMass, CMechanicsBody& a, CMechanicsBody& b, double friction,
                                     const PairShares* shares, bool spin) {
  const double h = g_simStep;
  if (!(inverseMass > 0.0) || !(h > 0.0)) return friction;
  CMechanicsBody* roots[2] = {a.GetRootBody(), b.GetRootBody()};
  // A pull that would more than stop the sliding within one step reverses it instead, and the
  // step after reverses it harder: sticking friction under a heavy load would shake the bodies
  // apart. Every body's friction together is held to what stops its sliding in one step; the
  // body's share of it comes from the evaluation before, the last that knows all its contacts.
  const double stopping = 1.0 / h;  // 1/s
  const double rate = friction * inverseMass;
  // A spin has a budget of its own only where the run judges the contacts motion by motion: a
  // single sum would add the two budgets, and Euler would take twice the parts for it.
  const int kind = spin && KeepsMotionRows() ? 1 : 0;
  double limited = rate > stopping ? stopping / inverseMass : friction;
  for (CMechanicsBody* root : roots) {
    // A body that does not move does not slide: its friction, summed over every body resting on
    // it, held each of them to a share of one budget, and a box on a floor shared with sixty
    // others met about 1 % of its friction.
    if (!root->MovesUnderForces()) continue;
    const double last = root->lastFrictionRate_[kind];
    if (last > stopping) limited = std::min(limited, friction * stopping / last);
    if (t_terms)
      t_terms->push_back(SumTerm{root, SumTerm::Kind::kFriction, {rate, double(kind), 0}, {0, 0, 0}});
    else
      root->frictionRate_[kind] += rate;
  }
  AddPairCoupling(a, b, inverseMass, 0.0, limited, true, limited < friction, shares);
  return limited;
}

CMechanicsBody::ContactProbe::ContactProbe() { t_probing = true; }
CMechanicsBody::ContactProbe::~ContactProbe() { t_probing = false; }

bool CMechanicsBody::Probing() { return t_probing; }

CMechanicsBody::DeferredSums::DeferredSums(std::vector<SumTerm>& terms) : outer_(t_terms) { t_terms = &terms; }
CMechanicsBody::DeferredSums::~DeferredSums() { t_terms = outer_; }

void CMechanicsBody::AddSumTerm(const SumTerm& term) {
  CMechanicsBody& root = *term.root;
  switch (term.kind) {
    case SumTerm::Kind::kForce:
      return root.AddForceAndTorque(term.first, term.second);
    case SumTerm::Kind::kTorque:
      root.torque_ += term.first;
      return AddMagnitudes(root.torqueMagnitude_, term.first);
    case SumTerm::Kind::kCoupling:
    case SumTerm::Kind::kContactCoupling:
    {
      const MotionShares shares{term.second.x, term.second.y, term.second.z,
                                term.third.x, term.third.y, term.third.z};
      return root.AddCouplingRates(term.first.x, term.first.y, term.kind == SumTerm::Kind::kContactCoupling,
                                   term.first.z != 0.0, &shares);
    }
    case SumTerm::Kind::kFriction:
      root.frictionRate_[term.first.y != 0.0 ? 1 : 0] += term.first.x;
      return;
  }
}

void CMechanicsBody::StartForceEvaluation() {
  for (int kind = 0; kind < 2; ++kind) {
    lastFrictionRate_[kind] = frictionRate_[kind];
    frictionRate_[kind] = 0.0;
  }
}

void CMechanicsBody::FireOnCollision(CContext* context, CMechanicsBody& other) {
  if (onCollision_.GetResolvedType() == value::kEmpty) return;
  const value handler = onCollision_;
  value result;
  value::Call(context, result, handler, ValueList{value(static_cast<CScriptObject*>(this)),
                                                  value(static_cast<CScriptObject*>(&other))});
}

// --- Script properties ---

value& CMechanicsBody::GetVelocity(value& result) { return SetVectorArray(result, velocity_.linear); }
value& CMechanicsBody::SetVelocity(value& result, const value& newValue, bool /*binding*/) {
  Vector3 v;
  if (!ReadVector(newValue, v)) throw CError(3044, L"velocity");
  if (feState_) feState_->AddVelocity(v - velocity_.linear);
  velocity_.linear = v;
  result.Reset();
  return result;
}

value& CMechanicsBody::GetRotVelocity(value& result) {
  const double s = g_useDegrees ? 1.0 / kDegree : 1.0;
  return SetVectorArray(result, velocity_.angular * s);
}
value& CMechanicsBody::SetRotVelocity(value& result, const value& newValue, bool /*binding*/) {
  Vector3 w;
  if (!ReadVector(newValue, w)) throw CError(3044, L"rotVelocity");
  velocity_.angular = g_useDegrees ? w * kDegree : w;
  return result = newValue.Deref();
}

value& CMechanicsBody::GetMass(value& result) {
  UpdateMassProperties();
  return result = value(massProperties_.mass);
}
value& CMechanicsBody::SetMass(value& result, const value& newValue, bool /*binding*/) {
  const double mass = newValue.ToDouble();
  // A mass of 0 makes a body that forces do not move; below it, or not a number, forces would
  // push it the wrong way or nowhere at all.
  if (!(mass >= 0.0) || !std::isfinite(mass)) throw CError(kMsgShouldBePositive, L"mass");
  UpdateMassProperties();
  massProperties_.mass = mass;
  massGivenByScript_ = true;
  // Forces and accelerations must see the same mass from now on.
  RebuildInverse();
  if (parent_) parent_->MarkMassDirty();
  return result = value(massProperties_.mass);
}

value& CMechanicsBody::GetRotMass(value& result) {
  UpdateMassProperties();
  const CMassProperties& p = massProperties_;
  return SetDoubleArray(result, {p.ixx, p.iyy, p.izz, p.ixy, p.ixz, p.iyz});
}
value& CMechanicsBody::SetRotMass(value& result, const value& newValue, bool /*binding*/) {
  Vector3 diagonal;
  if (!ReadVector(newValue, diagonal)) throw CError(3044, L"rotMass");
  // Zero moments make a body that torques do not turn; negative ones would turn it against them.
  for (int i = 0; i < 3; ++i)
    if (!(Vec3Component(diagonal, i) >= 0.0) || !std::isfinite(Vec3Component(diagonal, i)))
      throw CError(kMsgShouldBePositive, L"rotMass");
  UpdateMassProperties();
  CMassProperties& p = massProperties_;
  p.ixx = diagonal.x;
  p.iyy = diagonal.y;
  p.izz = diagonal.z;
  p.ixy = p.ixz = p.iyz = 0.0;
  massGivenByScript_ = true;
  RebuildInverse();
  if (parent_) parent_->MarkMassDirty();
  return result = newValue.Deref();
}

value& CMechanicsBody::GetCenterOfMass(value& result) {
  UpdateMassProperties();
  return SetVectorArray(result, GetWorldCenterOfMass());
}
value& CMechanicsBody::SetCenterOfMass(value& result, const value& newValue, bool /*binding*/) {
  Vector3 c;
  if (!ReadVector(newValue, c)) throw CError(3044, L"centerOfMass");
  UpdateMassProperties();
  localCenterOfMass_ = c;
  massGivenByScript_ = true;
  if (parent_) parent_->MarkMassDirty();
  return result = newValue.Deref();
}

value& CMechanicsBody::GetVolume(value& result) { return result = value(ComputeVolume()); }

value& CMechanicsBody::GetMaterial(value& result) {
  return result = value(static_cast<CScriptObject*>(material_));
}
value& CMechanicsBody::SetMaterial(value& result, const value& newValue, bool /*binding*/) {
  CScriptObject* object = newValue.ToObject();
  CMaterial* material = object ? object->AsMaterial() : nullptr;
  if (!material) throw CError(3047);
  if (material != material_) {
    material->AddRef();
    if (material_) material_->Release();
    material_ = material;
    feState_.reset();
    densityUsed_ = material->GetDensity();
    if (IsSimpleShape()) massProperties_.mass = ComputeVolume() * densityUsed_;
    massGivenByScript_ = false;
    MarkMassDirty();
    if (material->IsFiniteElement() && GetMeshModel()) MakeFEState();
  }
  return result = value(static_cast<CScriptObject*>(material_));
}

void CMechanicsBody::MakeFEState() {
  if (CMechanicsBody* parent = parent_) {
    SetParentBody(nullptr, true);
    parent->InvalidateMassProperties(true);
  }
  UpdateMassProperties();
  feState_ = std::make_unique<CFEBodyState>(*this, massProperties_.mass);
  changeBits |= kChangedCoordinates;
}

value& CMechanicsBody::GetCalcMechanics(value& result) { return result = value(calcMechanics_); }
value& CMechanicsBody::SetCalcMechanics(value& result, const value& newValue, bool /*binding*/) {
  const bool on = !newValue.IsFalse();
  if (on != calcMechanics_) {
    calcMechanics_ = on;
    InvalidateMassProperties(true);
  }
  return result = value(calcMechanics_);
}

value& CMechanicsBody::GetDetectCollision(value& result) { return result = value(detectMask_); }
value& CMechanicsBody::SetDetectCollision(value& result, const value& newValue, bool /*binding*/) {
  detectMask_ = newValue.ToInt();
  return result = value(detectMask_);
}

value& CMechanicsBody::GetStatic(value& result) { return result = value(static_); }
value& CMechanicsBody::SetStatic(value& result, const value& newValue, bool /*binding*/) {
  static_ = !newValue.IsFalse();
  return result = value(static_);
}

value& CMechanicsBody::GetOnCollision(value& result) { return result = onCollision_.Deref(); }
value& CMechanicsBody::SetOnCollision(value& result, const value& newValue, bool /*binding*/) {
  onCollision_.Reset();
  const value& last = newValue.Resolved();
  if (last.GetType() == value::kMemberRef) {
    const CMemberRef member = last.GetMemberRef();
    if (member.kind == CMemberRef::kUserFunction && member.callable) {
      if (member.callable->GetParameterCount() != 2) throw CError(3083, 2);
      onCollision_ = last.Deref();
    }
  }
  return result = newValue.Deref();
}
