// The connector base of `Force`, `Spring` and `Damper`: a line between a point fixed to each of two
// bodies that pushes the two bodies with equal and opposite forces at those points. The kinds
// differ only in the force they compute from the two ends; the base attaches the bodies, applies
// the force, and draws, records and exports the line.
//
// Threads: the script thread attaches, applies forces and detaches; the render thread reads the
// bodies to draw the line. The body pointers are atomic, and a body released by a reset stays
// alive until the render thread has finished the frame: garbage collection removes an object
// from the render view, under g_renderListMutex which every frame holds, before it deletes it.
#pragma once

#include <atomic>

#include "scene/vb.h"

class CMechanicsBody;

class CConnector : public CVB {
public:
  // (body A, offset A, body B, offset B), offsets in each body's local coordinates. E107 for
  // another count, then E112 for offset 2 and 4, then E124 for body 1 and 3, each with "attach".
  explicit CConnector(const ValueList& args);
  // Releases the bodies.
  ~CConnector() override;

  // --- Object model ---
  // Detaches both bodies for good, clears the applied force and the bindings.
  void Reset() override;
  // A force element of the run, attached or not.
  void CollectSimulationObjects(CSimCollection& collection) override;
  // The kind's force F on body A at its point and -F on body B at its point.
  void ApplyForces() override;
  // Functions of two parameters receive the attached bodies, A first; others nothing.
  ValueList BindingArguments(const CMemberRef& source) override;
  // The visual items, then the two bodies and the kind's parameters (inspect modes 0 and 4).
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // While attached: a material record when the colour changed, then the two ends in every frame.
  void RecordChanges(RecordedFrame& frame) override;
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table ---
  // The two ends in world coordinates; nothing while detached.
  void BuildGeometry(DrawnVertex* vertices) override;
  // One line between the ends; nothing while detached (no stale line from before the reset).
  void Draw(platform::gfx::Device* device) override;
  // The box around the two ends; the empty box while detached.
  void GetBoundingBox(BoundingBox& box) override;

  // --- Script members ---
  value& GetAppliedForce(value& result) override;
  value& GetLength(value& result) override;

  // --- For the kinds and tests ---
  bool IsAttached() const { return bodyA_.load() && bodyB_.load(); }
  // The force last applied to body A (N, world axes).
  const Vector3& AppliedForce() const { return appliedForce_; }

protected:
  // The force on body A for the ends pA and pB (world coordinates), or false when nothing is
  // applied this time (the applied force then keeps its value).
  virtual bool ComputeForce(CMechanicsBody& a, CMechanicsBody& b, const Vector3& pA, const Vector3& pB,
                            Vector3& force) = 0;
  // The kind's parameter lines under the object's item.
  virtual void AddParameterItems(IInspectTree& tree, InspectItem item) = 0;
  // How stiff (N/m) and how damped (N s/m) the kind is along the line, for the run loop's choice
  // of step; a plain force is neither.
  virtual void LineStiffness(double& /*k*/, double& /*c*/) const {}

private:
  // Both ends in world coordinates; false while a body is missing.
  bool WorldEnds(Vector3& pA, Vector3& pB) const;

  std::atomic<CMechanicsBody*> bodyA_{nullptr};  // counted
  std::atomic<CMechanicsBody*> bodyB_{nullptr};  // counted
  Vector3 offsetA_;                              // body A's local coordinates
  Vector3 offsetB_;                              // body B's local coordinates
  Vector3 appliedForce_;                         // N, world axes, on body A
};
