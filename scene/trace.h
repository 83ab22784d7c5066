// The script class `Trace`: the recent path of a point fixed to another object, drawn as a line
// strip. It takes one point per WaitFrame (the offset carried into the world by the attached
// object's placement) and keeps at most length + 1 of them, the oldest dropped first.
//
// Threads: the script thread adds points (WaitFrame's per-frame update) and empties the trail; the
// render thread reads it while it draws. The trail is guarded by the draw-state mutex.
#pragma once

#include <deque>

#include "scene/vb.h"

class CTrace : public CVB {
public:
  // The longest trail, in segments.
  static constexpr int kMaxLength = 500;

  // (object, offset, length): the object with a placed part, the offset in its own axes, the
  // number of segments kept. E107, E124, E112 and E144.
  explicit CTrace(const ValueList& args);

  std::wstring AsTypeName() override { return L"Trace"; }
  // Releases the attached object, empties the trail and drops the bindings.
  void Reset() override;
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // --- Render table ---
  // Reset (or no attached object) empties the trail; otherwise the trail takes the next point.
  void OnFrame(bool reset) override;
  // One vertex per trail point, oldest first.
  void BuildGeometry(DrawnVertex* vertices) override;
  // Rebuilds from the trail and draws it once it has two points.
  void Draw(platform::gfx::Device* device) override;

  // --- For tests ---
  std::vector<Vector3> TrailCopy() const;
  std::size_t Capacity() const { return capacity_; }

private:
  value attached_;  // holds the attached object, counted
  Vector3 offset_;  // in the attached object's axes
  std::size_t capacity_ = 0;
  std::deque<Vector3> trail_;  // oldest first; under the draw-state mutex
};
