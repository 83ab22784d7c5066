// PNG through libpng's simplified writer, which keeps its setjmp error handling inside libpng.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/format_encoders.h"
#include "platform/image/png_image_guard.h"

namespace platform::image_internal {
namespace {

EncodedImage Failed(const png_image& png, std::string* error) {
  *error = std::string("PNG encoder: ") + png.message;
  return std::nullopt;
}

}  // namespace

EncodedImage EncodePng(const Image& image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  PngImageGuard guard(&png);
  const std::vector<std::uint8_t> rgb = RgbPixels(image);

  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    return Failed(png, error);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
    return Failed(png, error);
  }
  out.resize(size);
  return out;
}

}  // namespace platform::image_internal
