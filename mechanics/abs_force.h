// The script classes `AbsForce` and `RelForce`: a given force vector applied to one body at a
// point fixed to it, with no reaction on any other body. An absolute force is given in world axes;
// a relative one in the body's axes, so it turns with the body. Both draw a line from the point
// along the force, `scale` metres per newton.
//
// Threads: the script thread attaches, sets the force and applies it; the render thread reads the
// body and the force to draw the line. The body pointer is atomic (the body outlives any frame
// that read it, as for connectors); the force is guarded by the draw-state mutex.
#pragma once

#include <atomic>

#include "scene/vb.h"

class CMechanicsBody;

class CAbsForce : public CVB {
public:
  // (body, point, scale), the point in the body's local coordinates: E107 for another count, then
  // E112 for the point and E124 for the body, each with "attach". A new force is (0, 0, 0).
  CAbsForce(const ValueList& args, bool relative);
  // Releases the body.
  ~CAbsForce() override;

  // --- Object model ---
  std::wstring AsTypeName() override { return relative_ ? L"RelForce" : L"AbsForce"; }
  // Detaches the body for good; the force becomes (0, 0, 0), the scale 1 and the bindings go.
  void Reset() override;
  // A force element of the run, attached or not.
  void CollectSimulationObjects(CSimCollection& collection) override;
  void ApplyForces() override;
  // Functions of one parameter receive the body (nothing when detached); others nothing.
  ValueList BindingArguments(const CMemberRef& source) override;
  // The visual items, the body's items under "A" while attached, then the force (modes 0 and 4).
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // While attached: a material record when the colour changed, then the line's ends in every frame.
  void RecordChanges(RecordedFrame& frame) override;
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table ---
  // The application point and the far end of the line; nothing while detached.
  void BuildGeometry(DrawnVertex* vertices) override;
  // One line; nothing while detached.
  void Draw(platform::gfx::Device* device) override;

  // --- Script members ---
  // The stored force (N; body axes for a relative force) as a new array.
  value& GetForce(value& result) override;
  // A vector replaces the force; any other value leaves it as it is, without an error.
  value& SetForce(value& result, const value& newValue, bool binding) override;

  // --- For tests ---
  bool IsAttached() const { return body_.load() != nullptr; }
  Vector3 ForceCopy() const;

private:
  // The force times the scale: the drawn line in the force's axes (m).
  Vector3 DrawnForce() const;
  // The world application point and the far end of the drawn line; false while detached.
  bool WorldLine(Vector3& start, Vector3& end) const;

  std::atomic<CMechanicsBody*> body_{nullptr};  // counted
  Vector3 point_;                               // the body's local coordinates
  Vector3 force_;                               // N; under the draw-state mutex
  double scale_ = 1.0;                          // m/N of the drawn line; under the draw-state mutex
  bool relative_;
};
