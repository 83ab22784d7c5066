// A vertex buffer: a CPU copy of the vertices that any thread fills through Lock and Unlock, and
// that the render thread uploads (only the ranges changed since its last upload) when a draw
// uses it. Managed and default buffers behave alike here; a default buffer only keeps the device
// from being reset while it is alive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/resource.h"

namespace platform::gfx {

class VertexBuffer final : public Resource {
public:
  // Made by Device::CreateVertexBuffer.
  VertexBuffer(std::shared_ptr<DeviceCore> core, std::uint32_t length, std::uint32_t usage,
               std::uint32_t fvf, Pool pool);

  // Size in bytes.
  std::uint32_t Length() const { return length_; }
  // The vertex format it was created for.
  std::uint32_t Fvf() const { return fvf_; }
  // The usage flags it was created with.
  std::uint32_t Usage() const { return usage_; }

  // Gives a pointer to bytes [offset, offset + size) of the buffer (size 0: to the end). The
  // pointer reaches a private copy holding the current contents; what is written there becomes
  // the buffer's at Unlock. One lock at a time; InvalidCall for a range outside the buffer.
  Result Lock(std::uint32_t offset, std::uint32_t size, void** data);
  // Ends the lock and marks the range for upload.
  Result Unlock();

private:
  friend class Device;

  const std::uint32_t length_;
  const std::uint32_t usage_;
  const std::uint32_t fvf_;
  // Guarded by the device mutex.
  std::vector<std::uint8_t> bytes_;
  std::uint32_t dirtyBegin_ = 0;  // the range changed since the last upload; empty when
  std::uint32_t dirtyEnd_ = 0;    // begin == end
  bool locked_ = false;
  std::uint32_t lockOffset_ = 0;
  // Owned by the locking thread between Lock and Unlock.
  std::vector<std::uint8_t> staging_;
};

}  // namespace platform::gfx
