// Zoom to fit gathers the scene's box on the user-interface thread while a run may be moving and
// deforming the bodies on the run's threads: it reads only what the bodies publish, never the
// meshes and caches the run is writing (ThreadSanitizer watches the threaded case). With no run
// going, the box it frames is, to the bit, the union of the world boxes the run itself uses: for a
// scene just built, after a run, for a finite-element box the run deformed and for the members of
// a compound body.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "mechanics/box.h"
#include "mechanics/class_instance.h"
#include "mechanics/cylinder.h"
#include "mechanics/hollow_cylinder.h"
#include "mechanics/material.h"
#include "mechanics/simulator.h"
#include "mechanics/sphere.h"
#include "mechanics/spring.h"
#include "scene/render_view.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/mechanics/test_compound.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

// Sets an environment variable for the life of the object, then takes it away again.
class CScopedEnvironment {
public:
  CScopedEnvironment(const char* name, const char* text) : name_(name) { setenv(name, text, 1); }
  ~CScopedEnvironment() { unsetenv(name_); }
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
  const char* name_;
};

void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object, const value& v) {
  value ignored;
  (object.*setter)(ignored, v, false);
}

bool SameBits(const BoundingBox& a, const BoundingBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Text(const BoundingBox& box) {
  return "(" + std::to_string(box.min.x) + ", " + std::to_string(box.min.y) + ", " + std::to_string(box.min.z) +
         ") .. (" + std::to_string(box.max.x) + ", " + std::to_string(box.max.y) + ", " +
         std::to_string(box.max.z) + ")";
}

class ZoomToFitRunTest : public ::testing::Test {
protected:
  // The benchmark scenes' material, and a finite-element one of corners (type 7) made from it.
  ZoomToFitRunTest() {
    g_simTime = 0.0;
    g_simPrevTime = 0.0;
    g_simStep = 0.001;
    for (CMaterial* material : {&rigid_, &soft_}) material->SetArguments(NumberArguments({1000, 2e8, 0.5, 0.5}));
    Set(&CScriptObject::SetType, soft_, value(7));
    Set(&CScriptObject::SetFeSpringConstant, soft_, value(1e5));
    Set(&CScriptObject::SetFeDamperConstant, soft_, value(0.2));
    view_.OnCreate();
    view_.OnSize(64, 48);
    view_.OnStart();
    // As while a script runs: the view draws only the frames a script waits for.
    view_.SetRenderingEnabled(false);
  }
  ~ZoomToFitRunTest() override {
    {
      CMutexLock lock(g_renderViewMutex);
      for (CGraphicObject* object : shown_) view_.RemoveObject(object);
    }
    view_.OnDestroy();
    for (auto& instance : instances_) instance->Reset();
  }

  // A drawn object the run sees: the root holds it in a variable, the view draws it. Identifiers
  // from 201 on.
  template <typename Object>
  Object& Show(std::unique_ptr<Object> object) {
    Object& shown = *object;
    shown.id = 201 + static_cast<std::int32_t>(held_.size());
    started_.root.DeclareVariable(L"object" + std::to_wstring(held_.size()), value(&shown), true);
    held_.push_back(std::move(object));
    {
      CMutexLock lock(g_renderViewMutex);
      view_.AddObject(&shown);
    }
    shown_.push_back(&shown);
    return shown;
  }
  template <typename Body>
  Body& ShowBody(std::unique_ptr<Body> body, CMaterial& material) {
    Body& shown = Show(std::move(body));
    Set(&CScriptObject::SetMaterial, shown, value(static_cast<CScriptObject*>(&material)));
    bodies_.push_back(&shown);
    return shown;
  }
  CBox& ShowBox(std::initializer_list<double> size, std::initializer_list<double> position,
                CMaterial* material = nullptr) {
    return ShowBody(std::make_unique<CBox>(ValueList{NumberArray(size), NumberArray(position)}),
                    material ? *material : rigid_);
  }
  CSphere& ShowBall(double radius, std::initializer_list<double> position) {
    return ShowBody(std::make_unique<CSphere>(ValueList{value(radius), NumberArray(position)}), rigid_);
  }

  // A static floor, a box, a cylinder and a ball falling onto it, a spring between the box and
  // the ball, and a finite-element box standing on the floor, which its weight squashes.
  CBox& BuildScene() {
    Set(&CScriptObject::SetStatic, ShowBox({4, 1, 4}, {0, -0.5, 0}), value(true));
    CBox& box = ShowBox({0.2, 0.2, 0.2}, {1, 0.3, 0});
    ShowBody(std::make_unique<CCylinder>(ValueList{NumberArray({0.1, 0.1, 0.3}), NumberArray({0, 0.3, 1.2})}),
             rigid_);
    CSphere& ball = ShowBall(0.1, {-1, 0.3, 0});
    Show(std::make_unique<CSpring>(ValueList{value(static_cast<CScriptObject*>(&box)), NumberArray({0, 0, 0}),
                                             value(static_cast<CScriptObject*>(&ball)), NumberArray({0, 0, 0})}));
    return ShowBox({1, 1, 1}, {0, 0.5, 0}, &soft_);
  }

  void Run(double duration) {
    value ignored;
    simulator_.run(ignored, &started_.root, ValueList{value(duration)});
  }

  // The run's own world boxes of the bodies, united in the order the view holds them, next to the
  // box zoom to fit frames; every body's drawn box is its world box.
  void ExpectTheRunsBoxes(const char* when) {
    BoundingBox expected;
    BoundingBoxSetEmpty(expected);
    for (CMechanicsBody* body : bodies_) {
      const BoundingBox world = body->GetWorldBounds();
      BoundingBox drawn;
      dynamic_cast<CRenderObject*>(body)->GetBoundingBox(drawn);
      EXPECT_TRUE(SameBits(drawn, world)) << when << ", body " << body->id << ": "
                                          << Text(drawn) << " drawn, " << Text(world) << " in the run";
      BoundingBoxUnion(expected, world);
    }
    const BoundingBox scene = view_.GetSceneBounds();
    EXPECT_TRUE(SameBits(scene, expected)) << when << ": " << Text(scene) << " framed, " << Text(expected);
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CRenderView view_;
  CMaterial rigid_;
  CMaterial soft_;
  CSimulator simulator_;
  std::vector<std::unique_ptr<CScriptObject>> held_;
  std::vector<CGraphicObject*> shown_;
  std::vector<CMechanicsBody*> bodies_;
  CStartedRoot started_;
  // Made while the root runs, the compounds' member scopes register their factories with it: they
  // go first, so that the root's collection at its stop frees the factories they let go of.
  std::vector<std::unique_ptr<CClassInstance>> instances_;
};

// Another thread zooms to fit again and again while a run on several threads moves the rigid
// bodies and deforms the finite-element box. Under ThreadSanitizer nothing races; every box it
// frames holds the floor, which does not move, and no more than the scene can reach.
TEST_F(ZoomToFitRunTest, AnotherThreadZoomsToFitWhileARunMovesAndDeformsTheBodies) {
  // Every loop over the bodies and every contact search spread over the worker threads.
  const CScopedEnvironment threads("ORX_THREADS", "3");
  const CScopedEnvironment fewPairs("ORX_THREADS_MIN_PAIRS", "1");
  const CScopedEnvironment fewBodies("ORX_THREADS_MIN_BODIES", "1");
  CBox& soft = BuildScene();
  std::atomic<bool> stop{false};
  std::atomic<int> zooms{0};
  std::thread ui([&] {
    while (!stop) {
      const BoundingBox box = view_.GetSceneBounds();
      ASSERT_TRUE(box.min.x == -2.0 && box.min.y == -1.0 && box.min.z == -2.0) << Text(box);
      ASSERT_TRUE(box.max.x == 2.0 && box.max.z == 2.0) << Text(box);
      ASSERT_TRUE(box.max.y > 0.9 && box.max.y < 1.1) << Text(box);
      ASSERT_GT(view_.ZoomToFit(), 0.0f);
      ++zooms;
    }
  });
  // The run starts once the other thread zooms (how many zooms fall within it is up to the
  // scheduler).
  while (zooms.load() == 0) std::this_thread::yield();
  Run(0.1);
  stop = true;
  ui.join();
  // The run's weight squashed the finite-element box: its top is no longer at 1 m.
  BoundingBox drawn;
  soft.GetBoundingBox(drawn);
  EXPECT_LT(drawn.max.y, 1.0);
  ExpectTheRunsBoxes("after the run");
}

// With no run going: the scene as built, its bodies moved, turned and resized by the script, after
// a run, and after a compound body carried its members elsewhere.
TEST_F(ZoomToFitRunTest, WithoutARunZoomToFitFramesTheWorldBoxesTheRunUses) {
  CBox& soft = BuildScene();
  CHollowCylinder& tube = ShowBody(
      std::make_unique<CHollowCylinder>(ValueList{NumberArray({0.3, 0.2, 0.4}), NumberArray({0.2, 0.1, 0.4})}),
      rigid_);
  tube.Translate({-1, 0.5, 1}, true);
  ExpectTheRunsBoxes("as built");

  CBox& box = dynamic_cast<CBox&>(*bodies_[1]);
  box.RotateAroundAxis({1, 0.3, 0}, {0, 1, 1}, 0.4, true);
  Set(&CScriptObject::SetSize, tube, NumberArray({0.5, 0.2, 0.6}));
  Set(&CScriptObject::SetSize, *bodies_[2], NumberArray({0.2, 0.1, 0.5}));
  ExpectTheRunsBoxes("moved, turned and resized");

  Run(0.1);
  ExpectTheRunsBoxes("after a run");
  BoundingBox squashed;
  soft.GetBoundingBox(squashed);
  EXPECT_LT(squashed.max.y, 1.0) << "the run deformed the finite-element box";

  CClassInstance& pair = MakeCompound(instances_, {&box, bodies_[3]});
  pair.Translate({0.5, 2, -0.5}, true);
  pair.RotateAroundAxis({0, 2, 0}, {1, 0, 0}, std::numbers::pi / 3, true);
  ExpectTheRunsBoxes("after the compound moved");
}

}  // namespace
