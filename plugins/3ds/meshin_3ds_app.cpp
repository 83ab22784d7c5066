/*
 * Walks a 3DS file's chunk tree from the main chunk down and appends objects, materials and
 * hierarchy nodes to the import tables. Each level loops over the sub-chunks from the reader's
 * current position, picks the ids it knows and hands deeper ones on. Facets are built once a
 * mesh's lists are complete; the hierarchy is linked and textured materials are reset after the
 * whole walk. Face groups resolve material names at once, so they find only materials read before
 * them.
 */
#include "plugins/3ds/meshin_3ds_app.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugins/3ds/build_hierarchy.h"
#include "plugins/common/facet_normal.h"

namespace meshin {

namespace {

// Chunk ids the reader understands; everything else is skipped by its length.
enum ChunkId : std::uint16_t {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kObjectBlock = 0x4000,
  kTriangleMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMaterials = 0x4130,
  kTextureCoords = 0x4140,
  kLocalAxes = 0x4160,
  kMaterialBlock = 0xAFFF,
  kMaterialName = 0xA000,
  kAmbient = 0xA010,
  kDiffuse = 0xA020,
  kSpecular = 0xA030,
  kShininess = 0xA040,
  kTransparency = 0xA050,
  kTextureMap = 0xA200,
  kTextureFileName = 0xA300,
  kKeyframer = 0xB000,
  kObjectNode = 0xB002,
  kNodeHeader = 0xB010,
};

constexpr std::size_t kLocalAxesSize = 48;

// A list of count records of recordSize bytes, read in one call. A file that ends early leaves
// zeros behind the bytes read, and count shrinks to the records that were read whole.
std::vector<unsigned char> ReadRecords(ChunkReader& reader, std::size_t& count, std::size_t recordSize) {
  // The callers take count from a 16-bit field, so even 12-byte records need at most 65535 * 12 =
  // 786420 bytes.
  std::vector<unsigned char> bytes(count * recordSize);
  const std::size_t read = reader.File().Read(bytes.data(), bytes.size());
  // Whole records only: 10 records of 12 bytes with 50 bytes left in the file give 50 / 12 = 4,
  // and the last 2 bytes are ignored. Callers must size their lists from the new count.
  count = read / recordSize;
  return bytes;
}

}  // namespace

// The raw lists of one triangle mesh, kept until its facets are built.
struct Meshin3dsApp::MeshData {
  // A face-material list as the file gives it: face numbers, not yet facet numbers.
  struct FaceGroup {
    int materialId = -1;
    std::vector<std::uint16_t> faces;
  };

  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<std::uint16_t, 3>> faces;
  // Parallel to vertices: entry i belongs to vertex i, and the list may be shorter.
  std::vector<std::array<float, 2>> uvs;
  std::vector<FaceGroup> groups;
};

void Meshin3dsApp::ReadFormat(std::wstring& message) {
  ChunkReader reader(File());
  Chunk3ds main;
  if (!reader.ReadChunkHeader(nullptr, main) || main.id != kMain) {
    // No exception is thrown here, so LoadImportFile returns 0 with this note and empty tables.
    message = L"Not a 3ds file\r\n";
    return;
  }
  reader.ForEachSubChunk(main, [&](const Chunk3ds& chunk) {
    if (chunk.id == kEditor) ReadEditor(reader, chunk);
    if (chunk.id == kKeyframer) ReadKeyframer(reader, chunk);
  });
  // Must wait for the end of the walk, because the keyframer chunk may come before the editor
  // chunk that holds the objects.
  BuildHierarchy(hierarchy_, objects_);
  RestoreTexturedMaterials();
}

void Meshin3dsApp::ReadEditor(ChunkReader& reader, const Chunk3ds& chunk) {
  reader.ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    if (sub.id == kObjectBlock) ReadObject(reader, sub);
    if (sub.id == kMaterialBlock) ReadMaterial(reader, sub);
  });
}

