/*
 * Lock copies a byte range out and Unlock copies it back under the device mutex, widening one
 * dirty range that tells what to upload.
 */
#include "platform/gfx/vertex_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/device_core.h"

namespace platform::gfx {

VertexBuffer::VertexBuffer(std::shared_ptr<DeviceCore> core, std::uint32_t length, std::uint32_t usage,
                           std::uint32_t fvf, Pool pool)
    : Resource(std::move(core), ResourceKind::VertexBuffer, pool),
      length_(length),
      usage_(usage),
      fvf_(fvf),
      bytes_(length, 0) {}

Result VertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data) {
  if (!data) return Result::InvalidCall;
  *data = nullptr;
  std::lock_guard lock(core_->mutex);
  if (locked_ || offset > length_) return Result::InvalidCall;
  if (size == 0) size = length_ - offset;
  // Compared by subtraction because offset + size could wrap around; the check above keeps length_
  // - offset from going below zero.
  if (size > length_ - offset) return Result::InvalidCall;
  staging_.assign(bytes_.begin() + offset, bytes_.begin() + offset + size);
  locked_ = true;
  lockOffset_ = offset;
  *data = staging_.data();
  return Result::Ok;
}

Result VertexBuffer::Unlock() {
  std::lock_guard lock(core_->mutex);
  if (!locked_) return Result::InvalidCall;
  locked_ = false;
  const auto size = static_cast<std::uint32_t>(staging_.size());
  // A lock at the very end of the buffer is empty and must leave the dirty range alone.
  if (size == 0) return Result::Ok;
  std::memcpy(bytes_.data() + lockOffset_, staging_.data(), size);
  // An empty range is replaced, since merging with 0..0 would stretch it to the start. Otherwise
  // 0..16 and 64..80 merge into 0..80, gap included.
  if (dirtyBegin_ == dirtyEnd_) {
    dirtyBegin_ = lockOffset_;
    dirtyEnd_ = lockOffset_ + size;
  } else {
    dirtyBegin_ = std::min(dirtyBegin_, lockOffset_);
    dirtyEnd_ = std::max(dirtyEnd_, lockOffset_ + size);
  }
  return Result::Ok;
}

}  // namespace platform::gfx
