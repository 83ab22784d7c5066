// The 3DS plug-in: reads a 3DS file's chunk tree into the import tables.
#pragma once

#include <string>
#include <vector>

#include "plugins/3ds/chunk_reader.h"
#include "plugins/common/meshin_app.h"

namespace meshin {

// The format reader of 3DS files: triangle meshes become objects, material blocks materials,
// face-material lists material uses, and the keyframer's nodes the object hierarchy.
class Meshin3dsApp : public MeshinApp {
protected:
  void ReadFormat(std::wstring& message) override;

private:
  struct MeshData;

  void ReadEditor(ChunkReader& reader, const Chunk3ds& chunk);
  void ReadObject(ChunkReader& reader, const Chunk3ds& chunk);
  void ReadTriangleMesh(ChunkReader& reader, const Chunk3ds& chunk, MeshObjectEntry& object);
  void ReadFaceMaterials(ChunkReader& reader, const Chunk3ds& faceList, MeshData& mesh);
  void ReadMaterial(ChunkReader& reader, const Chunk3ds& chunk);
  void ReadKeyframer(ChunkReader& reader, const Chunk3ds& chunk);
  void RestoreTexturedMaterials();
  int FindMaterialByName(const std::wstring& name) const;
};

}  // namespace meshin
