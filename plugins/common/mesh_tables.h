// The import tables a plug-in fills while it reads a file and hands out through its exports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugins/common/meshin_api.h"

namespace meshin {

// The material of anything the file does not colour: white diffuse and ambient, nothing else.
MeshMaterialRecord DefaultMaterial();

// One material of the file.
struct MeshMaterialEntry {
  MeshMaterialRecord material = DefaultMaterial();
  std::wstring name;             // the material's name in the file, matched by face groups
  std::wstring textureFileName;  // empty when the material has no texture
  std::vector<int> indexes;      // kept with the entry; no reader fills it
};

// The facets of one object that are drawn with one material.
struct MeshMaterialUse {
  int materialId = -1;  // -1 when the file names a material it does not define
  std::vector<int> facetIndexes;
};

// One object of the file with its facets, material uses and place in the hierarchy.
struct MeshObjectEntry {
  std::wstring name;
  std::vector<int> children;  // object ids, in the order the reader linked them
  std::vector<MeshFacetRecord> facets;
  std::vector<MeshMaterialUse> materialUses;
  int facetCount = 0;
  unsigned char hasTextureCoords = 0;
  unsigned char isRoot = 1;
};

// A node of the file's hierarchy: an object name and the parent value stored with it.
struct MeshHierarchyNode {
  std::wstring objectName;
  int parent = -1;
};

// The index of the first object whose name equals name exactly (case-sensitive), -1 when none.
int FindObjectByName(const std::vector<MeshObjectEntry>& objects, std::wstring_view name);

}  // namespace meshin
