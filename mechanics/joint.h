// The joint base of `PointJoint`, `FixedAxisJoint` and `FreeAxisJoint`: a frame of its own that
// rides on a primary body and pulls points fixed to a dependent body towards the matching points
// of the frame with spring-and-damper forces (the primary gets the opposite forces). It can also
// drive the dependent about the joint axis (the frame's z axis) and damp the relative rotation.
// The kinds differ only in which points they hold and how.
//
// The frame is derived lazily: the joint keeps its position and orientation relative to the
// primary, and the first request for its placement after a placement change (GetPlacement, which
// the world matrix and the placement members go through) puts it back onto the primary. Every
// force evaluation ends with such a change, so the frame follows the primary during a run.
//
// Threads: the script thread attaches, derives the frame and applies the forces; the render
// thread only draws the figure through the stored placement (a derivation stores it under the
// draw-state lock). The final force evaluation of a run derives the frame at the run's end, so a
// frame drawn after it shows the joint where the primary left it.
#pragma once

#include <atomic>

#include "scene/vb.h"

class CMechanicsBody;

class CJoint : public CVB {
public:
  // The segments of the drawn ellipse; with its two diameters and the axis, 19 lines in all.
  static constexpr int kSegments = 16;
  static constexpr int kLineCount = kSegments + 3;

  // The visual-body arguments (optional size, then optional position); detached.
  explicit CJoint(const ValueList& args);
  // Releases the bodies.
  ~CJoint() override;

  // --- Object model ---
  // Detaches, restores the strength defaults and clears the applied force and the bindings; the
  // torque and the spring and damper constants stay.
  void Reset() override;
  // The joint frame, first derived anew from the primary when a placement change made it stale.
  Placement* GetPlacement() override;
  // A force element of the run, attached or not.
  void CollectSimulationObjects(CSimCollection& collection) override;
  // The torque and rotational damping, the kind's point forces, then the frame goes stale.
  void ApplyForces() override;
  // Functions of two parameters receive the attached bodies, primary first; others nothing.
  ValueList BindingArguments(const CMemberRef& source) override;
  // The visual items, the two bodies, the torque and the damper constant (inspect modes 0 and 4).
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table ---
  // The figure in the joint frame: the ellipse of radii (size x, size y) at z = 0, its two
  // diameters and the axis to (0, 0, size z).
  void BuildGeometry(DrawnVertex* vertices) override;
  // The figure moves with the joint's world transform; it is rebuilt only when the size changes.
  void Draw(platform::gfx::Device* device) override;
  // The figure's box carried into world axes.
  void GetBoundingBox(BoundingBox& box) override;

  // --- Script members ---
  // (primary, dependent): E107 for another count, E124 for a non-body (the primary judged first).
  // Stores the joint's present frame relative to the primary and its two held points in the
  // dependent's coordinates.
  value& attach(value& result, CContext* callingScope, const ValueList& args) override;
  // N·m about the joint axis; any number; bindable.
  value& GetTorque(value& result) override { return result = value(torque_); }
  value& SetTorque(value& result, const value& newValue, bool binding) override;
  // Stored and read back only; E117 when negative; bindable.
  value& GetSpringConstant(value& result) override { return result = value(springConstant_); }
  value& SetSpringConstant(value& result, const value& newValue, bool binding) override;
  // N·m·s of the rotational damping; E117 when negative; bindable.
  value& GetDamperConstant(value& result) override { return result = value(damperConstant_); }
  value& SetDamperConstant(value& result, const value& newValue, bool binding) override;
  // Reads the stiffness; a number sets it, an array sets stiffness, damping and growth in order.
  value& GetStrength(value& result) override { return result = value(strength_.x); }
  value& SetStrength(value& result, const value& newValue, bool binding) override;
  value& GetAppliedForce(value& result) override;
  // Always 0.
  value& GetAxisAngle(value& result) override { return result = value(std::int32_t{0}); }
  // The primary's angular velocity less the dependent's, in the joint frame (the script's angle
  // unit per second); 0 while a body is missing.
  value& GetAxisAngleVelocity(value& result) override;

  // --- For the kinds and tests ---
  bool IsAttached() const { return primary_.load() && dependent_.load(); }
  // The sum of the forces last applied to the dependent (N, world axes).
  const Vector3& AppliedForce() const { return appliedForce_; }
  // (stiffness N/m, damping N·s/m, growth N/m²).
  const Vector3& Strength() const { return strength_; }

protected:
  // What one force evaluation knows of the attached joint.
  struct Evaluation {
    CMechanicsBody& primary;
    CMechanicsBody& dependent;
    Matrix4 world;  // the joint frame
    Vector3 axis;   // the joint axis in world axes (unit)
    double length;  // size z: the axis point is (0, 0, length) in the joint frame
  };
  // The kind's point forces; returns their sum on the dependent.
  virtual Vector3 ApplyPointForces(const Evaluation& e) = 0;
  // Pulls the dependent's point d (its local coordinates) towards the frame's point q with the
  // strength's spring and damper, acting at the frame's point on both bodies; across the axis only
  // when asked. Returns the force on the dependent.
  Vector3 PullPoint(const Evaluation& e, const Vector3& q, const Vector3& d, bool acrossAxisOnly);
  // Both held points (origin and axis point), as hinges hold them.
  Vector3 HoldAxis(const Evaluation& e, bool acrossAxisOnly);
  // The dependent's points matching the frame's origin and (0, 0, size z).
  const Vector3& DependentOrigin() const { return dependentOrigin_; }
  const Vector3& DependentAxisPoint() const { return dependentAxisPoint_; }

private:
  // The drive torque about the axis and the damping of the relative rotation.
  void ApplyTorques(const Evaluation& e);

  std::atomic<CMechanicsBody*> primary_{nullptr};    // counted
  std::atomic<CMechanicsBody*> dependent_{nullptr};  // counted
  double torque_ = 0.0;                              // N·m
  double springConstant_ = 0.0;
  double damperConstant_ = 0.0;                      // N·m·s
  Vector3 localOffset_{0, 0, 0};                     // the joint's position from the primary's, primary axes
  Quaternion relativeOrientation_;                   // the joint's orientation in the primary's
  Vector3 strength_{10.0, 0.1, 0.0};
  Vector3 dependentOrigin_{0, 0, 0};                 // the dependent's local coordinates
  Vector3 dependentAxisPoint_{0, 0, 0};              // the dependent's local coordinates
  Vector3 appliedForce_{0, 0, 0};                    // N, world axes, on the dependent
};
