// Windows bitmaps, read by hand. Every size and offset comes from the file, so each is checked in
// 64-bit arithmetic against the buffer before anything is read or allocated.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/image/format_decoders.h"
#include "platform/image/image_decoder.h"

namespace platform::image_internal {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the oldest layout, 16-bit sizes, 3-byte palette
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV3HeaderSize = 56;   // the first layout holding an alpha mask
constexpr std::uint32_t kOs2HeaderSize = 64;  // same first fields, other compression codes

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One channel of a packed 16- or 32-bit pixel: where its bits sit and how to widen them to 8.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // the largest value the channel can hold; 0 when it is absent

  // The channel's value scaled to 0..255, or `absent` when the pixel has no such channel.
  std::uint8_t Extract(std::uint32_t pixel, std::uint8_t absent) const {
    if (max == 0) return absent;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

// The channel for a mask; nothing when the mask's bits are not contiguous.
std::optional<Channel> MakeChannel(std::uint32_t mask) {
  Channel channel;
  channel.mask = mask;
  if (mask == 0) return channel;
  while (((mask >> channel.shift) & 1u) == 0) ++channel.shift;
  channel.max = mask >> channel.shift;
  if ((channel.max & (channel.max + 1)) != 0) return std::nullopt;
  return channel;
}

// What the headers say, already checked against the buffer.
struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool top_down = false;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::uint64_t palette_offset = 0;
  std::uint64_t palette_entry_size = 4;
  std::uint64_t palette_size = 0;  // entries
  std::uint64_t pixel_offset = 0;
  std::uint64_t row_stride = 0;
};

bool IsSupportedDepth(int bits, std::uint32_t compression) {
  if (compression == kBiRgb) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  }
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    return bits == 16 || bits == 32;
  }
  return false;  // RLE, embedded JPEG or PNG
}

// Reads the fields of the 12-byte header; always bottom-up, no compression, 3-byte palette.
void ReadCoreHeader(const std::uint8_t* h, BmpLayout* layout) {
  layout->width = ReadU16(h + 4);
  layout->height = ReadU16(h + 6);
  layout->bits = ReadU16(h + 10);
  layout->palette_entry_size = 3;
}

// Reads the fields of the 40-byte header and its successors; false when the bit masks a
// 40-byte header announces lie past the end of the buffer.
bool ReadInfoHeader(const std::uint8_t* data, std::size_t size, std::uint32_t header_size,
                    BmpLayout* layout) {
  const std::uint8_t* h = data + kFileHeaderSize;
  layout->width = static_cast<std::int32_t>(ReadU32(h + 4));
  const std::int64_t height = static_cast<std::int32_t>(ReadU32(h + 8));
  layout->top_down = height < 0;
  layout->height = height < 0 ? -height : height;
  layout->bits = ReadU16(h + 14);
  layout->compression = ReadU32(h + 16);
  layout->palette_size = ReadU32(h + 32);
  if (header_size == kOs2HeaderSize && layout->compression != kBiRgb) return false;
  if (layout->compression != kBiBitfields && layout->compression != kBiAlphaBitfields) return true;
  // From the 52-byte header on the masks are part of it; a 40-byte header is followed by them.
  const int mask_count = layout->compression == kBiAlphaBitfields ? 4 : 3;
  const std::uint64_t masks_at = kFileHeaderSize + kInfoHeaderSize;
  std::uint64_t masks_end = masks_at + 4 * static_cast<std::uint64_t>(mask_count);
  if (header_size == kInfoHeaderSize) layout->palette_offset = masks_end;
  if (header_size >= kV3HeaderSize) masks_end = masks_at + 16;  // the alpha mask is there too
  if (masks_end > size) return false;
  const int in_file = static_cast<int>((masks_end - masks_at) / 4);
  for (int i = 0; i < in_file; ++i) layout->masks[i] = ReadU32(data + masks_at + 4 * i);
  return true;
}

// The standard packings of the uncompressed 16- and 32-bit depths, which have no alpha.
void SetDefaultMasks(BmpLayout* layout) {
  if (layout->bits == 16) layout->masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (layout->bits == 32) layout->masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
}

// Checks that the palette and every pixel row lie inside the buffer.
bool FitsInBuffer(std::size_t size, BmpLayout* layout) {
  if (layout->width < 1 || layout->height < 1 || layout->width > kMaxImageSide ||
      layout->height > kMaxImageSide) {
    return false;
  }
  if (layout->bits > 8) {
    layout->palette_size = 0;  // a colour table there only suggests a palette for old displays
  } else {
    const std::uint64_t full = std::uint64_t{1} << layout->bits;
    if (layout->palette_size == 0 || layout->palette_size > full) layout->palette_size = full;
    // Writers often store fewer colours than the count says (the 12-byte header has no count at
    // all); the pixel data marks where the table really ends.
    const std::uint64_t room =
        (layout->pixel_offset - layout->palette_offset) / layout->palette_entry_size;
    if (room < layout->palette_size) layout->palette_size = room;
    if (layout->palette_offset + layout->palette_size * layout->palette_entry_size > size) {
      return false;
    }
  }
  const auto width = static_cast<std::uint64_t>(layout->width);
  layout->row_stride = (width * static_cast<std::uint64_t>(layout->bits) + 31) / 32 * 4;
  const std::uint64_t pixel_bytes = layout->row_stride * static_cast<std::uint64_t>(layout->height);
  return layout->pixel_offset <= size && pixel_bytes <= size - layout->pixel_offset;
}

