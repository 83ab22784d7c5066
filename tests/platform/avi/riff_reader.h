// A strict reader of RIFF files for the tests: it splits a file into its chunk tree and refuses
// any chunk whose size runs past its parent, so a wrong size anywhere fails the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::test {

struct RiffChunk {
  std::string id;    // "RIFF", "LIST" or the chunk's own id
  std::string type;  // the form or list type of RIFF and LIST chunks, else empty
  std::size_t offset = 0;  // where the chunk's id lies in the file
  std::vector<std::uint8_t> data;  // the payload of a plain chunk
  std::vector<RiffChunk> children;  // the chunks of RIFF and LIST

  // The first child with this id (or, for "LIST", this list type); null when none.
  const RiffChunk* Find(const std::string& id_or_list_type) const;
  // A little-endian field of a plain chunk's payload.
  std::uint32_t U32(std::size_t at) const;
  std::uint16_t U16(std::size_t at) const;
};

// The file's one RIFF chunk, which must span the whole file; nothing, with the reason in *error,
// when the structure does not hold.
std::optional<RiffChunk> ReadRiff(const std::vector<std::uint8_t>& file, std::string* error);

// The bytes of a file.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace platform::test
