// Loads a mesh import plug-in as the program does: by path, binding all eleven exports by name.
#pragma once

#include <string>

#include "platform/dl/shared_library.h"
#include "plugins/common/meshin_api.h"

namespace meshin_test {

// A plug-in library with its eleven functions bound; Bound() is false when the library or any
// function is missing, and Error() names what was missing.
class MeshinLoader {
public:
  explicit MeshinLoader(const std::string& path);

  bool Bound() const { return bound_; }
  const std::string& Error() const { return error_; }

  LoadImportFileFn loadImportFile = nullptr;
  GetMeshIDsFn getMeshIDs = nullptr;
  GetObjChildrenFn getObjChildren = nullptr;
  GetObjNameFn getObjName = nullptr;
  GetObjInfoFn getObjInfo = nullptr;
  GetObjFacetsFn getObjFacets = nullptr;
  GetMaterialFn getMaterial = nullptr;
  GetTextureNameFn getTextureName = nullptr;
  GetObjMatUseFn getObjMatUse = nullptr;
  GetObjMatUseFacetsFn getObjMatUseFacets = nullptr;
  GetObjMeshIDByNameFn getObjMeshIDByName = nullptr;

private:
  template <typename Fn>
  void Bind(Fn& slot, const char* name);

  platform::SharedLibrary library_;
  bool bound_ = false;
  std::string error_;
};

}  // namespace meshin_test