std::optional<BmpLayout> ReadLayout(const std::uint8_t* data, std::size_t size) {
  if (size < kFileHeaderSize + 4) return std::nullopt;
  BmpLayout layout;
  layout.pixel_offset = ReadU32(data + 10);
  const std::uint32_t header_size = ReadU32(data + kFileHeaderSize);
  if (kFileHeaderSize + header_size > size) return std::nullopt;
  layout.palette_offset = kFileHeaderSize + header_size;
  if (header_size == kCoreHeaderSize) {
    ReadCoreHeader(data + kFileHeaderSize, &layout);
  } else if (header_size < kInfoHeaderSize ||
             !ReadInfoHeader(data, size, header_size, &layout)) {
    return std::nullopt;
  }
  if (!IsSupportedDepth(layout.bits, layout.compression)) return std::nullopt;
  // Pixels that overlap the headers are a damaged file, not a picture.
  if (layout.pixel_offset < layout.palette_offset) return std::nullopt;
  if (layout.compression == kBiRgb) SetDefaultMasks(&layout);
  if (!FitsInBuffer(size, &layout)) return std::nullopt;
  return layout;
}

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// The colour table, opaque; entries the file does not list stay opaque black.
Palette ReadPalette(const std::uint8_t* data, const BmpLayout& layout) {
  Palette palette;
  palette.fill({0, 0, 0, 255});
  for (std::uint64_t i = 0; i < layout.palette_size; ++i) {
    const std::uint8_t* entry = data + layout.palette_offset + i * layout.palette_entry_size;
    palette[i] = {entry[2], entry[1], entry[0], 255};
  }
  return palette;
}

// Rows of 1, 4 or 8 bits per pixel, the leftmost pixel in the high bits of each byte.
void DecodeIndexedRow(const std::uint8_t* src, int width, int bits, const Palette& palette,
                      std::uint8_t* dst) {
  const unsigned index_mask = (1u << bits) - 1;
  for (int x = 0; x < width; ++x, dst += 4) {
    const int bit = x * bits;
    const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & index_mask;
    const auto& colour = palette[index];
    dst[0] = colour[0], dst[1] = colour[1], dst[2] = colour[2], dst[3] = colour[3];
  }
}

// Rows of 24 bits per pixel, stored blue, green, red.
void DecodeBgrRow(const std::uint8_t* src, int width, std::uint8_t* dst) {
  for (int x = 0; x < width; ++x, src += 3, dst += 4) {
    dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
  }
}

// Rows of 16 or 32-bit little-endian words split by channel masks.
void DecodePackedRow(const std::uint8_t* src, int width, int bits,
                     const std::array<Channel, 4>& channels, std::uint8_t* dst) {
  const int step = bits / 8;
  for (int x = 0; x < width; ++x, src += step, dst += 4) {
    const std::uint32_t pixel = bits == 16 ? ReadU16(src) : ReadU32(src);
    for (int c = 0; c < 3; ++c) dst[c] = channels[c].Extract(pixel, 0);
    dst[3] = channels[3].Extract(pixel, 255);
  }
}

std::optional<std::array<Channel, 4>> MakeChannels(const std::array<std::uint32_t, 4>& masks) {
  std::array<Channel, 4> channels;
  for (int c = 0; c < 4; ++c) {
    const std::optional<Channel> channel = MakeChannel(masks[c]);
    if (!channel) return std::nullopt;
    channels[c] = *channel;
  }
  return channels;
}

}  // namespace

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  const std::optional<BmpLayout> layout = ReadLayout(data, size);
  if (!layout) return std::nullopt;
  const std::optional<std::array<Channel, 4>> channels = MakeChannels(layout->masks);
  if (!channels) return std::nullopt;
  const Palette palette = ReadPalette(data, *layout);

  Image image;
  image.width = static_cast<int>(layout->width);
  image.height = static_cast<int>(layout->height);
  const std::size_t out_stride = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(out_stride * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const int stored_row = layout->top_down ? y : image.height - 1 - y;
    const std::uint8_t* src = data + layout->pixel_offset + layout->row_stride * stored_row;
    std::uint8_t* dst = image.rgba.data() + out_stride * y;
    if (layout->bits <= 8) {
      DecodeIndexedRow(src, image.width, layout->bits, palette, dst);
    } else if (layout->bits == 24) {
      DecodeBgrRow(src, image.width, dst);
    } else {
      DecodePackedRow(src, image.width, layout->bits, *channels, dst);
    }
  }
  return image;
}

}  // namespace platform::image_internal
