// Instances of script classes as compound bodies, tested as laws: the compound moves as one rigid
// body with the summed mass and inertia of its members, forces on a member act on the whole,
// placement operations carry the members along.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "mechanics/class_instance.h"
#include "mechanics/material.h"
#include "mechanics/run_loop.h"
#include "mechanics/sim_collection.h"
#include "mechanics/simulator.h"
#include "scene/state_records.h"
#include "script/class_def.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/vector_builtins.h"
#include "tests/mechanics/test_body.h"
#include "tests/mechanics/test_compound.h"
#include "tests/support/fake_run_services.h"

namespace {

constexpr double kG = 9.81;

// A force element whose forces the test writes.
class CTestPush : public CScriptObject {
public:
  explicit CTestPush(std::int32_t objectId) { id = objectId; }
  std::wstring AsTypeName() override { return L"TestPush"; }
  void CollectSimulationObjects(CSimCollection& collection) override { collection.forceElements[id] = this; }
  void ApplyForces() override { apply(); }
  std::function<void()> apply = [] {};
};

void ExpectNear(const Vector3& a, const Vector3& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CompoundBodyTest : public ::testing::Test {
protected:
  CompoundBodyTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    value ignored;
    simulator_.SetMethod(ignored, value(4), false);
  }
  // The instances let go of their members and the root of the instances before they are deleted.
  void TearDown() override {
    for (auto& instance : instances_) instance->Reset();
    started_.root.Clear();
  }

  // A new instance whose member scope holds the bodies as `var` members.
  CClassInstance& Compound(const std::vector<CScriptObject*>& members) { return MakeCompound(instances_, members); }
  void Hold(const wchar_t* name, CScriptObject& object) {
    started_.root.DeclareVariable(name, value(&object), true);
  }
  // The mass and the inertia of a solid ball of radius 0.1.
  static void SetMass(CMechanicsBody& body, double m) {
    value ignored;
    body.SetMass(ignored, value(m), false);
    const double i = 0.4 * m * 0.01;
    value diagonal;
    body.SetRotMass(ignored, SetVectorArray(diagonal, Vector3{i, i, i}), false);
  }
  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &started_.root, ValueList{value(duration)});
  }
  // Linear momentum of the bodies from their points' velocities (members report their root's).
  static Vector3 Momentum(const std::vector<CTestBody*>& bodies) {
    Vector3 p{0, 0, 0};
    for (CTestBody* body : bodies) {
      value m;
      body->GetMass(m);
      p += body->GetPointVelocity(body->GetWorldCenterOfMass()) * m.ToDouble();
    }
    return p;
  }

  // Members outlive the root and the instances that hold them; the material outlives its bodies.
  CMaterial steel_;
  CTestBody a_{501};
  CTestBody b_{502};
  CTestBody c_{503};
  CTestBody d_{504};
  CTestPush push_{600};
  CSimulator simulator_;
  CStartedRoot started_;
  std::vector<std::unique_ptr<CClassInstance>> instances_;
};

TEST_F(CompoundBodyTest, MassAndInertiaAreTheMembersSummedInTheInstanceFrame) {
  a_.PlaceAt({4, 0, 0});
  b_.PlaceAt({6, 0, 0});
  SetMass(a_, 1.0);
  SetMass(b_, 3.0);
  CClassInstance& compound = Compound({&a_, &b_});
  compound.GetPlacement()->position = Vector3{5, 0, 0};
  compound.OnPlacementChanged();

  const double member = 0.4 * 0.01;  // a ball's own inertia per kg, radius 0.1
  auto check = [&] {
    const CMassProperties& record = compound.GetMassProperties();
    EXPECT_NEAR(record.mass, 4.0, 1e-12);
    // Centre at x = 5.5: the arms are 1.5 and 0.5.
    EXPECT_NEAR(record.ixx, 4 * member, 1e-12);
    EXPECT_NEAR(record.iyy, 4 * member + 1 * 1.5 * 1.5 + 3 * 0.5 * 0.5, 1e-12);
    EXPECT_NEAR(record.izz, record.iyy, 1e-12);
    EXPECT_NEAR(record.ixy, 0.0, 1e-12);
  };
  check();
  ExpectNear(compound.GetWorldCenterOfMass(), {5.5, 0, 0}, 1e-12);
  // A member reports its compound's record.
  EXPECT_EQ(a_.GetMassProperties().mass, 4.0);

  // Turned a quarter about z and recomputed: the same record in the instance's own axes, and the
  // centre turned with it.
  value ignored;
  compound.rotate(ignored, &started_.root, {value(0), value(0), value(std::numbers::pi / 2)});
  compound.InvalidateMassProperties(true);
  check();
  ExpectNear(compound.GetWorldCenterOfMass(), {5, 0.5, 0}, 1e-12);
  ExpectNear(b_.At(), {5, 1, 0}, 1e-12);

  value volume;
  compound.GetVolume(volume);
  EXPECT_NEAR(volume.ToDouble(), 2 * a_.ComputeVolume(), 1e-15);
}

