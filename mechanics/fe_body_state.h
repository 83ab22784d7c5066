// The finite-element state of a body whose material has a finite-element type: the vertices of
// the body's mesh model become nodes with masses and velocities of their own, joined by springs
// along the mesh edges, so that the body deforms. The body owns the state and hands it the node
// forces and the steps of the run loop.
//
// Node i is vertex i of the mesh; its world position is the vertex's world position, and the
// model coordinates follow it through the body's inverse world matrix, so that the body's frame
// carries the mean motion and the model coordinates the deformation.
#pragma once

#include <utility>
#include <vector>

#include "script/math3d.h"

class CMechanicsBody;
class CPolyMesh;
struct ContactPointSet;
struct RungeKuttaMethod;

class CFEBodyState {
public:
  static constexpr int kRows = 5;

  // Builds the body's finite-element mesh and takes its edge lengths as rest lengths; the total
  // mass (kg) is shared out evenly over the nodes, which start with the body's velocity.
  CFEBodyState(CMechanicsBody& owner, double totalMass);

  // --- The body's velocity and the forces of one evaluation ---
  // The change of the body's velocity, given to every node (m/s).
  void AddVelocity(const Vector3& dv);
  // The spring and damper forces of every mesh edge.
  void EvaluateElementForces();
  // Each node's share of the body's weight.
  void AddGravity(const Vector3& g);
  // A force the rigid formulas gathered (connectors, joints, forces), in equal shares: the
  // nodes, not the body's frame, carry the linear motion.
  void SpreadForce(const Vector3& force);
  // A contact force shared out over the nodes that meet the contact, in the shares of
  // GetPointVelocity, its dampers (the set's) pulling on each node at its own velocity: it adds
  // up to the force, and the power it does on the nodes is at most force . (that velocity).
  void ApplyForceAtPoint(const Vector3& point, const Vector3& force, const ContactPointSet& contacts);
  // The velocity with which the body meets the contact: the mean of its nodes' velocities over
  // its faces inside the other body, by area, else over the contact's own face corners, by
  // nearness to the point.
  Vector3 GetPointVelocity(const Vector3& point, const ContactPointSet& contacts);

  // --- One step of the run loop (h = g_simStep) ---
  void BeginStep();
  void EvaluateStage(const RungeKuttaMethod& method, int row);
  void FinishStep(const RungeKuttaMethod& method);
  // Accepted: the nodes take the step and the mean displacement and velocity change, which move
  // the body's frame, come back. Rejected: the nodes return to the step's start.
  void CommitStep(bool rejected, Vector3& meanDisplacement, Vector3& meanVelocityChange);

  // What of the nodes is not finite after a step was finished: L"position", L"velocity" or
  // L"force", or null.
  const wchar_t* NonFiniteQuantity();

  // --- For the inspect pane and tests ---
  int NodeCount() const { return static_cast<int>(velocities_.size()); }
  // The largest eigenvalue of the springs' stiffness matrix over the nodes at rest, for springs
  // of 1 N/m: times the spring constant over a node's mass, the squared angular frequency of the
  // body's fastest vibration.
  double StiffestMode() const { return stiffestMode_; }
  const std::vector<Vector3>& NodeForces() const { return forces_; }
  const std::vector<Vector3>& NodeVelocities() const { return velocities_; }
  const std::vector<double>& RestLengths() const { return restLengths_; }

private:
  // The body rebuilds its mesh, then the lists follow it.
  void InitNodes();
  // Every list gets one entry per node or edge of the mesh as it stands; the nodes move with the
  // velocity and the edges rest at their current lengths.
  void SizeToMesh(const Vector3& velocity);
  // The mesh when its node and edge counts are still those of the state, else null: a mesh that
  // changed under the state (a new size) is left alone rather than read out of bounds.
  CPolyMesh* CurrentMesh();
  // The mesh's model coordinates from the world positions less the origin, through the body's
  // inverse world matrix.
  void RebaseModel(CPolyMesh& mesh, const Vector3& origin);
  // Finds stiffestMode_ for the mesh's rest shape.
  void FindStiffestMode(const CPolyMesh& mesh);
  // The nodes that meet the contact at the point and their shares, which add up to 1: the area
  // shares when the body has faces inside the other body, else the corner shares; none when
  // the contact has no face of this body. The list is the thread's scratch, good until the next
  // call on the thread.
  using NodeShares = std::vector<std::pair<int, double>>;
  const NodeShares& ContactShares(const Vector3& point, const ContactPointSet& contacts);
  // Fills shares with the corners of the faces inside the other body, each by the part of those
  // faces' area across the region's normal (the set's normal) that its hat function weighs: the
  // shares of a pressure on the faces, so that the normal force, which grows with the volume
  // inside, derives from a potential and does no work round a closed path of the nodes.
  void AreaShares(const CPolyMesh& mesh, const ContactPointSet& contacts, NodeShares& shares) const;
  // Fills shares with the corners of the contact's own faces, by nearness to the point; a corner
  // at the point alone.
  void CornerShares(const CPolyMesh& mesh, const Vector3& point, const ContactPointSet& contacts,
                    NodeShares& shares) const;
  // Stores the accelerations and velocities of stage row k.
  void StoreStage(int row);
  double NodeMass() const;

  CMechanicsBody& owner_;
  std::vector<Vector3> forces_;                   // N
  std::vector<Vector3> accelerationRows_[kRows];  // m/s^2
  std::vector<Vector3> velocityRows_[kRows];      // m/s
  std::vector<Vector3> savedPositions_;           // m, world
  std::vector<Vector3> savedVelocities_;          // m/s
  std::vector<Vector3> velocities_;               // m/s, world
  std::vector<double> restLengths_;               // m, one per edge
  double totalMass_ = 0.0;                        // kg
  int finishedStages_ = 0;                        // stage count of the step being finished
  double stiffestMode_ = 0.0;
};