void Meshin3dsApp::ReadObject(ChunkReader& reader, const Chunk3ds& chunk) {
  // The name precedes the sub-chunks, so reading it also brings the reader to the first sub-chunk
  // header.
  const std::wstring name = reader.ReadString();
  // Lights, cameras and other blocks make no object; each triangle mesh makes one.
  reader.ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    if (sub.id != kTriangleMesh) return;
    MeshObjectEntry object;
    object.hasTextureCoords = 0;
    object.isRoot = 1;
    ReadTriangleMesh(reader, sub, object);
    // Counts the facets built, which can be fewer than the faces in the file.
    object.facetCount = static_cast<int>(object.facets.size());
    object.name = name;
    objects_.push_back(std::move(object));
  });
}

void Meshin3dsApp::ReadTriangleMesh(ChunkReader& reader, const Chunk3ds& chunk, MeshObjectEntry& object) {
  // Collects the lists first, because the vertex, face and texture chunks may come in any order.
  MeshData mesh;
  reader.ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    if (sub.id == kVertexList) {
      std::size_t count = reader.ReadU16();
      const auto bytes = ReadRecords(reader, count, 12);
      mesh.vertices.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 3; ++k) mesh.vertices[i][k] = DecodeFloat(&bytes[i * 12 + k * 4]);
      }
    } else if (sub.id == kFaceList) {
      std::size_t count = reader.ReadU16();
      // Each record is four 16-bit values; the first three are the corners and the fourth is not
      // used.
      const auto bytes = ReadRecords(reader, count, 8);
      mesh.faces.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 3; ++k) mesh.faces[i][k] = DecodeU16(&bytes[i * 8 + k * 2]);
      }
      // The material lists are sub-chunks behind the face records, where the reader now stands.
      ReadFaceMaterials(reader, sub, mesh);
    } else if (sub.id == kTextureCoords) {
      std::size_t count = reader.ReadU16();
      const auto bytes = ReadRecords(reader, count, 8);
      mesh.uvs.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 2; ++k) mesh.uvs[i][k] = DecodeFloat(&bytes[i * 8 + k * 4]);
      }
      if (count != 0) object.hasTextureCoords = 1;
    } else if (sub.id == kLocalAxes) {
      unsigned char axes[kLocalAxesSize];
      reader.File().Read(axes, sizeof axes);
    }
  });

  // Faces with a corner out of range make no facet, so facet numbers can fall behind face
  // numbers: faceToFacet keeps the face-material lists pointing at the right facets.
  std::vector<int> faceToFacet(mesh.faces.size(), -1);
  if (!mesh.vertices.empty()) {
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      const auto& face = mesh.faces[f];
      if (face[0] >= mesh.vertices.size() || face[1] >= mesh.vertices.size() ||
          face[2] >= mesh.vertices.size()) {
        continue;
      }
      // The zeros matter: they remain as u and v for a vertex without texture coordinates, as the
      // normal of a degenerate facet and in the reserved bytes.
      MeshFacetRecord facet{};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t v = face[k];
        auto& corner = facet.vertex[k];
        corner.x = mesh.vertices[v][0];
        corner.y = mesh.vertices[v][1];
        corner.z = mesh.vertices[v][2];
        if (v < mesh.uvs.size()) {
          corner.u = mesh.uvs[v][0];
          corner.v = mesh.uvs[v][1];
        }
      }
      // Needs all three corners in place.
      ComputeFacetNormal(facet);
      // Taken before the push, so it is the new facet's index. If face 1 of three is dropped, the
      // map reads 0, -1, 1.
      faceToFacet[f] = static_cast<int>(object.facets.size());
      object.facets.push_back(facet);
    }
  }
  for (const auto& group : mesh.groups) {
    MeshMaterialUse use;
    use.materialId = group.materialId;
    for (std::uint16_t face : group.faces) {
      // Face numbers beyond the face list and faces without a facet are left out; with the map 0,
      // -1, 1 a group of faces 0, 1, 2 yields facets 0 and 1.
      if (face < faceToFacet.size() && faceToFacet[face] >= 0) use.facetIndexes.push_back(faceToFacet[face]);
    }
    // A use is kept even when no facet is left in it or its material is -1.
    object.materialUses.push_back(std::move(use));
  }
}

