// Builds 3DS files in memory, chunk by chunk, so that tests describe their fixtures in code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meshin_test {

// Little-endian data bytes of one chunk.
class Data {
public:
  Data& U8(std::uint8_t v);
  Data& U16(std::uint16_t v);
  Data& I16(std::int16_t v);
  Data& U32(std::uint32_t v);
  Data& F32(float v);
  // The bytes of text and a terminating zero.
  Data& Str(std::string_view text);
  operator std::string() const { return bytes_; }  // NOLINT: lets Data stand where bytes go

private:
  std::string bytes_;
};

// A chunk: id, its own data and its sub-chunks; the length is computed unless forced.
struct Chunk {
  std::uint16_t id = 0;
  std::string data;
  std::vector<Chunk> children;
  std::optional<std::uint32_t> forcedLength;

  // The chunk as it stands in a file: header, data, sub-chunks.
  std::string Bytes() const;
};

using Vec3 = std::array<float, 3>;
using Face = std::array<std::uint16_t, 3>;
using Uv = std::array<float, 2>;

Chunk MainChunk(std::vector<Chunk> children);
Chunk Editor(std::vector<Chunk> children);
Chunk ObjectBlock(std::string_view name, std::vector<Chunk> children);
Chunk TriangleMesh(std::vector<Chunk> children);
Chunk VertexList(const std::vector<Vec3>& vertices);
Chunk FaceList(const std::vector<Face>& faces, std::vector<Chunk> children = {});
Chunk FaceMaterials(std::string_view material, const std::vector<std::uint16_t>& faces);
Chunk TextureCoords(const std::vector<Uv>& uvs);
Chunk MaterialBlock(std::vector<Chunk> children);
Chunk MaterialName(std::string_view name);
// A colour chunk (0xA010 ambient, 0xA020 diffuse, 0xA030 specular) holding the given sub-chunks.
Chunk Colour(std::uint16_t id, std::vector<Chunk> values);
Chunk ColourBytes(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b);  // 0x0011/0x0012
Chunk ColourFloats(std::uint16_t id, float r, float g, float b);                       // 0x0010/0x0013
// A percentage chunk (0xA040 shininess, 0xA050 transparency) holding the given sub-chunks.
Chunk Percent(std::uint16_t id, std::vector<Chunk> values);
Chunk PercentInt(std::uint16_t value);  // 0x0030
Chunk PercentFloat(float value);        // 0x0031
Chunk TextureMap(std::string_view fileName);
// The keyframer with one object node per (name, parent value).
Chunk Keyframer(const std::vector<std::pair<std::string, std::int16_t>>& nodes);

// A closed, outward-facing unit cube: 8 vertices, 12 faces.
std::vector<Vec3> CubeVertices();
std::vector<Face> CubeFaces();

}  // namespace meshin_test
