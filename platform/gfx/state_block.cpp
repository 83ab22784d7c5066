#include "platform/gfx/state_block.h"

#include "platform/gfx/device_core.h"

namespace platform::gfx {

Result StateBlock::Apply() {
  ReleasedResources released;  // declared first: destroyed after the lock is let go
  std::lock_guard lock(core_->mutex);
  if (core_->recording.get() == this) return Result::InvalidCall;  // it would replay into itself
  Result result = Result::Ok;
  for (const StateEntry& entry : entries_) {
    // A refused entry (a viewport too large for the target now) leaves the others applied.
    if (const Result r = core_->SetLocked(entry, released); r != Result::Ok) result = r;
  }
  return result;
}

std::size_t StateBlock::Size() const {
  std::lock_guard lock(core_->mutex);
  return entries_.size();
}

}  // namespace platform::gfx
