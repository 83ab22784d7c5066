/*
 * Construction and destruction both take the device mutex and keep the default-pool count in
 * pairs; the destructor makes no OpenGL call, it only queues kind and id.
 */
#include "platform/gfx/resource.h"

#include "platform/gfx/device_core.h"

namespace platform::gfx {

Resource::Resource(std::shared_ptr<DeviceCore> core, ResourceKind kind, Pool pool)
    : core_(std::move(core)), kind_(kind), pool_(pool) {
  std::lock_guard lock(core_->mutex);
  id_ = core_->nextId++;
  if (pool_ == Pool::Default) ++core_->defaultPoolAlive;
}

Resource::~Resource() {
  std::lock_guard lock(core_->mutex);
  core_->garbage.push_back({kind_, id_});
  if (pool_ == Pool::Default) --core_->defaultPoolAlive;
}

}  // namespace platform::gfx
