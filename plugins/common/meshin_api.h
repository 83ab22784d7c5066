// The contract between the program and a mesh import plug-in: the three records that cross the
// boundary and the eleven functions every plug-in exports under their plain names.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(MESHIN_BUILDING_PLUGIN)
#define MESHIN_EXPORT __attribute__((visibility("default")))
#else
#define MESHIN_EXPORT
#endif

// One triangle: three corners with texture coordinates and the facet's unit normal (128 bytes).
struct MeshFacetRecord {
  // One corner: position in the file's own units and axes, texture u and v (0 when none).
  struct Vertex {
    double x, y, z;
    float u, v;
  };
  Vertex vertex[3];
  double nx, ny, nz;
  std::uint8_t reserved[8];  // written as zero
};

// A material laid out as the graphics layer's material record (68 bytes): colours are r, g, b, a.
struct MeshMaterialRecord {
  float diffuse[4];
  float ambient[4];
  float specular[4];
  float emissive[4];
  float power;
};

// What the program needs to know about one object before it fetches its facets (8 bytes).
struct MeshObjectInfo {
  std::int32_t facetCount;
  std::uint8_t hasTextureCoords;  // 1 when the facets carry texture coordinates from the file
  std::uint8_t isRoot;            // 1 for a top-level object, 0 for a child of another object
  std::uint8_t reserved[2];       // not written by plug-ins, ignored by the program
};

// The layouts are part of the contract: a plug-in and the program built apart must agree.
static_assert(sizeof(MeshFacetRecord::Vertex) == 32);
static_assert(sizeof(MeshFacetRecord) == 128);
static_assert(offsetof(MeshFacetRecord, vertex) == 0);
static_assert(offsetof(MeshFacetRecord, nx) == 96);
static_assert(offsetof(MeshFacetRecord, ny) == 104);
static_assert(offsetof(MeshFacetRecord, nz) == 112);
static_assert(offsetof(MeshFacetRecord, reserved) == 120);
static_assert(offsetof(MeshFacetRecord::Vertex, u) == 24);
static_assert(offsetof(MeshFacetRecord::Vertex, v) == 28);
static_assert(sizeof(MeshMaterialRecord) == 68);
static_assert(offsetof(MeshMaterialRecord, ambient) == 16);
static_assert(offsetof(MeshMaterialRecord, specular) == 32);
static_assert(offsetof(MeshMaterialRecord, emissive) == 48);
static_assert(offsetof(MeshMaterialRecord, power) == 64);
static_assert(sizeof(MeshObjectInfo) == 8);
static_assert(offsetof(MeshObjectInfo, hasTextureCoords) == 4);
static_assert(offsetof(MeshObjectInfo, isRoot) == 5);
static_assert(offsetof(MeshObjectInfo, reserved) == 6);

// Lists cross the boundary by a count call (null buffer, resets the list's cursor) followed by
// fetch calls that continue at the cursor until one returns fewer entries than asked. Names are
// zero-terminated wide text in caller-owned buffers whose lengths count characters.
extern "C" {

// Replaces all tables with the contents of the file; 0 on success, 1 on failure. The message
// buffer always receives a text: the error on failure, the reader's note on success.
MESHIN_EXPORT int LoadImportFile(const wchar_t* path, wchar_t* message, int length);
// Null buffer: number of objects; else writes object ids from the shared cursor.
MESHIN_EXPORT int GetMeshIDs(int* ids, int maxCount);
// Null buffer: number of children of the object; else writes child ids from the child cursor.
MESHIN_EXPORT int GetObjChildren(int objectId, int* ids, int maxCount);
// Copies the object's name (empty when it has none); always 0.
MESHIN_EXPORT int GetObjName(int objectId, wchar_t* name, int length);
// Writes the object's facet count and flags; always 0.
MESHIN_EXPORT int GetObjInfo(int objectId, MeshObjectInfo* info);
// Null buffer: number of facets of the object; else copies facets from the shared cursor.
MESHIN_EXPORT int GetObjFacets(int objectId, MeshFacetRecord* facets, int maxCount);
// Null buffer: number of materials; else copies materials in id order from the shared cursor.
MESHIN_EXPORT int GetMaterial(MeshMaterialRecord* materials, int maxCount);
// Copies the texture file name of a material (empty when none); always 0.
MESHIN_EXPORT int GetTextureName(int materialId, wchar_t* name, int length);
// Null buffer: number of material uses of the object; else writes their material ids.
MESHIN_EXPORT int GetObjMatUse(int objectId, int* materialIds, int maxCount);
// Null buffer: number of facet indexes of the object's first use of the material; else writes
// them. 0 when the object does not use the material.
MESHIN_EXPORT int GetObjMatUseFacets(int objectId, int materialId, int* facets, int maxCount);
// The lowest object id whose name equals the text exactly, or -1.
MESHIN_EXPORT int GetObjMeshIDByName(const wchar_t* name);

}  // extern "C"

// Pointer types with which a host binds the exports by name.
using LoadImportFileFn = decltype(&LoadImportFile);
using GetMeshIDsFn = decltype(&GetMeshIDs);
using GetObjChildrenFn = decltype(&GetObjChildren);
using GetObjNameFn = decltype(&GetObjName);
using GetObjInfoFn = decltype(&GetObjInfo);
using GetObjFacetsFn = decltype(&GetObjFacets);
using GetMaterialFn = decltype(&GetMaterial);
using GetTextureNameFn = decltype(&GetTextureName);
using GetObjMatUseFn = decltype(&GetObjMatUse);
using GetObjMatUseFacetsFn = decltype(&GetObjMatUseFacets);
using GetObjMeshIDByNameFn = decltype(&GetObjMeshIDByName);