TEST_F(CompoundBodyTest, ACompoundFallsLikeOneBodyOfTheSummedMass) {
  a_.PlaceAt({-1, 10, 0});
  b_.PlaceAt({1, 10, 0});
  SetMass(a_, 1.0);
  SetMass(b_, 3.0);
  CClassInstance& compound = Compound({&a_, &b_});
  Hold(L"compound", compound);

  CSimCollection collection;
  started_.root.CollectSimulationObjects(collection, true);
  EXPECT_EQ(collection.bodies.size(), 3u);
  ASSERT_EQ(collection.integratedBodies.size(), 1u);
  EXPECT_EQ(collection.integratedBodies.begin()->second, &compound);

  Run(1.0);
  const double y = 10 - 0.5 * kG;
  ExpectNear(a_.At(), {-1, y, 0}, 1e-9);
  ExpectNear(b_.At(), {1, y, 0}, 1e-9);
  EXPECT_NEAR(compound.GetVelocity().linear.y, -kG, 1e-9);
  EXPECT_NEAR(a_.GetPointVelocity(a_.At()).y, -kG, 1e-9);
  // Nothing turns a body falling under gravity alone.
  EXPECT_NEAR(compound.GetPlacement()->orientation.w, 1.0, 1e-12);
}

// A force kept square to the arm of one member turns the whole compound about its centre at
// the constant rate torque / inertia.
TEST_F(CompoundBodyTest, AForceOnAMemberOffTheCentreTurnsTheWhole) {
  a_.PlaceAt({-1, 10, 0});
  b_.PlaceAt({1, 10, 0});
  SetMass(a_, 1.0);
  SetMass(b_, 1.0);
  CClassInstance& compound = Compound({&a_, &b_});
  const double force = 0.5;
  push_.apply = [&] {
    const Vector3 arm = b_.At() - compound.GetWorldCenterOfMass();
    b_.ApplyForceAtPoint(Vec3Cross(Vector3{0, 0, 1}, arm) * (force / Vec3Length(arm)), b_.At());
  };
  Hold(L"compound", compound);
  Hold(L"push", push_);
  const double inertia = 2 * 0.4 * 0.01 + 2 * 1.0;
  const double alpha = force * 1.0 / inertia;
  Run(1.0);
  EXPECT_NEAR(compound.GetVelocity().angular.z, alpha, 1e-9);
  double angle = 0;
  Vector3 axis;
  QuaternionToAxisAngle(compound.GetPlacement()->orientation, &angle, &axis);
  EXPECT_NEAR(angle * axis.z, 0.5 * alpha, 1e-9);
  // The members keep their distance to the centre and lie on the turned arm.
  const Vector3 c = compound.GetWorldCenterOfMass();
  const Vector3 arm = b_.At() - c;
  EXPECT_NEAR(Vec3Length(arm), 1.0, 1e-12);
  EXPECT_NEAR(std::atan2(arm.y, arm.x), 0.5 * alpha, 1e-9);
  ExpectNear(a_.At() - c, arm * -1.0, 1e-12);
}

// Two compounds pushed apart by equal and opposite forces on their members: the momentum of all
// four balls changes by gravity's impulse alone.
TEST_F(CompoundBodyTest, MomentumIsConservedBetweenCompounds) {
  a_.PlaceAt({-1, 0, 0});
  b_.PlaceAt({-1, 1, 0});
  c_.PlaceAt({1, 0, 0});
  d_.PlaceAt({2, 0, 1});
  SetMass(a_, 1.0);
  SetMass(b_, 2.0);
  SetMass(c_, 3.0);
  SetMass(d_, 0.5);
  CClassInstance& left = Compound({&a_, &b_});
  CClassInstance& right = Compound({&c_, &d_});
  push_.apply = [&] {
    const Vector3 f = (d_.At() - b_.At()) * 0.3;
    d_.ApplyForceAtPoint(f, d_.At());
    b_.ApplyForceAtPoint(f * -1.0, b_.At());
  };
  Hold(L"left", left);
  Hold(L"right", right);
  Hold(L"push", push_);
  const std::vector<CTestBody*> balls{&a_, &b_, &c_, &d_};
  const Vector3 before = Momentum(balls);
  Run(2.0);
  const Vector3 after = Momentum(balls);
  ExpectNear(after - before, Vector3{0, -6.5 * kG * 2.0, 0}, 1e-9);
  // Both compounds turn: the forces act off their centres.
  EXPECT_GT(std::fabs(left.GetVelocity().angular.z), 1e-3);
  EXPECT_GT(Vec3Length(right.GetVelocity().angular), 1e-3);
}

