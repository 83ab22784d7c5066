// The finite-element state of a body, tested as laws: the spring and damper forces between two
// nodes, free fall of a finite-element box for every method, internal forces that leave the mean
// motion alone and die away with damping, and a rejected step that puts the nodes back.
#include "mechanics/fe_body_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/fe_element.h"
#include "mechanics/material.h"
#include "mechanics/pair_contact.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/simulator.h"
#include "scene/contact_point_set.h"
#include "scene/polyhedron.h"
#include "script/array.h"
#include "script/simulation_time.h"
#include "script/vector3_ops.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

constexpr double kG = 9.81;

// Two nodes 1 m apart on the x axis joined by one spring; a volume of 1 m^3 makes the mass the
// density.
class CTwoNodes : public CPolySolid {
public:
  CTwoNodes() {
    auto model = std::make_unique<CPolyhedron>();
    model->AppendVertex(Vector3{0, 0, 0}, 0, 0, 0);
    model->AppendVertex(Vector3{1, 0, 0}, 0, 0, 0);
    model->AppendEdge(Vector3{1, 0, 0}, Vector3{0, 0, 0}, 1.0, 0, 1, 0, 0);
    SetMesh(std::move(model));
  }
  std::wstring AsTypeName() override { return L"TwoNodes"; }
  bool IsSimpleShape() override { return true; }
  double ComputeVolume() override { return 1.0; }
};

class FEBodyTest : public ::testing::Test {
protected:
  FEBodyTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    material_.AddRef();
    Set(&CScriptObject::SetType, value(7));
  }

  void Set(value& (CScriptObject::*setter)(value&, const value&, bool), const value& v) {
    value ignored;
    (material_.*setter)(ignored, v, false);
  }
  void Assign(CMechanicsBody& body) {
    value ignored;
    body.SetMaterial(ignored, value(static_cast<CScriptObject*>(&material_)), false);
    ASSERT_NE(body.GetFEState(), nullptr);
  }
  // A body that lives longer than the root, which holds it in a variable.
  template <typename Body, typename... Args>
  Body& Make(Args&&... args) {
    auto body = std::make_unique<Body>(std::forward<Args>(args)...);
    Body& made = *body;
    started_.root.DeclareVariable(L"body" + std::to_wstring(bodies_.size()), value(&made), true);
    bodies_.push_back(std::move(body));
    return made;
  }
  // A unit box at (0, 10, 0).
  CBox& Box() { return Make<CBox>(ValueList{NumberArray({1, 1, 1}), NumberArray({0, 10, 0})}); }
  void Run(double duration, int method) {
    value ignored;
    simulator_.SetMethod(ignored, value(static_cast<std::int32_t>(method)), false);
    simulator_.run(ignored, &started_.root, ValueList{value(duration)});
  }
  // Moves vertex i of the body's model by d, as a deformation the springs resist.
  static void Deform(CMeshVB& body, int i, const Vector3& d) {
    body.Mesh().Vertices()[static_cast<std::size_t>(i)].model += d;
    body.Mesh().InvalidateWorld();
  }
  static Vector3 MeanNodePosition(CMeshVB& body) {
    body.UpdateWorldMesh();
    Vector3 sum{0, 0, 0};
    for (const MeshVertex& v : body.Mesh().Vertices()) sum += v.world;
    return sum * (1.0 / static_cast<double>(body.Mesh().Vertices().size()));
  }

  CMaterial material_;
  CMaterial floorMaterial_;  // outlives the bodies, which hold it
  CSimulator simulator_;
  std::vector<std::unique_ptr<CScriptObject>> bodies_;
  CStartedRoot started_;
};

TEST_F(FEBodyTest, AStretchedSpringPullsBothEndsWithKTimesTheStretch) {
  Set(&CScriptObject::SetFeSpringConstant, value(100.0));
  Set(&CScriptObject::SetFeDamperConstant, value(0.0));
  Set(&CScriptObject::SetDensity, value(8.0));
  CTwoNodes& pair = Make<CTwoNodes>();
  Assign(pair);
  Deform(pair, 1, {0.1, 0, 0});
  pair.EvaluateFEForces();
  const std::vector<Vector3>& f = pair.GetFEState()->NodeForces();
  EXPECT_NEAR(f[0].x, 10.0, 1e-12);
  EXPECT_NEAR(f[1].x, -10.0, 1e-12);
  EXPECT_EQ(f[0].y, 0.0);
}

