#include "tests/plugins/meshin_loader.h"

namespace meshin_test {

template <typename Fn>
void MeshinLoader::Bind(Fn& slot, const char* name) {
  slot = library_.Find<Fn>(name);
  if (slot == nullptr) {
    bound_ = false;
    error_ += std::string(error_.empty() ? "" : "; ") + "missing " + name;
  }
}

MeshinLoader::MeshinLoader(const std::string& path) : library_(path) {
  if (!library_.IsOpen()) {
    error_ = library_.Error();
    return;
  }
  bound_ = true;
  Bind(loadImportFile, "LoadImportFile");
  Bind(getMeshIDs, "GetMeshIDs");
  Bind(getObjChildren, "GetObjChildren");
  Bind(getObjName, "GetObjName");
  Bind(getObjInfo, "GetObjInfo");
  Bind(getObjFacets, "GetObjFacets");
  Bind(getMaterial, "GetMaterial");
  Bind(getTextureName, "GetTextureName");
  Bind(getObjMatUse, "GetObjMatUse");
  Bind(getObjMatUseFacets, "GetObjMatUseFacets");
  Bind(getObjMeshIDByName, "GetObjMeshIDByName");
}

}  // namespace meshin_test
