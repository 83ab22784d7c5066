/*
 * Recognises a picture by its first bytes and hands the data to the decoder for that format.
 * DetectImageFormat makes the choice for both entry points: CheckImageFile feeds it just the head
 * of a file, DecodeImage a whole buffer. LoadImageFile chains the steps: check, read whole,
 * decode, and gives up at the first that fails. Running out of memory while reading or decoding
 * gives an empty result.
 */
#include "platform/image/image_decoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "platform/file/input_file.h"
#include "platform/image/format_decoders.h"

namespace platform {
namespace {

constexpr std::uint8_t kBmpSignature[] = {'B', 'M'};
// The longest of the three at 8 bytes, and kSignatureBytes is taken from it. With a longer
// signature added, CheckImageFile would read too few bytes to match it unless that constant
// followed.
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool StartsWith(const std::uint8_t* data, std::size_t size, const std::uint8_t (&signature)[N]) {
  // Null and length are tested before the comparison, so a buffer shorter than the signature is
  // never read past its end.
  return data != nullptr && size >= N && std::equal(signature, signature + N, data);
}

// The longest signature DetectImageFormat looks at.
constexpr std::size_t kSignatureBytes = sizeof kPngSignature;

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be
// taken in the platform's own narrow encoding.
std::filesystem::path PathOfUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The whole content of a regular file checked by CheckImageFile; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The file may have grown since it was checked.
  if (error || size > kMaxInputFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken delivers fewer bytes and is refused; one that grew
  // is cut at the measured size.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

}  // namespace

ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size) {
  if (StartsWith(data, size, kPngSignature)) return ImageFormat::Png;
  if (StartsWith(data, size, kJpegSignature)) return ImageFormat::Jpeg;
  if (StartsWith(data, size, kBmpSignature)) return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

std::optional<Image> DecodeImage(const std::uint8_t* data, std::size_t size) {
  // A header within the size limits may still ask for up to 1 GiB; running short of memory is a
  // refusal of that file, not a failure of the program.
  try {
    switch (DetectImageFormat(data, size)) {
      case ImageFormat::Bmp: return image_internal::DecodeBmp(data, size);
      case ImageFormat::Png: return image_internal::DecodePng(data, size);
      case ImageFormat::Jpeg: return image_internal::DecodeJpeg(data, size);
      case ImageFormat::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
  }
  // Reached for an unknown format and after a caught bad_alloc alike.
  return std::nullopt;
}

ImageFileCheck CheckImageFile(const std::string& path) {
  switch (CheckInputFile(path)) {
    case InputFileCheck::Ok: break;
    case InputFileCheck::Missing: return ImageFileCheck::Missing;
    case InputFileCheck::NotAFile: return ImageFileCheck::NotAFile;
    case InputFileCheck::TooLarge: return ImageFileCheck::TooLarge;
  }
  std::uint8_t head[kSignatureBytes] = {};
  std::ifstream in(PathOfUtf8(path), std::ios::binary);
  // A file that passed the size check but cannot be opened is reported as Missing too.
  if (!in) return ImageFileCheck::Missing;
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A short file fills only part of head, so the count actually read bounds the match: a file
  // holding just "BM" passes here and is left for the decoder to judge.
  const auto got = static_cast<std::size_t>(in.gcount());
  return DetectImageFormat(head, got) == ImageFormat::Unknown ? ImageFileCheck::NotAnImage : ImageFileCheck::Ok;
}

std::optional<Image> LoadImageFile(const std::string& path) {
  if (CheckImageFile(path) != ImageFileCheck::Ok) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  // DecodeImage catches its own allocation failures; this block covers the buffer for the file,
  // which is allocated before it runs.
  try {
    bytes = ReadWholeFile(PathOfUtf8(path));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  return DecodeImage(bytes->data(), bytes->size());
}

}  // namespace platform
