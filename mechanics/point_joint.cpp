/*
 * Computes the joint's point force with a single pull.
 */
#include "mechanics/point_joint.h"

// With e.length 2, the frame point is (0, 0, 2).
Vector3 CPointJoint::ApplyPointForces(const Evaluation& e) {
  return PullPoint(e, Vector3{0, 0, e.length}, DependentAxisPoint(), false);
}
