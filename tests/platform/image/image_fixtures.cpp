/*
 * Builds PNG, JPEG and BMP files in memory for decoder tests. The PNG and BMP builders append
 * field after field to one growing vector, so the order of their calls is the layout of the file.
 * JPEG files come out of libjpeg instead. PNG and BMP header fields are written as given even when
 * they contradict the pixel data, so a test can ask for a malformed file, while chunk checksums
 * and compression are still computed from what is written.
 */
#include "tests/platform/image/image_fixtures.h"

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace platform::test {
namespace {

// PNG integers have the highest byte first. Rgba relies on the same order: 0xFF008040 becomes the
// bytes FF 00 80 40, which is red, green, blue, alpha.
void PutU32BigEndian(Bytes* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

// Keeps only the low 16 bits, low byte first, so PutU32 can pass it the two halves in turn:
// 0x11223344 ends up as 44 33 22 11.
void PutU16(Bytes* out, std::uint32_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes* out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// The length field counts the data alone, but the checksum covers the type and the data. The type
// has to be four characters, since no length is stored for it.
void PutPngChunk(Bytes* out, const std::string& type, const Bytes& data) {
  PutU32BigEndian(out, static_cast<std::uint32_t>(data.size()));
  // An index rather than a pointer, because the inserts below may reallocate the vector.
  const std::size_t type_at = out->size();
  out->insert(out->end(), type.begin(), type.end());
  out->insert(out->end(), data.begin(), data.end());
  const uLong crc = crc32(0, out->data() + type_at, static_cast<uInt>(out->size() - type_at));
  PutU32BigEndian(out, static_cast<std::uint32_t>(crc));
}

// Samples per pixel, from which MakePng works out the row length. A palette pixel is a single
// index, so it counts as one.
int PngChannels(int colour_type) {
  switch (colour_type) {
    case 0: case 3: return 1;
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;  // an invalid type still gets a file, for the decoder to refuse
  }
}

}  // namespace

Bytes Rgba(std::initializer_list<std::uint32_t> pixels) {
  Bytes out;
  for (std::uint32_t p : pixels) PutU32BigEndian(&out, p);
  return out;
}

Bytes MakePng(int width, int height, int bit_depth, int colour_type, const Bytes& samples,
              const std::vector<PngChunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32BigEndian(&header, static_cast<std::uint32_t>(width));
  PutU32BigEndian(&header, static_cast<std::uint32_t>(height));
  // The three zeros are deflate compression, the standard filter set and no interlacing.
  header.insert(header.end(), {static_cast<std::uint8_t>(bit_depth),
                               static_cast<std::uint8_t>(colour_type), 0, 0, 0});
  PutPngChunk(&out, "IHDR", header);
  for (const PngChunk& chunk : chunks) PutPngChunk(&out, chunk.type, chunk.data);

  // Rounds the bits of a row up to whole bytes: three 4-bit palette pixels are 12 bits, and (12 +
  // 7) / 8 is 2. A width of zero gives 0, so it must come with empty samples, or the loop below
  // would not advance.
  const std::size_t row_bytes =
      (static_cast<std::size_t>(width) * PngChannels(colour_type) * bit_depth + 7) / 8;
  Bytes filtered;
  // The samples decide how many rows are written, not the height, which is how a file with fewer
  // rows than its header claims can be made. A last row that is too short stays short.
  for (std::size_t at = 0; at < samples.size(); at += row_bytes) {
    filtered.push_back(0);  // no filter
    filtered.insert(filtered.end(), samples.begin() + at,
                    samples.begin() + std::min(samples.size(), at + row_bytes));
  }
  // Holds the capacity going into compress and the real length coming out, hence the resize
  // afterwards.
  uLongf packed_size = compressBound(filtered.size());
  Bytes packed(packed_size);
  if (compress(packed.data(), &packed_size, filtered.data(), filtered.size()) != Z_OK) {
    throw std::runtime_error("zlib compress failed");
  }
  packed.resize(packed_size);
  PutPngChunk(&out, "IDAT", packed);
  PutPngChunk(&out, "IEND", {});
  return out;
}

// The samples must hold width * height * components bytes, as rows are read straight from them.
// With the standard error handler a fatal libjpeg error ends the process instead of returning
// here.
Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, bool progressive) {
  jpeg_compress_struct encoder{};
  jpeg_error_mgr errors{};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer itself and sets the pointer and size; both are final only after
  // jpeg_finish_compress. Destroying the encoder does not release it, so it is freed separately
  // once copied.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = components;
  encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on the input colour space, so that is set first; quality and progression
  // then adjust these defaults and would be overwritten if they came earlier.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 95, TRUE);
  if (progressive) jpeg_simple_progression(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * components;
  while (encoder.next_scanline < encoder.image_height) {
    // The row type is not const although the encoder only reads from it. Writing a row advances
    // next_scanline, which also ends the loop.
    auto row = const_cast<JSAMPROW>(samples.data() + stride * encoder.next_scanline);
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&encoder);
  std::free(buffer);
  return out;
}

// The number of samples in the colour selects the format: {90} makes a grey file, three values RGB
// and four CMYK.
Bytes MakeFlatJpeg(int width, int height, const Bytes& colour, bool progressive) {
  Bytes samples;
  for (int i = 0; i < width * height; ++i) {
    samples.insert(samples.end(), colour.begin(), colour.end());
  }
  return MakeJpeg(width, height, static_cast<int>(colour.size()), samples, progressive);
}

Bytes MakeBmp(const BmpLayout& layout) {
  // The 12-byte header has 16-bit dimensions, three-byte palette entries and no compression or
  // mask fields.
  const bool core = layout.header_size == 12;
  const bool masks_in_header = layout.header_size >= 108;
  const std::size_t palette_bytes = layout.palette.size() * (core ? 3 : 4);
  const std::size_t masks_after = masks_in_header ? 0 : layout.masks.size() * 4;
  // Where the pixels really start: a 40-byte header with three masks and no palette gives 14 + 40
  // + 12 + 0 = 66.
  const std::uint32_t offset =
      static_cast<std::uint32_t>(14 + layout.header_size + masks_after + palette_bytes);

  Bytes out = {'B', 'M'};
  PutU32(&out, static_cast<std::uint32_t>(offset + layout.pixels.size()));
  PutU32(&out, 0);
  // An override changes only this field; the file size above and the position of the pixels still
  // follow the computed offset.
  PutU32(&out, layout.pixel_offset.value_or(offset));
  PutU32(&out, layout.header_size);
  if (core) {
    PutU16(&out, static_cast<std::uint32_t>(layout.width));
    PutU16(&out, static_cast<std::uint32_t>(layout.height));
    PutU16(&out, 1);
    PutU16(&out, layout.bits);
  } else {
    PutU32(&out, static_cast<std::uint32_t>(layout.width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF.
    PutU32(&out, static_cast<std::uint32_t>(layout.height));
    PutU16(&out, 1);
    PutU16(&out, layout.bits);
    PutU32(&out, layout.compression);
    PutU32(&out, static_cast<std::uint32_t>(layout.pixels.size()));
    PutU32(&out, 2835);  // 72 dpi
    PutU32(&out, 2835);
    PutU32(&out, layout.colours_used);
    PutU32(&out, 0);
    // The larger headers have four mask fields, so absent masks are written as zero to keep the
    // later fields in place.
    for (std::size_t i = 0; i < 4 && masks_in_header; ++i) {
      PutU32(&out, i < layout.masks.size() ? layout.masks[i] : 0);
    }
    // Does nothing for a 40-byte header, which is already complete at 54 bytes; a 108-byte one
    // grows from 70 to 122.
    out.resize(14 + layout.header_size, 0);  // colour space fields, left empty
    for (std::size_t i = 0; i < layout.masks.size() && !masks_in_header; ++i) {
      PutU32(&out, layout.masks[i]);
    }
  }
  for (std::uint32_t colour : layout.palette) {
    // Palette entries are stored blue first: 0x112233 becomes 33 22 11, followed by a zero byte
    // unless the header is the 12-byte one.
    out.insert(out.end(), {static_cast<std::uint8_t>(colour),
                           static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour >> 16)});
    if (!core) out.push_back(0);
  }
  out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
  return out;
}

}  // namespace platform::test
