// The finite-element state of a body, tested as laws: the spring and damper forces between two
// nodes, free fall of a finite-element box for every method, internal forces that leave the mean
// motion alone and die away with damping, and a rejected step that puts the nodes back.
#include "mechanics/fe_body_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/material.h"
#include "mechanics/runge_kutta.h"
#include "mechanics/simulator.h"
#include "scene/contact_point_set.h"
#include "scene/polyhedron.h"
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

// A contact force goes to the body's own touching vertices behind the point (seen along the
// force), in shares by depth; with none behind, it is dropped.
TEST_F(FEBodyTest, AContactForceGoesToTheTouchingVerticesBehindThePoint) {
  Set(&CScriptObject::SetDensity, value(8.0));
  CBox& box = Make<CBox>(ValueList{NumberArray({1, 1, 1})});
  Assign(box);
  box.UpdateWorldMesh();
  const std::vector<MeshVertex>& vertices = box.Mesh().Vertices();
  ContactPointSet contacts;
  contacts.sign = 1;
  // Every corner touches, filed under one of this body's faces; the other body's face (a
  // negative reference here) holds a point that must not count.
  for (std::size_t i = 0; i < vertices.size(); ++i)
    contacts.pointsByFace[1].insert(ContactPoint{static_cast<int>(i) + 1, vertices[i].world});
  contacts.pointsByFace[-1].insert(ContactPoint{1, Vector3{0, 0, 0}});
  CFEBodyState& state = *box.GetFEState();
  // Pushed down at a point 0.25 above the centre: the top corners are 0.25 behind it, the bottom
  // ones in front.
  state.ApplyForceAtPoint(Vector3{0, 0.25, 0}, Vector3{0, -8, 0}, contacts);
  for (std::size_t i = 0; i < vertices.size(); ++i)
    EXPECT_NEAR(state.NodeForces()[i].y, vertices[i].world.y > 0 ? -2.0 : 0.0, 1e-12) << i;
  // Pushed up from below the box: every corner is in front of the point, none behind it.
  const std::vector<Vector3> before = state.NodeForces();
  state.ApplyForceAtPoint(Vector3{0, -1, 0}, Vector3{0, 8, 0}, contacts);
  for (std::size_t i = 0; i < vertices.size(); ++i) EXPECT_EQ(state.NodeForces()[i].y, before[i].y) << i;
  // Seen as the other body of the set, only the point filed under the negative face is its own:
  // vertex 0 alone (a bottom corner, behind a point below the box) takes the force.
  contacts.sign = -1;
  ASSERT_EQ(vertices[0].world.y, -0.5);
  state.ApplyForceAtPoint(Vector3{0, -0.75, 0}, Vector3{0, -8, 0}, contacts);
  EXPECT_NEAR(state.NodeForces()[0].y, before[0].y - 8.0, 1e-12);
  for (std::size_t i = 1; i < vertices.size(); ++i) EXPECT_EQ(state.NodeForces()[i].y, before[i].y) << i;
}

}  // namespace
