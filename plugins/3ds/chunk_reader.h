// Walking the chunk tree of a 3DS file: chunk headers, bounded sub-chunk loops and the small
// typed values chunks carry.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/common/mesh_file.h"

namespace meshin {

// The reader's view of one chunk: its id and the file range it covers.
struct Chunk3ds {
  std::uint16_t id = 0;
  std::uint64_t start = 0;      // offset of the chunk's header
  std::uint64_t end = 0;        // start plus length, never beyond the parent's end
  bool hasParent = false;
  std::uint64_t parentEnd = 0;  // meaningful when hasParent
};

// Reads chunks and values from the current position of a file, keeping every loop inside the
// bounds of its parent chunk so that broken lengths cannot move the reader backwards.
class ChunkReader {
public:
  explicit ChunkReader(MeshFile& file) : file_(file) {}

  // Reads the next chunk's header inside parent (null for the top level). False when the parent
  // is used up, the header is cut short or a length below the header's 6 bytes makes no chunk.
  bool ReadChunkHeader(const Chunk3ds* parent, Chunk3ds& chunk);
  // Moves to the end of chunk for its next sibling; false when there is none to read.
  bool NextChunk(const Chunk3ds& chunk);

  // Runs handle(child) for each sub-chunk of parent from the current position; data a handler
  // leaves unread is skipped.
  template <typename Handle>
  void ForEachSubChunk(const Chunk3ds& parent, Handle handle) {
    Chunk3ds child;
    while (ReadChunkHeader(&parent, child)) {
      handle(child);
      if (!NextChunk(child)) break;
    }
  }

  // A zero-terminated byte string (up to the end of the file), each byte widened to one character.
  std::wstring ReadString();
  // Little-endian values; 0 where the file ends early.
  std::uint16_t ReadU16();
  std::int16_t ReadI16();
  float ReadFloat();

  // The red, green and blue of a colour chunk's sub-chunks into rgb; alpha is left alone.
  void ReadColor(const Chunk3ds& chunk, float* rgb);
  // The percentage of a chunk's sub-chunks as a fraction; 0 when none applies.
  float ReadPercent(const Chunk3ds& chunk);

  MeshFile& File() { return file_; }

private:
  MeshFile& file_;
};

// Little-endian decoding of raw bytes read from the file.
std::uint16_t DecodeU16(const unsigned char* bytes);
std::uint32_t DecodeU32(const unsigned char* bytes);
float DecodeFloat(const unsigned char* bytes);

}  // namespace meshin
