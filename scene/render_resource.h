// The base of lights and textures: placed objects that the render view keeps as device resources
// rather than drawing them. Their render interface answers AsRenderResource and continues with
// the two operations below.
#pragma once

#include <atomic>
#include <cstdint>

#include "scene/graphic_object.h"

class CEnvTexture;
namespace platform {
class Waitable;
}

class CRenderResource : public CGraphicObject {
public:
  CRenderResource* AsRenderResource() override { return this; }
  // Re-applies the resource to the device before a frame; nothing here.
  virtual void UpdateResource(platform::gfx::Device* /*device*/) {}
  // The environment-texture part, which the view counts; none here.
  virtual CEnvTexture* AsEnvTexture() { return nullptr; }
  // The render view hands every resource it keeps the event that aborts the run (none when it
  // keeps the resource no longer), for resources that wait on the device's side; nothing here.
  virtual void SetAbortWaitable(platform::Waitable* /*abort*/) {}

protected:
  // The device object must be created or refreshed. The script thread raises it and the render
  // thread consumes it: the one signal between the two, hence atomic.
  std::atomic<std::uint8_t> resourceChanged_{1};
};
