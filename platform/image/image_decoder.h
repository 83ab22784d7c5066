// Decoding BMP, PNG and JPEG files into RGBA pictures for textures. Every decoder treats its
// input as hostile: a damaged or malicious file yields nothing, never a crash, a hang or an exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/image/image.h"

namespace platform {

// The longest side a decoded picture may have; larger ones are refused so that a header cannot
// make the decoder allocate more than 1 GiB.
inline constexpr int kMaxImageSide = 16384;

// The format a file's first bytes announce (not its extension).
enum class ImageFormat { Unknown, Bmp, Png, Jpeg };

// The format announced by the first bytes of data; Unknown when too short or unrecognised.
ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size);

// Decodes a BMP, PNG or JPEG held in memory; nothing for another format or a damaged file.
std::optional<Image> DecodeImage(const std::uint8_t* data, std::size_t size);

// What the size and the first bytes of a file say about it as a picture, before it is read whole.
enum class ImageFileCheck { Ok, Missing, NotAFile, TooLarge, NotAnImage };

// Checks path (UTF-8): a regular file within the input size limit (platform/file/input_file.h)
// that starts with the signature of a format DecodeImage reads. Reads only those first bytes.
ImageFileCheck CheckImageFile(const std::string& path);

// Reads and decodes a file (path in UTF-8); nothing when it cannot be read or decoded. The file
// is read whole only when CheckImageFile finds nothing wrong with it.
std::optional<Image> LoadImageFile(const std::string& path);

}  // namespace platform
