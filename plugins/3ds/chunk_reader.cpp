/*
 * Walks a file of nested chunks, each a 16-bit id and a 32-bit length followed by its content, and
 * decodes the little-endian values inside. ReadChunkHeader leaves the file just behind the header,
 * so content reads follow it directly, and NextChunk then moves to the chunk's end however much
 * was read. All reads share the one file position, so their order matters.
 */
#include "plugins/3ds/chunk_reader.h"

#include <algorithm>
#include <bit>

namespace meshin {

namespace {

constexpr std::uint64_t kHeaderSize = 6;

}  // namespace

std::uint16_t DecodeU16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t DecodeU32(const unsigned char* bytes) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches a sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

float DecodeFloat(const unsigned char* bytes) {
  return std::bit_cast<float>(DecodeU32(bytes));
}

bool ChunkReader::ReadChunkHeader(const Chunk3ds* parent, Chunk3ds& chunk) {
  const std::uint64_t start = file_.Position();
  // A parent with fewer than six bytes left holds no further child: at 95 in a parent ending at
  // 100, the header would end at 101.
  if (parent != nullptr && start + kHeaderSize > parent->end) return false;
  unsigned char header[kHeaderSize];
  if (file_.Read(header, sizeof header) < sizeof header) return false;
  const std::uint32_t length = DecodeU32(header + 2);
  // A length that does not even cover the header would send the next read back to where this one
  // started, for ever.
  if (length < kHeaderSize) return false;
  // The chunk is filled in only after the checks above, so a failed call leaves it as it was.
  chunk.id = DecodeU16(header);
  chunk.start = start;
  chunk.end = start + length;  // 64-bit: a length near 4 GiB cannot wrap around
  chunk.hasParent = parent != nullptr;
  if (parent != nullptr) {
    chunk.parentEnd = parent->end;
    // A child never reaches past its parent: one starting at 20 with length 100 inside a parent
    // ending at 50 ends at 50, and NextChunk then finds no sibling.
    chunk.end = std::min(chunk.end, parent->end);
  }
  return true;
}

bool ChunkReader::NextChunk(const Chunk3ds& chunk) {
  // parentEnd is set only for chunks with a parent, so hasParent has to be tested first.
  if (!chunk.hasParent || chunk.end >= chunk.parentEnd) return false;
  if (file_.Position() != chunk.end) file_.Seek(chunk.end);
  return true;
}

std::wstring ChunkReader::ReadString() {
  // Bytes widen one to one, without a code page; the closing zero is consumed but not stored, and
  // the end of the file also ends the text.
  std::wstring text;
  unsigned char byte = 0;
  while (file_.ReadByte(byte) && byte != 0) text.push_back(static_cast<wchar_t>(byte));
  return text;
}

std::uint16_t ChunkReader::ReadU16() {
  unsigned char bytes[2];
  file_.Read(bytes, sizeof bytes);
  return DecodeU16(bytes);
}

std::int16_t ChunkReader::ReadI16() {
  return static_cast<std::int16_t>(ReadU16());
}

float ChunkReader::ReadFloat() {
  unsigned char bytes[4];
  file_.Read(bytes, sizeof bytes);
  return DecodeFloat(bytes);
}

void ChunkReader::ReadColor(const Chunk3ds& chunk, float* rgb) {
  // Without a matching sub-chunk rgb keeps the caller's values; with several, the last one wins.
  ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    if (sub.id == 0x0010 || sub.id == 0x0013) {
      for (int i = 0; i < 3; ++i) rgb[i] = ReadFloat();
    } else if (sub.id == 0x0011 || sub.id == 0x0012) {
      unsigned char bytes[3];
      file_.Read(bytes, sizeof bytes);
      // Bytes scale by 1/256, so full intensity is 0.99609375: kept as files have always loaded.
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(bytes[i]) * (1.0f / 256.0f);
    }
  });
}

float ChunkReader::ReadPercent(const Chunk3ds& chunk) {
  float percent = 0.0f;
  ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    if (sub.id == 0x0030) {
      // The integer form counts hundredths, so 50 gives 0.5; with neither form present the result
      // stays 0.
      percent = static_cast<float>(ReadU16()) / 100.0f;
    } else if (sub.id == 0x0031) {
      percent = ReadFloat();
    }
  });
  return percent;
}

}  // namespace meshin
