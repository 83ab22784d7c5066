/*
 * Sends each state call either into the state block being recorded or straight into the shared
 * device state.
 */
#include "platform/gfx/device_core.h"

#include "platform/gfx/cube_target.h"
#include "platform/gfx/state_block.h"

namespace platform::gfx {

Result DeviceCore::SetLocked(const StateEntry& entry, ReleasedResources& released) {
  // Recording answers Ok without a size check, so even an oversized viewport is accepted at this
  // point.
  if (recording) {
    recording->Record(entry);
    return Result::Ok;
  }
  const CubeTexture* cube = state.target.cube.get();
  const std::uint32_t width = cube ? cube->Edge() : backBufferWidth;
  const std::uint32_t height = cube ? cube->Edge() : backBufferHeight;
  return ApplyEntry(state, entry, width, height, released);
}

Result DeviceCore::Set(const StateEntry& entry) {
  ReleasedResources released;  // declared first: destroyed after the lock is let go
  std::lock_guard lock(mutex);
  return SetLocked(entry, released);
}

}  // namespace platform::gfx
