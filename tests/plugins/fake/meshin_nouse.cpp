// A broken test plug-in, Meshin_nouse.so: it exports ten of the eleven functions, all but
// GetObjMatUseFacets, so the program must refuse it.
#include "plugins/common/meshin_api.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED int LoadImportFile(const wchar_t*, wchar_t* message, int length) {
  if (message && length > 0) message[0] = L'\0';
  return 0;
}
EXPORTED int GetMeshIDs(int*, int) { return 0; }
EXPORTED int GetObjChildren(int, int*, int) { return 0; }
EXPORTED int GetObjName(int, wchar_t*, int) { return 0; }
EXPORTED int GetObjInfo(int, MeshObjectInfo*) { return 0; }
EXPORTED int GetObjFacets(int, MeshFacetRecord*, int) { return 0; }
EXPORTED int GetMaterial(MeshMaterialRecord*, int) { return 0; }
EXPORTED int GetTextureName(int, wchar_t*, int) { return 0; }
EXPORTED int GetObjMatUse(int, int*, int) { return 0; }
EXPORTED int GetObjMeshIDByName(const wchar_t*) { return -1; }
