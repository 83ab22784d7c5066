// GIF through giflib: one image with the standard palette as the global colour table, written
// to memory through giflib's output callback.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/format_encoders.h"
#include "platform/image/standard_palette.h"

namespace platform::image_internal {
namespace {

constexpr int kMaxGifSide = 65535;  // GIF sizes are 16-bit

int AppendOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF encoder: ") + (text != nullptr ? text : "unknown error");
}

// The palette in giflib's form; freed by the caller with GifFreeMapObject.
ColorMapObject* MakeColourMap() {
  GifColorType colours[256];
  const auto& palette = StandardPalette();
  for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(256, colours);
}

// Writes the screen, the image and its rows; 0, or giflib's error code.
int WriteImage(GifFileType* gif, const Image& image) {
  ColorMapObject* map = MakeColourMap();
  if (map == nullptr) return E_GIF_ERR_NOT_ENOUGH_MEM;
  // giflib copies the table into the file object.
  const int screen = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map);
  GifFreeMapObject(map);
  if (screen == GIF_ERROR) return gif->Error;
  if (EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_ERROR) {
    return gif->Error;
  }
  std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* pixel = image.Pixel(x, y);
      row[static_cast<std::size_t>(x)] = NearestPaletteIndex(pixel[0], pixel[1], pixel[2]);
    }
    if (EGifPutLine(gif, row.data(), image.width) == GIF_ERROR) return gif->Error;
  }
  return 0;
}

}  // namespace

EncodedImage EncodeGif(const Image& image, std::string* error) {
  if (image.width > kMaxGifSide || image.height > kMaxGifSide) {
    *error = "The picture is too large for a GIF file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, AppendOutput, &code);
  if (gif == nullptr) return *error = GifError(code), std::nullopt;
  const int written = WriteImage(gif, image);
  // Closing writes the trailer and frees the file object in every case.
  if (EGifCloseFile(gif, &code) == GIF_ERROR && written == 0) {
    return *error = GifError(code), std::nullopt;
  }
  if (written != 0) return *error = GifError(written), std::nullopt;
  return out;
}

}  // namespace platform::image_internal
