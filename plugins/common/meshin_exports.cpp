// The eleven exported functions: each hands its call to the plug-in's application object. They
// are the only symbols a plug-in exports, and no exception leaves them.
#include "plugins/common/meshin_api.h"
#include "plugins/common/meshin_app.h"

using meshin::CurrentMeshinApp;

extern "C" {

// The DXF plug-in keeps its application object in a function-local static, so the first export
// called constructs it and later calls see the tables this one filled. The method is noexcept: an
// exception escaping it would end the process instead of unwinding into the caller.
int LoadImportFile(const wchar_t* path, wchar_t* message, int length) {
  return CurrentMeshinApp().LoadImportFile(path, message, length);
}

int GetMeshIDs(int* ids, int maxCount) {
  return CurrentMeshinApp().GetMeshIDs(ids, maxCount);
}

int GetObjChildren(int objectId, int* ids, int maxCount) {
  return CurrentMeshinApp().GetObjChildren(objectId, ids, maxCount);
}

int GetObjName(int objectId, wchar_t* name, int length) {
  return CurrentMeshinApp().GetObjName(objectId, name, length);
}

int GetObjInfo(int objectId, MeshObjectInfo* info) {
  return CurrentMeshinApp().GetObjInfo(objectId, info);
}

// Facets advance the same cursor as GetMeshIDs, so a caller collects the object ids before
// fetching facets; of the list fetches, only GetObjChildren can run inside that loop.
int GetObjFacets(int objectId, MeshFacetRecord* facets, int maxCount) {
  return CurrentMeshinApp().GetObjFacets(objectId, facets, maxCount);
}

int GetMaterial(MeshMaterialRecord* materials, int maxCount) {
  return CurrentMeshinApp().GetMaterial(materials, maxCount);
}

int GetTextureName(int materialId, wchar_t* name, int length) {
  return CurrentMeshinApp().GetTextureName(materialId, name, length);
}

int GetObjMatUse(int objectId, int* materialIds, int maxCount) {
  return CurrentMeshinApp().GetObjMatUse(objectId, materialIds, maxCount);
}

// The cursor is shared with GetObjMatUse, so the material ids are gathered first.
int GetObjMatUseFacets(int objectId, int materialId, int* facets, int maxCount) {
  return CurrentMeshinApp().GetObjMatUseFacets(objectId, materialId, facets, maxCount);
}

int GetObjMeshIDByName(const wchar_t* name) {
  return CurrentMeshinApp().GetObjMeshIDByName(name);
}

}  // extern "C"
