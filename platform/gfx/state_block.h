// Recorded state: the state calls made between BeginStateBlock and EndStateBlock, in order.
// Applying a block replays them on the device it was recorded on.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gfx/device_state.h"

namespace platform::gfx {

class DeviceCore;

// A recorded list of state calls.
class StateBlock {
public:
  explicit StateBlock(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}

  // Replays the recorded calls in order, atomically with respect to other threads' state calls.
  Result Apply();
  // The number of recorded calls.
  std::size_t Size() const;

private:
  friend class DeviceCore;
  // Appends a call; the caller holds the device mutex.
  void Record(const StateEntry& entry) { entries_.push_back(entry); }

  const std::shared_ptr<DeviceCore> core_;
  std::vector<StateEntry> entries_;  // guarded by the device mutex while recording
};

}  // namespace platform::gfx
