// What a body keeps from its placement between contact tests (its world box, its world matrix and
// the face planes of its world mesh) follows every way the placement changes: moved, turned,
// restored, set by its properties, written through the placement and reported, resized, carried
// along by its compound. A stale copy would let bodies pass through each other or push where
// they no longer touch. And the render thread reads whole placements while a run moves the bodies.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/class_instance.h"
#include "mechanics/material.h"
#include "mechanics/simulator.h"
#include "mechanics/sphere.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/vector3_ops.h"
#include "tests/mechanics/test_compound.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

constexpr double kTol = 1e-12;  // m: the boxes below are made from exact halves and quarter turns

class WorldCacheTest : public ::testing::Test {
protected:
  // The benchmark scenes' material: 1000 kg/m^3, 2e8 N/m^3, damping ratio 0.5.
  WorldCacheTest() {
    Set(&CScriptObject::SetDensity, material_, value(1000.0));
    Set(&CScriptObject::SetSpringConstant, material_, value(2e8));
    Set(&CScriptObject::SetDamperConstant, material_, value(0.5));
  }
  ~WorldCacheTest() override {
    for (auto& instance : instances_) instance->Reset();
  }
  static std::unique_ptr<CBox> MakeBox(std::initializer_list<double> size, std::initializer_list<double> position) {
    return std::make_unique<CBox>(ValueList{NumberArray(size), NumberArray(position)});
  }
  static void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object,
                  const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }
  CClassInstance& Compound(const std::vector<CScriptObject*>& members) { return MakeCompound(instances_, members); }
  void GiveMaterial(CMechanicsBody& body) {
    Set(&CScriptObject::SetMaterial, body, value(static_cast<CScriptObject*>(&material_)));
  }
  static void ExpectBounds(const BoundingBox& box, const Vector3& min, const Vector3& max) {
    EXPECT_NEAR(box.min.x, min.x, kTol);
    EXPECT_NEAR(box.min.y, min.y, kTol);
    EXPECT_NEAR(box.min.z, min.z, kTol);
    EXPECT_NEAR(box.max.x, max.x, kTol);
    EXPECT_NEAR(box.max.y, max.y, kTol);
    EXPECT_NEAR(box.max.z, max.z, kTol);
  }

  // A body the run sees: the root holds it in a variable, and it outlives the root. Identifiers
  // from 201 on.
  template <typename Body>
  Body& Hold(std::unique_ptr<Body> body) {
    Body& held = *body;
    held.id = 201 + static_cast<std::int32_t>(held_.size());
    started_.root.DeclareVariable(L"body" + std::to_wstring(held_.size()), value(&held), true);
    held_.push_back(std::move(body));
    return held;
  }

  CMaterial material_;
  CSimulator simulator_;
  std::vector<std::unique_ptr<CScriptObject>> held_;
  std::vector<std::unique_ptr<CBox>> bodies_;  // outlive the compounds
  CStartedRoot started_;
  // Made while the root runs, the compounds' member scopes register their factories with it: they
  // go first, so that the root's collection at its stop frees the factories they let go of.
  std::vector<std::unique_ptr<CClassInstance>> instances_;
};

struct PlacementChange {
  const char* name;
  std::function<void(CBox&)> change;
  Vector3 min, max;  // m: the world box after the change
};