// After one Euler step from a stretch of 0.1 (node masses 1): the ends approach at 0.02 m/s and
// the stretch is 0.1 - 1e-5, so the force is 100 (0.1 - 1e-5) - 0.02 c with c = 2 z sqrt(k m).
struct DampingRow {
  double ratio;
  double force;
};

class FEDampingTest : public FEBodyTest, public ::testing::WithParamInterface<DampingRow> {};

TEST_P(FEDampingTest, TheDamperConstantIsTheDampingRatioOfANodeMass) {
  Set(&CScriptObject::SetFeSpringConstant, value(100.0));
  Set(&CScriptObject::SetFeDamperConstant, value(GetParam().ratio));
  Set(&CScriptObject::SetDensity, value(2.0));
  CTwoNodes& pair = Make<CTwoNodes>();
  Assign(pair);
  Deform(pair, 1, {0.1, 0, 0});
  Run(0.001, 1);
  // The run ends with one more force evaluation at the new state.
  const std::vector<Vector3>& f = pair.GetFEState()->NodeForces();
  EXPECT_NEAR(f[0].x, GetParam().force, 1e-9);
  EXPECT_NEAR(f[1].x, -GetParam().force, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Ratios, FEDampingTest,
                         ::testing::Values(DampingRow{0.0, 100.0 * (0.1 - 1e-5)},
                                           DampingRow{1.0, 100.0 * (0.1 - 1e-5) - 0.02 * 20.0}));

class FEFreeFallTest : public FEBodyTest, public ::testing::WithParamInterface<int> {};

TEST_P(FEFreeFallTest, AFiniteElementBoxFallsLikeARigidOne) {
  Set(&CScriptObject::SetDensity, value(8.0));
  Set(&CScriptObject::SetFeSpringConstant, value(100.0));
  CBox& box = Box();
  Assign(box);
  ASSERT_EQ(box.GetFEState()->NodeCount(), 8);
  Run(1.0, GetParam());
  Vector3 p;
  box.GetPositionVector(p);
  EXPECT_NEAR(p.y, 10.0 - kG / 2, 1e-9);
  EXPECT_NEAR(box.GetVelocity().linear.y, -kG, 1e-9);
  // Every node fell alike: no spring was stretched.
  for (const Vector3& v : box.GetFEState()->NodeVelocities()) EXPECT_NEAR(v.y, -kG, 1e-9);
  EXPECT_NEAR(box.ComputeVolume(), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Methods, FEFreeFallTest, ::testing::Values(1, 2, 3, 4, 5));

TEST_F(FEBodyTest, InternalForcesLeaveTheMeanMotionAndDampingStopsTheShaking) {
  Set(&CScriptObject::SetDensity, value(8.0));
  Set(&CScriptObject::SetFeSpringConstant, value(100.0));
  Set(&CScriptObject::SetFeDamperConstant, value(0.5));
  CBox& box = Box();
  Assign(box);
  Deform(box, 7, {0.1, 0, 0});
  const Vector3 start = MeanNodePosition(box);
  Run(8.0, 4);
  // The mean of the nodes falls freely and does not drift sideways.
  const Vector3 mean = MeanNodePosition(box);
  EXPECT_NEAR(mean.x, start.x, 1e-9);
  EXPECT_NEAR(mean.y, start.y - kG * 32.0, 1e-7);
  EXPECT_NEAR(mean.z, start.z, 1e-9);
  // Damped, the box is back in its rest shape (from a stretch of 0.1): every spring at its rest
  // length.
  const std::vector<MeshEdge>& edges = box.Mesh().Edges();
  const std::vector<double>& rest = box.GetFEState()->RestLengths();
  for (std::size_t j = 0; j < edges.size(); ++j)
    EXPECT_NEAR(Vec3Length(box.Mesh().Vertices()[edges[j].second].world - box.Mesh().Vertices()[edges[j].first].world),
                rest[j], 1e-5)
        << j;
}

TEST_F(FEBodyTest, ARejectedStepPutsTheNodesBack) {
  Set(&CScriptObject::SetDensity, value(8.0));
  CBox& box = Box();
  Assign(box);
  Deform(box, 7, {0.1, 0, 0});
  box.UpdateWorldMesh();
  std::vector<Vector3> before;
  for (const MeshVertex& v : box.Mesh().Vertices()) before.push_back(v.world);
  const RungeKuttaMethod& rk4 = g_rungeKutta[3];
  box.BeginStep();
  for (int k = 0; k <= rk4.stages; ++k) {
    box.EvaluateFEForces();
    box.AddGravity(Vector3{0, -kG, 0});
    if (k < rk4.stages) box.EvaluateStage(rk4, k);
  }
  double errAbs = 0, errRel = 0;
  box.FinishStep(rk4, errAbs, errRel);
  box.CommitStep(true);
  box.UpdateWorldMesh();
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(box.Mesh().Vertices()[i].world.x, before[i].x, 1e-12) << i;
    EXPECT_NEAR(box.Mesh().Vertices()[i].world.y, before[i].y, 1e-12) << i;
    EXPECT_NEAR(box.Mesh().Vertices()[i].world.z, before[i].z, 1e-12) << i;
  }
  for (const Vector3& v : box.GetFEState()->NodeVelocities()) EXPECT_EQ(Vec3Length(v), 0.0);
}

// --- Contacts -----------------------------------------------------------------------------------

// A unit box (1 kg per node) at the origin, with its bottom corners below y = 0; a floor can be
// put under it with its top at y = -0.4.
class FEContactTest : public FEBodyTest {
protected:
  FEContactTest() {
    Set(&CScriptObject::SetDensity, value(8.0));
    box_ = &Make<CBox>(ValueList{NumberArray({1, 1, 1})});
    Assign(*box_);
    box_->UpdateWorldMesh();
    for (std::size_t i = 0; i < Vertices().size(); ++i)
      if (Vertices()[i].world.y < 0.0) bottom_.push_back(static_cast<int>(i));
  }
  const std::vector<MeshVertex>& Vertices() { return box_->Mesh().Vertices(); }
  const std::vector<Vector3>& Forces() { return box_->GetFEState()->NodeForces(); }
  // A rigid floor whose top lies at y = -0.4, under the box as it was made.
  void PutFloorUnder() {
    floorMaterial_.AddRef();
    floor_ = &Make<CBox>(ValueList{NumberArray({4, 1, 4}), NumberArray({0, -0.9, 0})});
    value ignored;
    floor_->SetMaterial(ignored, value(static_cast<CScriptObject*>(&floorMaterial_)), false);
  }
  // The contact of the box with the floor, the box as body A (sign +1) or B (-1), with its first
  // region's normal set in the point set for the box's side.
  bool FindFloorContact(int sign, PairContact& found) {
    box_->UpdateWorldMesh();
    if (sign > 0)
      box_->FindSolidContact(*floor_, found);
    else
      floor_->FindSolidContact(*box_, found);
    if (found.outcome != PairContact::kFound) return false;
    found.points->sign = sign;
    found.points->normal = found.regions[0].normal;
    return true;
  }
  // Files the point under the face reference (A's faces positive, B's negative) and finishes the
  // set, as a contact search would have left it.
  static void File(ContactPointSet& contacts, int faceRef, const Vector3& p) {
    const int sign = contacts.sign;
    contacts.sign = faceRef > 0 ? 1 : -1;
    contacts.AddFacePoint(std::abs(faceRef), p);
    contacts.sign = sign;
    contacts.Finish();
  }

  CBox* box_ = nullptr;
  CBox* floor_ = nullptr;
  std::vector<int> bottom_;
};

// A rigid floor whose top lies at y = -0.4 under the box, so that the box's bottom face lies
// 0.1 inside it; the box is body A of the contact, the floor B.
class FEFloorContactTest : public FEContactTest {
protected:
  FEFloorContactTest() { PutFloorUnder(); }
  // The node forces that a normal force of 1 N per unit of the region's volume term (the
  // contact force's law with k = 1, no damping, no friction) adds to the box as it stands.
  std::vector<Vector3> NormalForces() {
    PairContact found;
    EXPECT_TRUE(FindFloorContact(1, found));
    if (found.regions.empty()) return {};
    const ContactRegion& region = found.regions[0];
    const std::vector<Vector3> before = Forces();
    box_->GetFEState()->ApplyForceAtPoint(region.point, region.normal * region.volume, *found.points);
    std::vector<Vector3> added = Forces();
    for (std::size_t i = 0; i < added.size(); ++i) added[i] -= before[i];
    return added;
  }
  // Whether both of the bottom's triangles have the corner: it lies on the bottom's diagonal.
  bool SharedByBothBottomTriangles(int i) {
    int count = 0;
    for (const int face : Vertices()[static_cast<std::size_t>(i)].faces)
      if (box_->Mesh().Faces()[static_cast<std::size_t>(face - 1)].world.normal.y < -0.5) ++count;
    return count == 2;
  }

};

// A pressure on the bottom inside the floor: each bottom corner takes a third of the area of the
// bottom triangles it is a corner of, so those on the bottom's diagonal take 1/3 of the force and
// the other two 1/6, however deep each lies (corner 0 pushed 0.1 deeper).
TEST_F(FEFloorContactTest, TheFacesInsideTheOtherBodyShareTheForceByArea) {
  ASSERT_EQ(bottom_.size(), 4u);
  Deform(*box_, bottom_[0], {0, -0.1, 0});
  const std::vector<Vector3> forces = NormalForces();
  ASSERT_EQ(forces.size(), Vertices().size());
  double total = 0.0;
  for (const Vector3& f : forces) total += f.y;
  ASSERT_GT(total, 0.0);
  for (std::size_t i = 0; i < forces.size(); ++i) {
    const bool atBottom = std::find(bottom_.begin(), bottom_.end(), static_cast<int>(i)) != bottom_.end();
    const double share = !atBottom ? 0.0 : (SharedByBothBottomTriangles(static_cast<int>(i)) ? 1.0 / 3 : 1.0 / 6);
    EXPECT_NEAR(forces[i].y, total * share, 1e-12 * total) << i;
    EXPECT_EQ(forces[i].x, 0.0) << i;
    EXPECT_EQ(forces[i].z, 0.0) << i;
  }
}

// The normal force derives from a potential: taken round a closed path of two bottom corners
// (one on the bottom's diagonal, one off it) it does no work. Along each straight leg the force
// is linear in the displacement, so the trapezoid rule integrates it exactly. Shared by depth,
// the force did work round this path of 2e-2 of |F| times its side (7e-4 N m per N/m^3 of k).
TEST_F(FEFloorContactTest, TheNormalForceDoesNoWorkRoundAClosedPathOfTwoCorners) {
  ASSERT_EQ(bottom_.size(), 4u);
  int a = -1, b = -1;
  for (const int i : bottom_) (SharedByBothBottomTriangles(i) ? a : b) = i;
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const double side = 0.05;  // m
  const Vector3 down{0, -side, 0};
  // The legs of the loop: a down, b down, a up, b up.
  const std::pair<int, Vector3> legs[] = {{a, down}, {b, down}, {a, -down}, {b, -down}};
  constexpr int kPieces = 8;
  double work = 0.0;  // N m per unit k
  double scale = 0.0;
  for (const auto& [node, move] : legs) {
    for (int piece = 0; piece < kPieces; ++piece) {
      const Vector3 step = move * (1.0 / kPieces);
      const double before = Vec3Dot(NormalForces()[static_cast<std::size_t>(node)], step);
      Deform(*box_, node, step);
      const double after = Vec3Dot(NormalForces()[static_cast<std::size_t>(node)], step);
      work += 0.5 * (before + after);
      scale = std::max(scale, std::fabs(after) * kPieces);
    }
  }
  EXPECT_NEAR(work, 0.0, 1e-12 * scale);
}

// Without a vertex inside the other body, the corners of the touched faces take the force by
// nearness to the point; a corner at the point takes it whole.
TEST_F(FEContactTest, WithoutAVertexInsideTheTouchedFacesCornersTakeTheForceByNearness) {
  const MeshFace& face = box_->Mesh().Faces()[0];
  const Vector3 point = (Vertices()[face.corners[0].vertex].world + Vertices()[face.corners[1].vertex].world) * 0.5;
  ContactPointSet contacts;
  contacts.normal = Vector3{0, 1, 0};
  File(contacts, face.number, point);
  CFEBodyState& state = *box_->GetFEState();
  state.ApplyForceAtPoint(point, Vector3{0, 6, 0}, contacts);
  // Two corners at half an edge, the third further off.
  const double near = 1.0 / Vec3Length(point - Vertices()[face.corners[0].vertex].world);
  const double far = 1.0 / Vec3Length(point - Vertices()[face.corners[2].vertex].world);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(Forces()[face.corners[c].vertex].y, 6 * (c < 2 ? near : far) / (2 * near + far), 1e-12) << c;
  const int corner = face.corners[2].vertex;
  const std::vector<Vector3> before = Forces();
  state.ApplyForceAtPoint(Vertices()[corner].world, Vector3{0, 6, 0}, contacts);
  for (std::size_t i = 0; i < Vertices().size(); ++i)
    EXPECT_EQ(Forces()[i].y - before[i].y, static_cast<int>(i) == corner ? 6.0 : 0.0) << i;
}

// The power law of a contact on a finite-element body: the force the body takes at a contact
// adds up to the force, and does on its nodes the power force . v, with v the velocity the
// contact read from the body, less what its dampers take from the nodes' motion about v (each
// node pulled at its own velocity). So friction, which opposes v, can only take energy out. The
// nodes shake with velocities of their own after a deformation; without dampers the power agrees
// to rounding, with them it is less.
struct PowerRow {
  const char* name;
  bool inside;  // the bottom inside a floor, else only a point on a face
  int sign;     // the body is A (+1) or B (-1) of the contact
  double normalDamping = 0.0;  // N s/m
  double friction = 0.0;       // N s/m
};

class FEContactPowerTest : public FEContactTest, public ::testing::WithParamInterface<PowerRow> {};

TEST_P(FEContactPowerTest, TheForceDoesOnTheNodesThePowerItDoesAtTheContactsVelocity) {
  Set(&CScriptObject::SetFeSpringConstant, value(100.0));
  Deform(*box_, bottom_[0], {0.1, -0.1, 0.05});
  Deform(*box_, 7, {-0.05, 0.1, 0});
  Run(0.1, 4);
  box_->UpdateWorldMesh();
  PairContact found;
  ContactPointSet contacts;
  Vector3 point{0.1, -0.45, 0.2};
  if (GetParam().inside) {
    // The floor under the box's bottom, which the run has shaken and let fall 5 cm.
    PutFloorUnder();
    ASSERT_TRUE(FindFloorContact(GetParam().sign, found));
    contacts = *found.points;
    point = found.regions[0].point;
  } else {
    // As body B the same face is filed negative, and the normal turns with the roles.
    File(contacts, 3 * GetParam().sign, Vertices()[0].world * 0.25 + Vertices()[6].world * 0.75);
    contacts.sign = GetParam().sign;
    contacts.normal = Vector3{0, static_cast<double>(GetParam().sign), 0};
  }
  contacts.normalDamping = GetParam().normalDamping;
  contacts.friction = GetParam().friction;
  const Vector3 force{-40, 250, 75};  // a normal push with friction across it
  const Vector3 v = box_->GetPointVelocity(point, &contacts);
  const std::vector<Vector3> before = Forces();
  box_->ApplyForceAtPoint(force, point, &contacts);
  Vector3 total{0, 0, 0};
  double power = 0.0;
  for (std::size_t i = 0; i < Vertices().size(); ++i) {
    const Vector3 f = Forces()[i] - before[i];
    total += f;
    power += Vec3Dot(f, box_->GetFEState()->NodeVelocities()[i]);
  }
  ASSERT_GT(Vec3Length(v), 1e-3);  // the nodes do move
  const double tolerance = 1e-12 * Vec3Length(force) * Vec3Length(v);
  if (GetParam().normalDamping == 0.0 && GetParam().friction == 0.0)
    EXPECT_NEAR(power, Vec3Dot(force, v), tolerance);
  else
    EXPECT_LT(power, Vec3Dot(force, v) - 1e3 * tolerance);
  EXPECT_NEAR(total.x, force.x, 1e-12);
  EXPECT_NEAR(total.y, force.y, 1e-12);
  EXPECT_NEAR(total.z, force.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Contacts, FEContactPowerTest,
                         ::testing::Values(PowerRow{"InsideAsA", true, 1}, PowerRow{"InsideAsB", true, -1},
                                           PowerRow{"OnAFaceAsA", false, 1}, PowerRow{"OnAFaceAsB", false, -1},
                                           PowerRow{"DampedInsideAsA", true, 1, 300.0, 0.0},
                                           PowerRow{"FrictionInsideAsB", true, -1, 0.0, 200.0},
                                           PowerRow{"DampedOnAFaceAsA", false, 1, 300.0, 200.0}),
                         [](const ::testing::TestParamInfo<PowerRow>& row) { return std::string(row.param.name); });

// The boxes of tests/scripts/physics/fe_friction_*.orx node by node: a 1000 kg box (its 8
// corners, its 15 tetrahedra nodes or 27 lattice nodes; feSpringConstant 1e5, feDamperConstant
// 0.2) dropped 1 m squarely onto a static box with friction 0.5, SIM_RK2A from h = 1 ms. By t = 10 s no
// node moves faster than 1e-6 m/s (measured: 3e-13 m/s for the tetrahedra, 6e-13 m/s for the
// lattice, 5e-8 m/s for the corners, whose bottom's warp the contact's dampers hold back), the
// nodes' mean lies within 1 mm of the vertical it fell along (measured: 1e-17 m for the corners,
// 4e-14 m for the tetrahedra, 5e-14 m for the lattice), the bottom nodes lie on the floor to 1 mm
// (the contact sinks them 1e-5 to 5e-5 m) and the top ones are squashed by less than 3 cm (0.9 to
// 1.2 cm). The lattice's nodes inside its bottom face are no corners of the surface that meets the
// floor: its springs alone hold them, 9.6 mm deep (tolerance 15 mm). The lattice is braced by both
// diagonals of its cell's faces: a cell of three orthogonal springs is a mechanism that no amount
// of damping brings to rest.
struct LandingRow {
  const char* name;
  int type;
  double sink;  // m, how far a bottom node may lie below the floor's top
  double density = 1000.0;  // kg/m^3: the box's mass in kg
  double duration = 10.0;   // s
};

class FELandingTest : public FEBodyTest, public ::testing::WithParamInterface<LandingRow> {
protected:
  ~FELandingTest() override {
    // The material lets go of the cell and the nodes of each other, so none releases one gone.
    if (cell_) Set(&CScriptObject::SetElements, value());
    for (auto& e : elements_) e->Reset();
  }
  // A cubic cell of side 0.5 with springs and steps along the axes and both diagonals of the
  // three faces at its origin.
  void SetBracedCell() {
    const double a = 0.5;
    const std::vector<Vector3> at = {{0, 0, 0}, {a, 0, 0}, {0, a, 0}, {0, 0, a}, {a, a, 0}, {a, 0, a}, {0, a, a}};
    for (const Vector3& p : at) elements_.push_back(std::make_unique<CFEElement>(ValueList{NumberArray({p.x, p.y, p.z})}));
    const auto connect = [this](int e, int f, int flags) {
      value ignored;
      elements_[static_cast<std::size_t>(e)]->connect(
          ignored, nullptr, ValueList{value(static_cast<CScriptObject*>(elements_[static_cast<std::size_t>(f)].get())), value(flags)});
    };
    for (int axis = 1; axis <= 3; ++axis) connect(0, axis, CFEElement::kSpring | CFEElement::kLatticeStep);
    for (int diagonal = 4; diagonal <= 6; ++diagonal) connect(0, diagonal, CFEElement::kSpring);
    connect(1, 2, CFEElement::kSpring);
    connect(1, 3, CFEElement::kSpring);
    connect(2, 3, CFEElement::kSpring);
    ValueList entries;
    for (auto& e : elements_) entries.push_back(value(static_cast<CScriptObject*>(e.get())));
    cell_ = std::make_unique<CArray>(entries);
    Set(&CScriptObject::SetElements, value(static_cast<CScriptObject*>(cell_.get())));
  }

  std::vector<std::unique_ptr<CFEElement>> elements_;
  std::unique_ptr<CArray> cell_;
};

TEST_P(FELandingTest, ABoxDroppedSquarelyOnAFloorWithFrictionComesToRestWhereItFell) {
  material_.SetArguments(ValueList{value(GetParam().density), value(2e8), value(0.5), value(0.5)});
  Set(&CScriptObject::SetType, value(GetParam().type));
  if (GetParam().type == 2) SetBracedCell();
  Set(&CScriptObject::SetFeSpringConstant, value(1e5));
  Set(&CScriptObject::SetFeDamperConstant, value(0.2));
  floorMaterial_.AddRef();
  floorMaterial_.SetArguments(ValueList{value(1000.0), value(2e8), value(0.5), value(0.5)});
  CBox& floor = Make<CBox>(ValueList{NumberArray({4, 1, 4}), NumberArray({0, -0.5, 0})});
  value ignored;
  floor.SetMaterial(ignored, value(static_cast<CScriptObject*>(&floorMaterial_)), false);
  floor.SetStatic(ignored, value(true), false);
  CBox& box = Make<CBox>(ValueList{NumberArray({1, 1, 1}), NumberArray({0, 1.5, 0})});
  Assign(box);
  floor.id = 1;
  box.id = 2;
  Run(GetParam().duration, 3);  // SIM_RK2A
  const Vector3 centre = MeanNodePosition(box);
  EXPECT_LT(std::hypot(centre.x, centre.z), 1e-3);
  const std::vector<MeshVertex>& vertices = box.Mesh().Vertices();
  const std::vector<Vector3>& velocities = box.GetFEState()->NodeVelocities();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_LT(Vec3Length(velocities[i]), 1e-6) << i;
    const double y = vertices[i].world.y;
    if (y < 0.25) {
      EXPECT_NEAR(y, 0.0, GetParam().sink) << i;
    } else if (y > 0.75) {
      EXPECT_NEAR(y, 1.0, 0.03) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, FELandingTest,
                         ::testing::Values(LandingRow{"Tetrahedra", 1, 1e-3}, LandingRow{"Lattice", 2, 0.015},
                                           LandingRow{"Corners", 7, 1e-3}),
                         [](const ::testing::TestParamInfo<LandingRow>& row) { return std::string(row.param.name); });

// The same landing of the braced lattice at 1 kg (the light corners and tetrahedra boxes are
// tests/scripts/physics/fe_light_box_rests_*.orx), which bounces four times before it rests. Each
// bounce would multiply a tumble about the horizontal axis along the bottom's diagonal, seeded by
// rounding, where the floor's push did work round a closed path of the nodes (shared by depth) or
// its dampers saw only the mean of the nodes' velocities: at 10 s the box used to stand 3.7 mm off
// the vertical, still turning at 0.01 rad/s. The box is at rest by 3 s: run there, the test takes
// a minute of processor time, not four. Measured at 3 s: every node below 7e-12 m/s, the mean
// 3e-8 m off the vertical, the bottom 1e-5 m deep and the top 1e-5 m below 1 m: level.
INSTANTIATE_TEST_SUITE_P(Light, FELandingTest,
                         ::testing::Values(LandingRow{"Lattice", 2, 1e-3, 1.0, 3.0}),
                         [](const ::testing::TestParamInfo<LandingRow>& row) { return std::string(row.param.name); });

// After a step the contact tests see the deformed surface: every face's plane holds its corners
// and the body's world bounds hold every node, where a corner was pulled 0.3 out of the box. The
// bounds of the undeformed box were asked for first, as the contact tests before the step did.
TEST_F(FEBodyTest, AfterAStepTheFacePlanesAndBoundsFollowTheNodes) {
  Set(&CScriptObject::SetDensity, value(8.0));
  CBox& box = Box();
  Assign(box);
  box.UpdateWorldMesh();
  (void)box.GetWorldBounds();
  Deform(box, 7, {0.3, 0.3, 0.3});
  Run(0.001, 4);
  box.UpdateWorldMesh();
  const std::vector<MeshVertex>& vertices = box.Mesh().Vertices();
  for (const MeshFace& face : box.Mesh().Faces())
    for (const MeshCorner& corner : face.corners)
      EXPECT_NEAR(Vec3Dot(face.world.normal, vertices[corner.vertex].world) + face.world.w, 0.0, 1e-12) << face.number;
  const BoundingBox bounds = box.GetWorldBounds();
  for (const MeshVertex& vertex : vertices) EXPECT_TRUE(BoundingBoxContains(vertex.world, bounds));
}

}  // namespace
