// The part of the device that its resources and state blocks share: the one mutex and the data
// it guards. The mutex is innermost in every lock order and never held while waiting, drawing or
// calling out (handlers run after it is released).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/device_state.h"
#include "platform/gfx/resource.h"

namespace platform::gfx {

class StateBlock;

// A destroyed resource whose OpenGL object the render thread must free.
struct GarbageItem {
  ResourceKind kind;
  std::uint64_t id;
};

// Where the device stands between loss and reset.
enum class LossPhase {
  Ok,        // usable
  Lost,      // TestCooperativeLevel reports DeviceLost (lostTestsLeft more times)
  NotReset,  // TestCooperativeLevel reports DeviceNotReset until a Reset succeeds
};

// The shared part of one device.
class DeviceCore {
public:
  mutable std::mutex mutex;

  // Everything below is guarded by mutex.
  DeviceState state;
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  std::shared_ptr<StateBlock> recording;  // set between BeginStateBlock and EndStateBlock
  std::uint64_t nextId = 1;
  std::vector<GarbageItem> garbage;
  int defaultPoolAlive = 0;
  LossPhase phase = LossPhase::Ok;
  int lostTestsLeft = 0;
  std::uint64_t generation = 1;  // grows when a reset after a loss brings a new context
  std::function<void(const std::string&)> messageHandler;

  // Applies or records one state call; the caller holds mutex and destroys what was released
  // only after letting it go.
  Result SetLocked(const StateEntry& entry, ReleasedResources& released);
  // The same, taking mutex.
  Result Set(const StateEntry& entry);
};

}  // namespace platform::gfx
