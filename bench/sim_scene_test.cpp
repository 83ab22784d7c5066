// The benchmark's scenes hold what they say, in both simulators: the grid's bodies where the grid
// puts them with nothing below the floor, the chain's links joined end to end at the start, and
// ODE's copy with as many bodies. No timing is tested.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "bench/ode_scene.h"
#include "bench/orx_scene.h"
#include "mechanics/joint.h"
#include "mechanics/mechanics_body.h"
#include "script/script_object.h"

namespace sim_bench {
namespace {

class SimBenchScene : public ::testing::Test {
protected:
  SimBenchScene() { dInitODE(); }
  ~SimBenchScene() override { dCloseODE(); }
};

struct GridCase {
  Shape shape;
  int count;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.count << " " << ShapeName(c.shape); }

class SimBenchGrid : public SimBenchScene, public ::testing::WithParamInterface<GridCase> {};

TEST_P(SimBenchGrid, PutsEveryBodyAtItsGridPointWithTheBenchMaterial) {
  const SceneLayout layout{GetParam().shape, GetParam().count};
  COrxScene scene;
  scene.Build(layout, L"SIM_RK4");
  const std::vector<CScriptObject*> bodies = scene.Objects(L"bodies");
  ASSERT_EQ(static_cast<int>(bodies.size()), layout.count);
  for (int i = 0; i < layout.count; ++i) {
    Vector3 p;
    bodies[i]->GetPositionVector(p);
    const Vector3 expected = GridPoint(i);
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.y, expected.y);
    EXPECT_EQ(p.z, expected.z);
    EXPECT_EQ(bodies[i]->AsTypeName(), layout.shape == Shape::kSpheres ? L"Sphere" : L"Box");
    CMechanicsBody* body = bodies[i]->AsMechanicsBody();
    ASSERT_NE(body, nullptr);
    value mass;
    const double volume = layout.shape == Shape::kSpheres ? 4.0 / 3.0 * std::numbers::pi * kRadius * kRadius * kRadius
                                                        : kEdge * kEdge * kEdge;
    EXPECT_NEAR(body->GetMass(mass).ToDouble(), kDensity * volume, 1e-12);
  }
  const EndState start = scene.Measure();
  EXPECT_NEAR(start.lowestCentre, kFirstLayer, 1e-12);
  EXPECT_EQ(start.linkError, 0.0);

  COdeScene ode(layout);
  EXPECT_EQ(ode.BodyCount(), layout.count);
  const EndState odeStart = ode.Measure();
  EXPECT_NEAR(odeStart.meanHeight, start.meanHeight, 1e-12);
  EXPECT_NEAR(odeStart.lowestCentre, start.lowestCentre, 1e-12);
}

// 250 bodies: two full layers and half a third.
INSTANTIATE_TEST_SUITE_P(Shapes, SimBenchGrid,
                         ::testing::Values(GridCase{Shape::kSpheres, 250}, GridCase{Shape::kBoxes, 250}),
                         [](const auto& row) { return std::string(ShapeName(row.param.shape)); });

// A grid comes to rest on the floor in both simulators, at mean heights within the check's 2 %:
// 100 spheres over 1 s (they land after 0.29 s).
TEST_F(SimBenchScene, SpheresComeToRestAtTheSameHeightInBoth) {
  const SceneLayout layout{Shape::kSpheres, 100};
  COrxScene scene;
  scene.Build(layout, L"SIM_RK4");
  const RunTimes times = scene.Run(1.0, 1e9);
  EXPECT_NEAR(times.simulated, 1.0, 1e-9);
  const EndState ours = scene.Measure();
  COdeScene ode(layout);
  ode.Run(1.0, 1e9);
  const EndState theirs = ode.Measure();
  EXPECT_GT(ours.lowestCentre, 0.0);
  EXPECT_NEAR(ours.meanHeight, theirs.meanHeight, 0.02 * theirs.meanHeight);
}

TEST_F(SimBenchScene, ChainLinksAreJoinedEndToEndAtTheStart) {
  const SceneLayout layout{Shape::kChain, kLinks};
  COrxScene scene;
  scene.Build(layout, L"SIM_RK4");
  const std::vector<CScriptObject*> links = scene.Objects(L"bodies");
  const std::vector<CScriptObject*> joints = scene.Objects(L"joints");
  ASSERT_EQ(static_cast<int>(links.size()), kLinks);
  ASSERT_EQ(static_cast<int>(joints.size()), kLinks);
  for (CScriptObject* joint : joints) {
    ASSERT_EQ(joint->AsTypeName(), L"PointJoint");
    EXPECT_TRUE(dynamic_cast<CJoint*>(joint)->IsAttached());
  }
  const EndState start = scene.Measure();
  EXPECT_LT(start.linkError, 1e-12);
  EXPECT_NEAR(start.meanHeight, kPivotHeight, 1e-12);
  // After a step the joints hold: the links part by far less than their length.
  scene.Run(kStep, 1e9);
  EXPECT_LT(scene.Measure().linkError, 1e-3 * kLinkLength);

  COdeScene ode(layout);
  EXPECT_EQ(ode.BodyCount(), kLinks);
  EXPECT_EQ(ode.JointCount(), kLinks);
  EXPECT_LT(ode.Measure().linkError, 1e-12);
}

}  // namespace
}  // namespace sim_bench
