// Simulated seconds per wall-clock second for scenes of 10, 100 and 1000 balls dropped in a grid
// onto a floor, in Orrikan's simulator (Euler and RK4, fixed step 0.001 s) and in ODE (quick
// step, the same step), one run each. The mean height at the end shows that both let the balls
// land and settle the same way.
//
// Usage: orx-sim-bench [simulated seconds, default 1]
#include <ode/ode.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/sim_bodies.h"
#include "mechanics/material.h"
#include "mechanics/simulator.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/support/fake_run_services.h"

namespace {

constexpr double kRadius = 0.1;     // m
constexpr double kDensity = 1000;   // kg/m^3
constexpr double kStep = 0.001;     // s
constexpr double kSpacing = 0.3;    // m between grid points
constexpr double kFriction = 0.5;

// Grid point i of n: rows of 10 along x, ten rows along z, then layers upwards.
Vector3 GridPoint(int i) {
  return Vector3{(i % 10) * kSpacing, 0.5 + (i / 100) * kSpacing, ((i / 10) % 10) * kSpacing};
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
  double rate = 0.0;        // simulated seconds per wall second
  double meanHeight = 0.0;  // m, at the end
};

// --- Orrikan ---

Figures RunOrrikan(int count, int method, double duration) {
  CStartedRoot started;
  CRootContext& root = started.root;
  CMaterial material;
  material.id = 1;
  // Density, contact spring constant (N/m^3 of overlap), damping ratio, friction.
  material.SetArguments(ValueList{value(kDensity), value(2e8), value(0.5), value(kFriction)});
  value ignored;
  const value materialValue(static_cast<CScriptObject*>(&material));
  auto floor = std::make_unique<CBenchFloor>(2, 100.0);
  floor->SetMaterial(ignored, materialValue, false);
  root.DeclareVariable(L"floor", value(static_cast<CScriptObject*>(floor.get())), true);
  std::vector<std::unique_ptr<CBenchBall>> balls;
  for (int i = 0; i < count; ++i) {
    balls.push_back(std::make_unique<CBenchBall>(10 + i, kRadius));
    balls.back()->PlaceAt(GridPoint(i));
    balls.back()->SetMaterial(ignored, materialValue, false);
    root.DeclareVariable(L"ball" + std::to_wstring(i), value(static_cast<CScriptObject*>(balls.back().get())), true);
  }
  CSimulator simulator;
  simulator.SetMethod(ignored, value(static_cast<std::int32_t>(method)), false);
  simulator.SetStepsize(ignored, value(kStep), false);
  g_simTime = 0.0;
  const auto start = std::chrono::steady_clock::now();
  simulator.run(ignored, &root, ValueList{value(duration)});
  const double wall = Seconds(std::chrono::steady_clock::now() - start);
  Figures figures{g_simTime / wall, 0.0};
  for (auto& ball : balls) figures.meanHeight += ball->At().y / count;
  root.Clear();  // the root lets go of the bodies before they go
  return figures;
}

// --- ODE ---

struct OdeScene {
  dWorldID world;
  dJointGroupID contacts;
};

void NearCallback(void* data, dGeomID a, dGeomID b) {
  auto* scene = static_cast<OdeScene*>(data);
  dContact contact{};
  if (dCollide(a, b, 1, &contact.geom, sizeof(dContact)) == 0) return;
  contact.surface.mode = dContactSoftERP | dContactSoftCFM;
  contact.surface.mu = kFriction;
  contact.surface.soft_erp = 0.2;
  contact.surface.soft_cfm = 1e-5;
  dJointID joint = dJointCreateContact(scene->world, scene->contacts, &contact);
  dJointAttach(joint, dGeomGetBody(a), dGeomGetBody(b));
}

Figures RunOde(int count, double duration) {
  OdeScene scene{dWorldCreate(), dJointGroupCreate(0)};
  dWorldSetGravity(scene.world, 0, -9.81, 0);
  dSpaceID space = dHashSpaceCreate(nullptr);
  dCreatePlane(space, 0, 1, 0, 0);
  std::vector<dBodyID> bodies;
  for (int i = 0; i < count; ++i) {
    dBodyID body = dBodyCreate(scene.world);
    dMass mass;
    dMassSetSphere(&mass, kDensity, kRadius);
    dBodySetMass(body, &mass);
    const Vector3 p = GridPoint(i);
    dBodySetPosition(body, p.x, p.y, p.z);
    dGeomSetBody(dCreateSphere(space, kRadius), body);
    bodies.push_back(body);
  }
  const int steps = static_cast<int>(std::lround(duration / kStep));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    dSpaceCollide(space, &scene, &NearCallback);
    dWorldQuickStep(scene.world, kStep);
    dJointGroupEmpty(scene.contacts);
  }
  const double wall = Seconds(std::chrono::steady_clock::now() - start);
  Figures figures{steps * kStep / wall, 0.0};
  for (dBodyID body : bodies) figures.meanHeight += dBodyGetPosition(body)[1] / count;
  dJointGroupDestroy(scene.contacts);
  dSpaceDestroy(space);
  dWorldDestroy(scene.world);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const double duration = argc > 1 ? std::atof(argv[1]) : 1.0;
  dInitODE();
  std::printf("simulated %.3g s per scene, step %.3g s; figures in simulated seconds per wall second "
              "(mean ball height at the end, m)\n",
              duration, kStep);
  std::printf("%8s  %22s  %22s  %22s\n", "balls", "Orrikan Euler", "Orrikan RK4", "ODE quick step");
  for (int count : {10, 100, 1000}) {
    const Figures euler = RunOrrikan(count, 1, duration);
    const Figures rk4 = RunOrrikan(count, 4, duration);
    const Figures ode = RunOde(count, duration);
    std::printf("%8d  %12.3f (%6.3f)  %12.3f (%6.3f)  %12.3f (%6.3f)\n", count, euler.rate, euler.meanHeight,
                rk4.rate, rk4.meanHeight, ode.rate, ode.meanHeight);
    std::fflush(stdout);
  }
  dCloseODE();
  return 0;
}
