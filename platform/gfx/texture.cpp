/*
 * Writers prepare texels in a separate vector and swap it in under the device mutex, so a reader
 * holding that mutex finds a whole image, old or new.
 */
#include "platform/gfx/texture.h"

#include "platform/gfx/device_core.h"
#include "platform/image/image.h"

namespace platform::gfx {

Texture::Texture(std::shared_ptr<DeviceCore> core, std::uint32_t width, std::uint32_t height,
                 std::uint32_t usage, Format format, Pool pool)
    : BaseTexture(std::move(core), ResourceKind::Texture, pool),
      width_(width),
      height_(height),
      usage_(usage),
      format_(format),
      texels_(static_cast<std::size_t>(width) * height, 0) {}

Result Texture::LockRect(std::uint32_t level, LockedRect* locked) {
  if (!locked || level != 0) return Result::InvalidCall;
  *locked = {};
  std::lock_guard lock(core_->mutex);
  if (locked_) return Result::InvalidCall;
  // Copied, not cleared, so a caller may write just some texels and keep the rest.
  staging_ = texels_;
  locked_ = true;
  locked->pitch = width_ * 4;
  locked->bits = staging_.data();
  return Result::Ok;
}

Result Texture::UnlockRect(std::uint32_t level) {
  if (level != 0) return Result::InvalidCall;
  std::lock_guard lock(core_->mutex);
  if (!locked_) return Result::InvalidCall;
  locked_ = false;
  // The caller's pointer now reaches the live texels, so it must not be used after this call.
  texels_.swap(staging_);
  dirty_ = true;
  return Result::Ok;
}

Result Texture::Fill(const Image& image) {
  if (image.width != static_cast<int>(width_) || image.height != static_cast<int>(height_) ||
      image.rgba.size() != texels_.size() * 4) {
    return Result::InvalidCall;
  }
  std::vector<std::uint32_t> texels(texels_.size());
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    // Bytes 10 20 30 FF (hex) become 0xFF102030.
    texels[i] = MakeArgb(p[3], p[0], p[1], p[2]);
  }
  std::lock_guard lock(core_->mutex);
  // Refused during a lock, whose UnlockRect would otherwise replace the filled texels with its
  // older copy.
  if (locked_) return Result::InvalidCall;
  texels_.swap(texels);
  dirty_ = true;
  return Result::Ok;
}

}  // namespace platform::gfx