// A 2 x 4 x 6 box at the origin, its world box asked for first, then changed.
TEST_F(WorldCacheTest, TheWorldBoxFollowsEveryChangeOfThePlacementOrTheSize) {
  const double quarter = std::numbers::pi / 2;
  const std::vector<PlacementChange> rows{
      {"moved", [](CBox& b) { b.Translate({1, 2, 3}, true); }, {0, 0, 0}, {2, 4, 6}},
      {"moved as a body", [](CBox& b) { b.TranslateBody({0, -1, 0}); }, {-1, -3, -3}, {1, 1, 3}},
      {"position set", [](CBox& b) { Set(&CScriptObject::SetPosition, b, NumberArray({5, 0, 0})); },
       {4, -2, -3}, {6, 2, 3}},
      {"turned a quarter about z", [&](CBox& b) { b.RotateAroundAxis({0, 0, 0}, {0, 0, 1}, quarter, true); },
       {-2, -1, -3}, {2, 1, 3}},
      {"turned half round as a body about a point",
       [](CBox& b) { b.RotateBodyAroundPoint({0, 3, 0}, {std::numbers::pi, 0, 0}); }, {-1, 4, -3}, {1, 8, 3}},
      {"orientation set", [](CBox& b) {
         Set(&CScriptObject::SetOrientation, b, NumberArray({0, 0.70710678118654752, 0, 0.70710678118654752}));
       }, {-3, -2, -1}, {3, 2, 1}},
      {"restored", [](CBox& b) {
         b.SavePlacement();
         b.Translate({7, 7, 7}, true);
         (void)b.GetWorldBounds();
         b.RestorePlacement();
       }, {-1, -2, -3}, {1, 2, 3}},
      {"written through the placement and reported", [](CBox& b) {
         b.GetPlacement()->position = Vector3{0, 10, 0};
         b.OnPlacementChanged();
       }, {-1, 8, -3}, {1, 12, 3}},
      {"resized", [](CBox& b) { Set(&CScriptObject::SetSize, b, NumberArray({2, 2, 2})); }, {-1, -1, -1}, {1, 1, 1}},
  };
  for (const PlacementChange& row : rows) {
    SCOPED_TRACE(row.name);
    auto box = MakeBox({2, 4, 6}, {0, 0, 0});
    ExpectBounds(box->GetWorldBounds(), {-1, -2, -3}, {1, 2, 3});
    row.change(*box);
    ExpectBounds(box->GetWorldBounds(), row.min, row.max);
  }
}

// The member's box and the compound's own (the members' boxes in its frame) follow the compound.
TEST_F(WorldCacheTest, ACompoundCarriesItsMembersWorldBoxesAlong) {
  // Kept by the fixture: the compound lets go of it when the fixture ends.
  CBox* member = bodies_.emplace_back(MakeBox({2, 2, 2}, {1, 0, 0})).get();
  CClassInstance& compound = Compound({member});
  ExpectBounds(member->GetWorldBounds(), {0, -1, -1}, {2, 1, 1});
  ExpectBounds(compound.GetWorldBounds(), {0, -1, -1}, {2, 1, 1});
  compound.Translate({0, 5, 0}, true);
  ExpectBounds(member->GetWorldBounds(), {0, 4, -1}, {2, 6, 1});
  ExpectBounds(compound.GetWorldBounds(), {0, 4, -1}, {2, 6, 1});
  // Half round about z through (0, 5, 0) the member goes from x = 1 to x = -1.
  compound.RotateAroundAxis({0, 5, 0}, {0, 0, 1}, std::numbers::pi, true);
  ExpectBounds(member->GetWorldBounds(), {-2, 4, -1}, {0, 6, 1});
}

// The world box is worked out from products shared by the corners, but it must be the box of the
// eight corners carried into the world one by one, to the bit: which pairs are tested may not
// change. Turns whose matrices hold zeros of both signs and entries a rounding step off zero, a
// ball and a flat box.
TEST_F(WorldCacheTest, TheWorldBoxHasTheBitsOfTheLocalBoxCarriedByTheWorldMatrix) {
  const double quarter = std::numbers::pi / 2;
  struct Turn {
    const char* name;
    Vector3 axis;
    double angle;  // rad
  };
  const std::vector<Turn> turns{{"none", {0, 0, 1}, 0.0},
                                {"a quarter about x", {1, 0, 0}, quarter},
                                {"half round about y", {0, 1, 0}, std::numbers::pi},
                                {"a third about (1, 1, 1)", {1, 1, 1}, 2 * std::numbers::pi / 3},
                                {"0.7 about (-0.3, 2, 0.5)", {-0.3, 2, 0.5}, 0.7}};
  std::vector<std::unique_ptr<CMechanicsBody>> bodies;
  bodies.push_back(MakeBox({0.2, 0.4, 0.6}, {1.5, -0.25, 3}));
  bodies.push_back(MakeBox({2, 0, 2}, {0, -1e-3, 0}));
  bodies.push_back(std::make_unique<CSphere>(ValueList{value(0.1), NumberArray({-2, 0.75, 1e5})}));
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    for (auto& body : bodies) {
      body->RotateAroundAxis(body->GetPlacement()->position, turn.axis, turn.angle, true);
      const BoundingBox local = body->GetLocalBounds();
      BoundingBox expected;
      for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                             (i & 4) ? local.max.z : local.min.z};
        BoundingBoxExtend(expected, Vec3TransformPoint(corner, *body->GetWorldMatrix()));
      }
      const BoundingBox world = body->GetWorldBounds();
      EXPECT_EQ(std::memcmp(&world, &expected, sizeof world), 0)
          << world.min.x << " " << world.min.y << " " << world.min.z << " / " << expected.min.x << " "
          << expected.min.y << " " << expected.min.z;
    }
  }
}

