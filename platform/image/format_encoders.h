// The per-format encoders behind EncodeImage. Internal to the image layer: callers go through
// image_encoder.h, which checks the picture and picks the encoder. Each takes a non-empty picture
// whose rgba holds width x height pixels, ignores alpha and returns the file's bytes, or nothing
// with the reason in *error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace platform::image_internal {

using EncodedImage = std::optional<std::vector<std::uint8_t>>;

// The picture's pixels as 3-byte RGB, rows top row first: a saved picture has no transparency.
std::vector<std::uint8_t> RgbPixels(const Image& image);

// A Windows bitmap of 24-bit pixels, rows bottom row first.
EncodedImage EncodeBmp(const Image& image, std::string* error);

// An 8-bit RGB PNG.
EncodedImage EncodePng(const Image& image, std::string* error);

// A baseline colour JPEG of the given quality (1..100).
EncodedImage EncodeJpeg(const Image& image, int quality, std::string* error);

// A GIF whose one global colour table is the standard palette, each pixel its nearest colour.
EncodedImage EncodeGif(const Image& image, std::string* error);

}  // namespace platform::image_internal
