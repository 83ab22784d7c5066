// Textures: the common base of flat and cube textures, and the flat (two-dimensional) texture
// whose texels any thread writes through LockRect and the render thread uploads when a draw uses
// it. Texels are 0xAARRGGBB values, rows top first, so texture coordinate (0, 0) is the image's
// top-left corner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/resource.h"

namespace platform {
struct Image;
}

namespace platform::gfx {

// A texture of either shape, as SetTexture takes it.
class BaseTexture : public Resource {
public:
  // Whether it is a cube texture.
  virtual bool IsCube() const = 0;

protected:
  using Resource::Resource;
};

// The pixels of a locked texture level.
struct LockedRect {
  std::uint32_t pitch = 0;  // bytes from one row to the next
  void* bits = nullptr;     // the top row
};

// A flat texture of one level.
class Texture final : public BaseTexture {
public:
  // Made by Device::CreateTexture and the loaders.
  Texture(std::shared_ptr<DeviceCore> core, std::uint32_t width, std::uint32_t height, std::uint32_t usage,
          Format format, Pool pool);

  bool IsCube() const override { return false; }
  // Size in texels.
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // Always A8R8G8B8.
  Format GetFormat() const { return format_; }
  // The usage flags it was created with.
  std::uint32_t Usage() const { return usage_; }
  // Textures have one level only (there are no mipmaps).
  std::uint32_t Levels() const { return 1; }

  // Gives the texels of level 0 (a private copy of the current ones; writes take effect at
  // UnlockRect). One lock at a time.
  Result LockRect(std::uint32_t level, LockedRect* locked);
  // Ends the lock; the texture is uploaded again before its next use.
  Result UnlockRect(std::uint32_t level);
  // Replaces all texels by an image of the same size (RGBA bytes, top row first).
  Result Fill(const Image& image);

private:
  friend class Device;

  const std::uint32_t width_;
  const std::uint32_t height_;
  const std::uint32_t usage_;
  const Format format_;
  // Guarded by the device mutex.
  std::vector<std::uint32_t> texels_;
  bool dirty_ = true;
  bool locked_ = false;
  // Owned by the locking thread between LockRect and UnlockRect.
  std::vector<std::uint32_t> staging_;
};

}  // namespace platform::gfx
