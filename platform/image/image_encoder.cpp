/*
 * Works out a picture's file type from its name, encodes it in memory and writes the result to
 * disk. ResolveImageFileName settles the path and type, which the caller then passes to
 * SaveImageFile. EncodeImage checks the picture's dimensions once for all the encoders before
 * picking one. The file is opened only after encoding has succeeded, so a failed encoding leaves a
 * file already at that path as it was.
 */
#include "platform/image/image_encoder.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/file/replacing_file.h"
#include "platform/image/format_encoders.h"

namespace platform {
namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which bytes above 127 become
  // where char is signed; hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Where the extension's dot lies in path: the last "." after the last "/"; npos when the file
// name has none.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: in "shots.v2/cat" the dot is at 5 and the
  // slash at 8, so the name has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string::npos;
  }
  return dot;
}

// Writes all bytes to the file at path, replacing it only once they are all written; 0 or the
// errno of the failing call.
int WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ReplacingFile file;
  // Each step returns 0 on success, so a non-zero code leaves early and Commit is not reached
  // after a failed write.
  if (const int error = file.Open(path)) return error;
  if (const int error = file.Write(bytes.data(), bytes.size())) return error;
  return file.Commit();
}

}  // namespace

ImageFileType ImageTypeOfExtension(const std::string& extension) {
  const std::string lower = Lower(extension);
  if (lower == "bmp") return ImageFileType::Bmp;
  if (lower == "gif") return ImageFileType::Gif;
  if (lower == "jpg" || lower == "jpeg") return ImageFileType::Jpeg;
  if (lower == "png") return ImageFileType::Png;
  return ImageFileType::Unknown;
}

// Each non-empty result must map back to the same type in ImageTypeOfExtension, or a name
// completed here would resolve differently the next time.
std::string DefaultExtensionOf(ImageFileType type) {
  switch (type) {
    case ImageFileType::Bmp: return "bmp";
    case ImageFileType::Gif: return "gif";
    case ImageFileType::Jpeg: return "jpg";
    case ImageFileType::Png: return "png";
    case ImageFileType::Unknown: break;
  }
  return "";
}

ImageFileName ResolveImageFileName(const std::string& path, ImageFileType default_type) {
  const std::size_t dot = ExtensionDot(path);
  // For "cat." the dot is at 3 and substr(4) starts exactly at the end, which is valid and gives
  // an empty string, hence Unknown.
  if (dot != std::string::npos) return {path, ImageTypeOfExtension(path.substr(dot + 1))};
  // Without this return, an Unknown default would append a bare "." to the name.
  if (default_type == ImageFileType::Unknown) return {path, ImageFileType::Unknown};
  return {path + "." + DefaultExtensionOf(default_type), default_type};
}

namespace image_internal {

std::vector<std::uint8_t> RgbPixels(const Image& image) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.rgba.size() / 4 * 3);
  // Testing i + 3 stops before an incomplete last pixel: 8 bytes give two pixels, 6 give one.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    rgb.insert(rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  }
  return rgb;
}

}  // namespace image_internal

std::optional<std::vector<std::uint8_t>> EncodeImage(const Image& image, ImageFileType type,
                                                     const ImageEncodeOptions& options,
                                                     std::string* error) {
  // The signs are tested before the casts, which would turn a negative side into a huge number.
  // Multiplying as size_t keeps large pictures out of int overflow: 40000 x 20000 x 4 is 3.2
  // billion.
  const bool consistent = image.width > 0 && image.height > 0 &&
                          image.rgba.size() == static_cast<std::size_t>(image.width) *
                                                   static_cast<std::size_t>(image.height) * 4;
  // The comma operator stores the message first and then yields nullopt as the value returned.
  if (!consistent) return *error = "The picture is empty", std::nullopt;
  try {
    switch (type) {
      case ImageFileType::Bmp: return image_internal::EncodeBmp(image, error);
      case ImageFileType::Gif: return image_internal::EncodeGif(image, error);
      case ImageFileType::Jpeg:
        return image_internal::EncodeJpeg(image, options.jpeg_quality, error);
      case ImageFileType::Png: return image_internal::EncodePng(image, error);
      case ImageFileType::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
    return *error = "Not enough memory to encode the picture", std::nullopt;
  }
  return *error = "Unknown file type", std::nullopt;
}

bool SaveImageFile(const Image& image, const std::string& path, ImageFileType type,
                   const ImageEncodeOptions& options, std::string* error) {
  const std::optional<std::vector<std::uint8_t>> bytes = EncodeImage(image, type, options, error);
  if (!bytes) return false;
  // The code is an errno value, which strerror turns into the text shown after the path.
  if (const int code = WriteWholeFile(path, *bytes)) {
    *error = "Cannot write " + path + ": " + std::strerror(code);
    return false;
  }
  return true;
}

}  // namespace platform
