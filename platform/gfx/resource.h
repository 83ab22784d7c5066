// The base of everything the device creates: an identity for the OpenGL objects that mirror it
// on the render thread, and the bookkeeping of the default pool (a device can be reset only
// while no default-pool resource is alive).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"

namespace platform::gfx {

class DeviceCore;

// What kind of OpenGL object mirrors a resource.
enum class ResourceKind { VertexBuffer, Texture, CubeTexture, DepthSurface };

// A device resource. It may be used and destroyed on any thread; its OpenGL object is freed by
// the render thread at its next frame.
class Resource {
public:
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();

  // The pool the resource was created in.
  Pool GetPool() const { return pool_; }
  // A number unique within the device.
  std::uint64_t Id() const { return id_; }

protected:
  Resource(std::shared_ptr<DeviceCore> core, ResourceKind kind, Pool pool);

  // The device's shared part; its mutex guards every resource's mutable data.
  const std::shared_ptr<DeviceCore> core_;

private:
  const ResourceKind kind_;
  const Pool pool_;
  std::uint64_t id_ = 0;
};

}  // namespace platform::gfx
