// The per-format decoders behind DecodeImage. Internal to the image layer: callers go through
// image_decoder.h, which picks the decoder from the file's signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/image/image.h"

namespace platform::image_internal {

// Decodes a Windows bitmap (uncompressed or bit-field packed); nothing when damaged or RLE.
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size);

// Decodes a PNG of any colour type and bit depth; nothing when damaged.
std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size);

// Decodes a grey or colour JPEG; nothing when damaged, truncated or CMYK.
std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace platform::image_internal
