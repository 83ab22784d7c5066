// PNG through libpng's simplified reader: it converts every colour type and bit depth (palette,
// grey, tRNS, 16-bit) to RGBA8 itself, and keeps its setjmp error handling inside libpng, so no
// longjmp ever crosses our frames.
#include <png.h>

#include <cstdint>
#include <optional>

#include "platform/image/format_decoders.h"
#include "platform/image/image_decoder.h"
#include "platform/image/png_image_guard.h"

namespace platform::image_internal {

std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  PngImageGuard guard(&png);
  if (!png_image_begin_read_from_memory(&png, data, size)) return std::nullopt;
  if (png.width > static_cast<png_uint_32>(kMaxImageSide) ||
      png.height > static_cast<png_uint_32>(kMaxImageSide)) {
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  // Without this flag libpng takes untagged 16-bit samples as linear light and brightens them
  // on the way to 8 bits; other decoders, and the people who made the file, expect sRGB.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return std::nullopt;
  return image;
}

}  // namespace platform::image_internal