// Expects the reader just behind the face records and adds one group per material list; the face
// numbers are checked later, when the facets exist.
void Meshin3dsApp::ReadFaceMaterials(ChunkReader& reader, const Chunk3ds& faceList, MeshData& mesh) {
  reader.ForEachSubChunk(faceList, [&](const Chunk3ds& sub) {
    if (sub.id != kFaceMaterials) return;
    MeshData::FaceGroup group;
    // Materials defined later in the file are not known yet and give -1.
    group.materialId = FindMaterialByName(reader.ReadString());
    std::size_t count = reader.ReadU16();
    const auto bytes = ReadRecords(reader, count, 2);
    group.faces.resize(count);
    for (std::size_t i = 0; i < count; ++i) group.faces[i] = DecodeU16(&bytes[i * 2]);
    mesh.groups.push_back(std::move(group));
  });
}

// Starts from the default material, so whatever the block omits stays white or zero. The entry's
// position in materials_ becomes its material id.
void Meshin3dsApp::ReadMaterial(ChunkReader& reader, const Chunk3ds& chunk) {
  MeshMaterialEntry entry;
  auto& m = entry.material;
  reader.ForEachSubChunk(chunk, [&](const Chunk3ds& sub) {
    switch (sub.id) {
      case kMaterialName: entry.name = reader.ReadString(); break;
      // ReadColor leaves the fourth component alone, so colour and transparency chunks may come in
      // either order.
      case kAmbient: reader.ReadColor(sub, m.ambient); break;
      case kDiffuse: reader.ReadColor(sub, m.diffuse); break;
      case kSpecular: reader.ReadColor(sub, m.specular); break;
      case kShininess: m.power = reader.ReadPercent(sub); break;
      case kTransparency: {
        // 30 percent transparency gives an alpha of 0.7; without a usable percentage ReadPercent
        // returns 0 and the material is opaque.
        const float alpha = 1.0f - reader.ReadPercent(sub);
        m.diffuse[3] = m.ambient[3] = m.specular[3] = m.emissive[3] = alpha;
        break;
      }
      case kTextureMap:
        // The file name lies one level deeper, among the texture map's own sub-chunks.
        reader.ForEachSubChunk(sub, [&](const Chunk3ds& map) {
          if (map.id == kTextureFileName) entry.textureFileName = reader.ReadString();
        });
        break;
      default: break;
    }
  });
  materials_.push_back(std::move(entry));
}

void Meshin3dsApp::ReadKeyframer(ChunkReader& reader, const Chunk3ds& chunk) {
  reader.ForEachSubChunk(chunk, [&](const Chunk3ds& node) {
    if (node.id != kObjectNode) return;
    reader.ForEachSubChunk(node, [&](const Chunk3ds& sub) {
      if (sub.id != kNodeHeader) return;
      MeshHierarchyNode entry;
      entry.objectName = reader.ReadString();
      // The two flag words are read only to reach the parent value behind them.
      reader.ReadU16();  // flags 1
      reader.ReadU16();  // flags 2
      // Signed on purpose: a stored 0xFFFF becomes -1.
      entry.parent = reader.ReadI16();
      hierarchy_.push_back(std::move(entry));
    });
  });
}

// Runs after the walk because colours may follow the texture map within a block. Only the material
// record is replaced; the name and texture file name stay.
void Meshin3dsApp::RestoreTexturedMaterials() {
  // A texture shows in its own colours: its material goes back to plain white, transparency too.
  for (auto& entry : materials_) {
    if (!entry.textureFileName.empty()) entry.material = DefaultMaterial();
  }
}

// Searches the materials read so far; of several with the same name the first wins.
int Meshin3dsApp::FindMaterialByName(const std::wstring& name) const {
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The one instance is built on the first call and lives on, so tables from one load serve later
// calls.
MeshinApp& CurrentMeshinApp() {
  static Meshin3dsApp app;
  return app;
}

}  // namespace meshin
