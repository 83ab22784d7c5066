/*
 * Describes a file as a tree of plain Chunk values and turns it into bytes on request. The builder
 * functions fill in ids and payloads, using Data to append little-endian values, and nest the
 * chunks they are given. Chunk::Bytes then walks the tree depth first, so lengths come from
 * finished sub-chunks. Nothing checks that the nesting or the indices make sense, which lets tests
 * build odd files too.
 */
#include "tests/plugins/chunk_writer.h"

#include <bit>

namespace meshin_test {

Data& Data::U8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

// Low byte first: 0x4110 is stored as 10 41. The wider writers build on this order.
Data& Data::U16(std::uint16_t v) {
  return U8(static_cast<std::uint8_t>(v & 0xFF)).U8(static_cast<std::uint8_t>(v >> 8));
}

// The cast keeps the bit pattern, so -1 is stored as FF FF.
Data& Data::I16(std::int16_t v) {
  return U16(static_cast<std::uint16_t>(v));
}

Data& Data::U32(std::uint32_t v) {
  return U16(static_cast<std::uint16_t>(v & 0xFFFF)).U16(static_cast<std::uint16_t>(v >> 16));
}

// Stores the float's bits unchanged: 1.0f is 0x3F800000, written 00 00 80 3F.
Data& Data::F32(float v) {
  return U32(std::bit_cast<std::uint32_t>(v));
}

Data& Data::Str(std::string_view text) {
  bytes_.append(text);
  bytes_.push_back('\0');
  return *this;
}

std::string Chunk::Bytes() const {
  std::string body = data;
  for (const auto& child : children) body += child.Bytes();
  // The length counts the 6 header bytes (2 for id, 4 for length) as well: PercentInt(50) has 2
  // data bytes and length 8. A forced length changes this number alone; the body is still written
  // whole, and parents count its real size.
  const auto length = forcedLength.value_or(static_cast<std::uint32_t>(body.size() + 6));
  return std::string(Data().U16(id).U32(length)) + body;
}

Chunk MainChunk(std::vector<Chunk> children) {
  return {0x4D4D, {}, std::move(children), {}};
}

Chunk Editor(std::vector<Chunk> children) {
  return {0x3D3D, {}, std::move(children), {}};
}

Chunk ObjectBlock(std::string_view name, std::vector<Chunk> children) {
  return {0x4000, Data().Str(name), std::move(children), {}};
}

Chunk TriangleMesh(std::vector<Chunk> children) {
  return {0x4100, {}, std::move(children), {}};
}

Chunk VertexList(const std::vector<Vec3>& vertices) {
  Data d;
  // The count is 16 bits wide, so keep lists to 65535 entries. The cube's 8 vertices give 2 + 8 *
  // 12 = 98 data bytes.
  d.U16(static_cast<std::uint16_t>(vertices.size()));
  for (const auto& v : vertices) d.F32(v[0]).F32(v[1]).F32(v[2]);
  return {0x4110, d, {}, {}};
}

Chunk FaceList(const std::vector<Face>& faces, std::vector<Chunk> children) {
  Data d;
  d.U16(static_cast<std::uint16_t>(faces.size()));
  // Four words per face: three vertex indices and a fixed last word, 8 bytes together.
  for (const auto& f : faces) d.U16(f[0]).U16(f[1]).U16(f[2]).U16(0x0007);
  return {0x4120, d, std::move(children), {}};
}

Chunk FaceMaterials(std::string_view material, const std::vector<std::uint16_t>& faces) {
  Data d;
  d.Str(material).U16(static_cast<std::uint16_t>(faces.size()));
  for (auto f : faces) d.U16(f);
  return {0x4130, d, {}, {}};
}

Chunk TextureCoords(const std::vector<Uv>& uvs) {
  Data d;
  d.U16(static_cast<std::uint16_t>(uvs.size()));
  for (const auto& uv : uvs) d.F32(uv[0]).F32(uv[1]);
  return {0x4140, d, {}, {}};
}

Chunk MaterialBlock(std::vector<Chunk> children) {
  return {0xAFFF, {}, std::move(children), {}};
}

Chunk MaterialName(std::string_view name) {
  return {0xA000, Data().Str(name), {}, {}};
}

Chunk Colour(std::uint16_t id, std::vector<Chunk> values) {
  return {id, {}, std::move(values), {}};
}

Chunk ColourBytes(std::uint16_t id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {id, Data().U8(r).U8(g).U8(b), {}, {}};
}

Chunk ColourFloats(std::uint16_t id, float r, float g, float b) {
  return {id, Data().F32(r).F32(g).F32(b), {}, {}};
}

Chunk Percent(std::uint16_t id, std::vector<Chunk> values) {
  return {id, {}, std::move(values), {}};
}

Chunk PercentInt(std::uint16_t value) {
  return {0x0030, Data().U16(value), {}, {}};
}

Chunk PercentFloat(float value) {
  return {0x0031, Data().F32(value), {}, {}};
}

Chunk TextureMap(std::string_view fileName) {
  return {0xA200, {}, {Chunk{0xA300, Data().Str(fileName), {}, {}}}, {}};
}

Chunk Keyframer(const std::vector<std::pair<std::string, std::int16_t>>& nodes) {
  Chunk keyframer{0xB000, {}, {}, {}};
  for (const auto& [name, parent] : nodes) {
    // Parent is signed, so a caller can pass -1. Each header sits alone in its own node chunk, in
    // the order of the list.
    Chunk header{0xB010, Data().Str(name).U16(0x4000).U16(0).I16(parent), {}, {}};
    keyframer.children.push_back(Chunk{0xB002, {}, {header}, {}});
  }
  return keyframer;
}

std::vector<Vec3> CubeVertices() {
  // Vertices 4 to 7 repeat corners 0 to 3 at z = 1, so i + 4 lies above i.
  return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

std::vector<Face> CubeFaces() {
  // Two triangles per side, and the index order sets the facing: {0, 2, 1} has its normal along
  // -z, out of the bottom.
  return {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
}

}  // namespace meshin_test
