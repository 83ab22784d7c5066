// A benchmark scene in ODE 0.16: the same bodies, masses and layout as the Orrikan scene, stepped
// with the quick-step solver (20 iterations), contacts found in a hash space with box and sphere
// geoms, up to 4 per pair, and made as soft and as rough as Orrikan's contact spring, damper and
// friction (see ode_scene.cpp for the mapping). The chain's links hang on ball joints.
#pragma once

#include <ode/ode.h>

#include <vector>

#include "bench/orx_scene.h"
#include "bench/sim_scene.h"

namespace sim_bench {

class COdeScene {
public:
  // Call dInitODE first.
  explicit COdeScene(const SceneLayout& layout);
  ~COdeScene();
  COdeScene(const COdeScene&) = delete;
  COdeScene& operator=(const COdeScene&) = delete;

  // The steps of the duration, stopped after the step that passes the budget (wall s).
  RunTimes Run(double duration, double budget);
  // The mean and lowest centre height and the largest joint's gap (m).
  EndState Measure() const;
  // The largest link error over a run of the duration, measured after every step, untimed.
  double MaxLinkError(double duration);
  int BodyCount() const { return static_cast<int>(bodies_.size()); }
  int JointCount() const { return static_cast<int>(joints_.size()); }

private:
  void BuildGrid(const SceneLayout& layout);
  void BuildChain();
  void Step();
  double LinkError() const;
  static void NearCallback(void* data, dGeomID a, dGeomID b);

  dWorldID world_;
  dSpaceID space_;
  dJointGroupID contacts_;
  Shape shape_;
  std::vector<dBodyID> bodies_;
  std::vector<dJointID> joints_;
};

}  // namespace sim_bench