TEST_F(CompoundBodyTest, MembersOfOneCompoundNeverCollide) {
  a_.touching = b_.touching = [](double) { return true; };
  CClassInstance& compound = Compound({&a_, &b_});
  c_.touching = [](double) { return true; };
  c_.PlaceAt({0, 0.05, 0});
  Hold(L"compound", compound);
  Hold(L"c", c_);
  CSimCollection collection;
  started_.root.CollectSimulationObjects(collection, true);
  DetectContacts(started_.root, collection);
  // Only the pairs across the compound's edge: (a, c) and (b, c).
  ASSERT_EQ(started_.root.contacts.size(), 2u);
  for (const auto& [key, entry] : started_.root.contacts) EXPECT_EQ(key.second, c_.id);
}

TEST_F(CompoundBodyTest, PlacementOperationsCarryTheMembers) {
  a_.PlaceAt({1, 0, 0});
  b_.PlaceAt({0, 2, 0});
  CClassInstance& compound = Compound({&a_, &b_});
  value ignored;
  compound.move(ignored, &started_.root, {value(1), value(1), value(1)});
  ExpectNear(compound.Position(), {1, 1, 1}, 1e-15);
  ExpectNear(a_.At(), {2, 1, 1}, 1e-15);
  // A half turn about the z line through the instance's position.
  compound.RotateAroundAxis({1, 1, 1}, {0, 0, 1}, std::numbers::pi, true);
  ExpectNear(a_.At(), {0, 1, 1}, 1e-12);
  ExpectNear(b_.At(), {1, -1, 1}, 1e-12);
  compound.MirrorInPlane({0, 0, 0}, {0, 0, 1});
  ExpectNear(a_.At(), {0, 1, -1}, 1e-12);
  ExpectNear(compound.Position(), {1, 1, -1}, 1e-12);
}

// Compounds inside compounds: the outer one is the root of all, and an inner instance that holds
// its outer one does not move it a second time.
TEST_F(CompoundBodyTest, NestedCompoundsMoveOnceAndShareTheRoot) {
  a_.PlaceAt({1, 0, 0});
  b_.PlaceAt({-1, 0, 0});
  SetMass(a_, 1.0);
  SetMass(b_, 1.0);
  CClassInstance& inner = Compound({&a_});
  CClassInstance& outer = Compound({&inner, &b_});
  inner.GetMemberScope()->DeclareVariable(L"owner", value(static_cast<CScriptObject*>(&outer)), false);
  EXPECT_EQ(outer.GetParentBody(), nullptr);  // never a part of its own part
  EXPECT_EQ(a_.GetRootBody(), &outer);
  EXPECT_NEAR(outer.GetMassProperties().mass, 2.0, 1e-12);
  value ignored;
  outer.move(ignored, &started_.root, {value(0), value(3), value(0)});
  ExpectNear(outer.Position(), {0, 3, 0}, 1e-15);
  ExpectNear(inner.Position(), {0, 3, 0}, 1e-15);
  ExpectNear(a_.At(), {1, 3, 0}, 1e-15);
  ExpectNear(b_.At(), {-1, 3, 0}, 1e-15);
  // The walks over the members end where the circle closes.
  Hold(L"outer", outer);
  CSimCollection collection;
  started_.root.CollectSimulationObjects(collection, true);
  EXPECT_EQ(collection.integratedBodies.size(), 1u);
  EXPECT_EQ(collection.bodies.size(), 4u);
  RecordedFrame frame;
  outer.RecordChanges(frame);
  EXPECT_EQ(frame.records.size(), 4u);
}

TEST_F(CompoundBodyTest, MechanicsSettingsReachTheMembers) {
  CClassInstance& compound = Compound({&a_, &b_});
  steel_.id = 700;
  steel_.SetArguments(ValueList{value(8000.0)});
  value result;
  compound.SetMaterial(result, value(static_cast<CScriptObject*>(&steel_)), false);
  EXPECT_EQ(a_.GetMaterialObject(), &steel_);
  EXPECT_NEAR(compound.GetMassProperties().mass, 2 * 8000 * a_.ComputeVolume(), 1e-9);
  compound.SetStatic(result, value(true), false);
  EXPECT_TRUE(a_.IsStatic() && b_.IsStatic() && compound.IsStatic());
  compound.SetDetectCollision(result, value(3), false);
  EXPECT_EQ(b_.GetDetectMask(), 3);
  // A member leaving takes its mass along.
  b_.SetParentBody(nullptr, true);
  EXPECT_NEAR(compound.GetMassProperties().mass, 8000 * a_.ComputeVolume(), 1e-9);
}

}  // namespace
