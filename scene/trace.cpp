// Traces: construction, the trail's per-frame update and its line strip.
#include "scene/trace.h"

#include <algorithm>

#include "platform/gfx/device.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;

CTrace::CTrace(const ValueList& args) {
  if (args.size() != 3) throw CError(kMsgArgumentsExpected, L"Trace", 3);
  CScriptObject* object = args[0].ToObject();
  if (object == nullptr || object->AsGraphicObject() == nullptr) throw CError(kMsgArgumentNotObject, L"Trace", 1);
  // The vector is wrapped in a list of its own, so the reader sees this argument alone and cannot
  // go on to the length.
  if (!ValuesToVec3(ValueList{args[1].Deref()}, offset_)) throw CError(kMsgNot3ElementVector, L"Trace", 2);
  attached_.SetObject(object);
  // A refused length leaves the reference to the member, which releases it with the trace.
  const std::int32_t length = args[2].ToInt();
  if (length < 1 || length > kMaxLength) throw CError(kMsgTraceLength, kMaxLength);
  // A strip of n segments needs n + 1 points: length 3 gives a capacity of 4.
  capacity_ = static_cast<std::size_t>(length) + 1;
  SetVertexCount(static_cast<std::uint32_t>(capacity_));
}

void CTrace::Reset() {
  attached_.Reset();
  {
    // The inner scope frees the mutex before the base class does its own reset.
    DrawStateLock lock(DrawStateMutex());
    trail_.clear();
  }
  CVB::Reset();
}

void CTrace::OnFrame(bool reset) {
  CScriptObject* object = attached_.ToObject();
  if (reset || object == nullptr) {
    DrawStateLock lock(DrawStateMutex());
    trail_.clear();
    return;
  }
  // An object without a world matrix leaves the offset itself as the point, as if its axes were
  // the world's.
  Vector3 point = offset_;
  if (const Matrix4* world = object->GetWorldMatrix()) point = Vec3TransformPoint(offset_, *world);
  // Taken only once the point is computed, so the render thread waits for no more than the change
  // to the deque.
  DrawStateLock lock(DrawStateMutex());
  // Dropping the oldest first keeps the size within the capacity: at capacity 4, a full trail goes
  // from 4 to 3 and back to 4.
  if (trail_.size() >= capacity_) trail_.pop_front();
  trail_.push_back(point);
}

std::vector<Vector3> CTrace::TrailCopy() const {
  DrawStateLock lock(DrawStateMutex());
  // The copy is complete before the lock is destroyed, so the caller holds a consistent trail.
  return {trail_.begin(), trail_.end()};
}

void CTrace::BuildGeometry(DrawnVertex* vertices) {
  DrawStateLock lock(DrawStateMutex());
  std::size_t i = 0;
  for (const Vector3& p : trail_) {
    // The vertex count was fixed at capacity_ in the constructor, so writing stops there whatever
    // the trail holds.
    if (i++ == capacity_) break;
    *vertices++ = {{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, {0.0f, 0.0f, 1.0f}};
  }
}

void CTrace::Draw(gfx::Device* device) {
  // The trail changes between frames: every draw writes it again.
  InvalidateGeometry();
  // A hidden trace stops here with its geometry still marked dirty, so its first visible draw
  // builds from the current trail.
  if (!IsVisible()) return;
  PrepareDraw(device);
  std::size_t points;
  {
    DrawStateLock lock(DrawStateMutex());
    points = std::min(trail_.size(), capacity_);
  }
  // Four points make three segments. The test also keeps points - 1 from wrapping around when the
  // trail is empty.
  if (points > 1)
    device->DrawPrimitive(gfx::PrimitiveType::LineStrip, BaseVertex(), static_cast<std::uint32_t>(points - 1));
}

InspectItem CTrace::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 4) return parent;
  // The base is asked with category 0 because it accepts only 0 and 3. Passing 4 on would return
  // the parent, and the attached object would be listed under the wrong item.
  const InspectItem item = CVB::AddInspectItems(tree, parent, name, expanding, 0, display);
  AddAttachedToItem(tree, item, attached_.ToObject(), expanding, display);
  return item;
}
