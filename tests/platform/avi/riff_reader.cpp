/*
 * Turns the bytes of a RIFF file into a tree of chunks. ReadRiff starts ReadChunk at offset 0; for
 * RIFF and LIST chunks ReadChunk passes the body to ReadChunks, which calls ReadChunk for each
 * child, so nesting in the file becomes recursion here. Each level has its parent's end as its
 * limit, and the first failure sets *error and returns false through all levels.
 */
#include "tests/platform/avi/riff_reader.h"

#include <fstream>
#include <iterator>

namespace platform::test {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string FourCc(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

bool ReadChunks(const std::vector<std::uint8_t>& file, std::size_t begin, std::size_t end,
                std::vector<RiffChunk>* out, std::string* error);

// The chunk at `at`, which must end by `end`; *next is where the following chunk starts.
bool ReadChunk(const std::vector<std::uint8_t>& file, std::size_t at, std::size_t end,
               RiffChunk* chunk, std::size_t* next, std::string* error) {
  // `at` never exceeds `end` in the callers, so the unsigned difference cannot wrap; an empty file
  // fails here.
  if (end - at < 8) return *error = "truncated chunk header at " + std::to_string(at), false;
  chunk->id = FourCc(file, at);
  chunk->offset = at;
  const std::size_t size = Le32(file, at + 4);
  const std::size_t body = at + 8;
  // Compares with the room left instead of adding, so a huge size cannot overflow a sum.
  if (size > end - body) {
    return *error = chunk->id + " at " + std::to_string(at) + " too long", false;
  }
  *next = body + size + (size & 1);
  // With body 20 and size 5 the next chunk starts at 26, or at 25 if the parent ends there.
  if (*next > end) *next = end;  // a missing pad byte at the very end is tolerated by readers
  if (chunk->id == "RIFF" || chunk->id == "LIST") {
    if (size < 4) return *error = "list without type at " + std::to_string(at), false;
    chunk->type = FourCc(file, body);
    return ReadChunks(file, body + 4, body + size, &chunk->children, error);
  }
  chunk->data.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                     file.begin() + static_cast<std::ptrdiff_t>(body + size));
  return true;
}

bool ReadChunks(const std::vector<std::uint8_t>& file, std::size_t begin, std::size_t end,
                std::vector<RiffChunk>* out, std::string* error) {
  for (std::size_t at = begin; at < end;) {
    RiffChunk chunk;
    // `at` goes in by value and comes back through `next`, which moves the loop on.
    if (!ReadChunk(file, at, end, &chunk, &at, error)) return false;
    out->push_back(std::move(chunk));
  }
  return true;
}

}  // namespace

const RiffChunk* RiffChunk::Find(const std::string& id_or_list_type) const {
  for (const RiffChunk& child : children) {
    // LIST chunks share one id, so their type tells them apart; grandchildren are not searched.
    if (child.id == id_or_list_type || (child.id == "LIST" && child.type == id_or_list_type)) {
      return &child;
    }
  }
  return nullptr;
}

// The caller must keep at + 4 within the payload.
std::uint32_t RiffChunk::U32(std::size_t at) const { return Le32(data, at); }

std::uint16_t RiffChunk::U16(std::size_t at) const {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

std::optional<RiffChunk> ReadRiff(const std::vector<std::uint8_t>& file, std::string* error) {
  RiffChunk riff;
  std::size_t next = 0;
  if (!ReadChunk(file, 0, file.size(), &riff, &next, error)) return std::nullopt;
  if (riff.id != "RIFF") return *error = "not a RIFF file", std::nullopt;
  if (next != file.size()) return *error = "bytes after the RIFF chunk", std::nullopt;
  return riff;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, which ReadRiff then refuses as a truncated
  // header.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace platform::test
