// Saving pictures as BMP, GIF, JPEG or PNG files, the format chosen by the file name's extension.
// Every encoder writes a 24-bit picture (alpha is dropped); GIF reduces it to the standard
// palette first (standard_palette.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace platform {

// --- File types --------------------------------------------------------------------------------

// The types a picture is saved as, numbered as the save dialog's filters; Unknown is 0.
enum class ImageFileType { Unknown = 0, Bmp = 1, Gif = 2, Jpeg = 3, Png = 4 };

// The type an extension (without its dot) names, whatever its case: "bmp", "gif", "jpg" or
// "jpeg", "png"; Unknown for anything else.
ImageFileType ImageTypeOfExtension(const std::string& extension);

// The extension, without its dot, a name gets when saved as `type` ("jpg" for JPEG); empty for
// Unknown.
std::string DefaultExtensionOf(ImageFileType type);

// A file name with the type it is saved as.
struct ImageFileName {
  std::string path;
  ImageFileType type = ImageFileType::Unknown;
};

// The type of the file at `path` by its extension, the text after the last "." of the file name.
// A name without one gets the default type's extension appended; a name ending in "." has an
// empty extension and is of Unknown type.
ImageFileName ResolveImageFileName(const std::string& path, ImageFileType default_type);

// --- Encoding ----------------------------------------------------------------------------------

struct ImageEncodeOptions {
  int jpeg_quality = 99;  // 1 (smallest) to 100 (best)
};

// The file content of `image` in `type`; nothing, with the reason in *error, for an empty or
// inconsistent picture, a size the format cannot hold or a failure of the encoder.
std::optional<std::vector<std::uint8_t>> EncodeImage(const Image& image, ImageFileType type,
                                                     const ImageEncodeOptions& options,
                                                     std::string* error);

// Encodes `image` and writes it to `path` (UTF-8), replacing a file there. False, with a text
// for the user in *error, when encoding or writing fails.
bool SaveImageFile(const Image& image, const std::string& path, ImageFileType type,
                   const ImageEncodeOptions& options, std::string* error);

}  // namespace platform