// Contact searches between moves: the bodies' world boxes, matrices and face planes must be the
// moved ones, or a box moved away would still be pushed and one moved in would pass through.
TEST_F(WorldCacheTest, ContactsFollowABodyMovedBetweenSearches) {
  auto floor = MakeBox({2, 2, 2}, {0, 0, 0});
  auto box = MakeBox({2, 2, 2}, {0, 3, 0});
  CSphere ball(ValueList{value(0.5), NumberArray({3, 0, 0})});
  GiveMaterial(*floor);
  GiveMaterial(*box);
  GiveMaterial(ball);
  EXPECT_EQ(floor->Collide(box.get()), 0);
  EXPECT_EQ(ball.Collide(floor.get()), 0);
  Set(&CScriptObject::SetPosition, *box, NumberArray({0, 1.9, 0}));
  ball.Translate({-1.6, 0, 0}, true);
  EXPECT_EQ(floor->Collide(box.get()), 2) << "moved into the floor";
  EXPECT_EQ(ball.Collide(floor.get()), 2) << "moved into the floor";
  // Raised to 2.3, the box clears the floor's top at 1 ...
  Set(&CScriptObject::SetPosition, *box, NumberArray({0, 2.3, 0}));
  EXPECT_EQ(floor->Collide(box.get()), 0);
  // ... until an eighth turn about z drops its lowest edge to 2.3 - sqrt(2) < 1.
  box->RotateAroundAxis({0, 2.3, 0}, {0, 0, 1}, std::numbers::pi / 4, true);
  EXPECT_EQ(floor->Collide(box.get()), 2) << "turned into the floor";
  box->Translate({0, 5, 0}, true);
  ball.Translate({5, 0, 0}, true);
  EXPECT_EQ(floor->Collide(box.get()), 0) << "moved away";
  EXPECT_EQ(ball.Collide(floor.get()), 0) << "moved away";
}

// A box and a ball dropped onto a floor while another thread reads their placements as the render
// thread does. Run under ThreadSanitizer: the run's moves, which take no lock, and the reads never
// race; every read is a placement the run made (between the floor and where they started).
TEST_F(WorldCacheTest, ARenderThreadReadsWholePlacementsWhileARunMovesTheBodies) {
  CBox& floor = Hold(MakeBox({4, 1, 4}, {0, -0.5, 0}));
  Set(&CScriptObject::SetStatic, floor, value(true));
  CBox& box = Hold(MakeBox({0.2, 0.2, 0.2}, {0, 0.3, 0}));
  CSphere& ball = Hold(std::make_unique<CSphere>(ValueList{value(0.1), NumberArray({1, 0.3, 0})}));
  for (CMechanicsBody* body : std::initializer_list<CMechanicsBody*>{&floor, &box, &ball}) GiveMaterial(*body);
  g_simTime = 0.0;
  g_simPrevTime = 0.0;
  g_simStep = 0.001;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      for (CGraphicObject* object : std::initializer_list<CGraphicObject*>{&box, &ball}) {
        const Matrix4 world = object->WorldMatrixCopy();
        Vector3 p;
        object->GetPositionVector(p);
        ASSERT_TRUE(world.m[13] > 0.0 && world.m[13] <= 0.3) << world.m[13];
        ASSERT_TRUE(p.y > 0.0 && p.y <= 0.3) << p.y;
      }
      ++reads;
    }
  });
  // The run starts once the reader reads (how many reads fall within it is up to the scheduler).
  while (reads.load() == 0) std::this_thread::yield();
  value ignored;
  simulator_.run(ignored, &started_.root, ValueList{value(0.5)});
  stop = true;
  reader.join();
  EXPECT_LT(box.Position().y, 0.2);
  EXPECT_LT(ball.Position().y, 0.2);
}

}  // namespace
