// The eleven exports of a mesh import plug-in as the program binds them, by their plain names,
// from any library type with `Find<Fn>(name)` (platform::SharedLibrary). The host and the plug-in
// tests share this one binder.
#pragma once

#include <string>
#include <type_traits>

#include "plugins/common/meshin_api.h"

struct MeshinFunctions {
  LoadImportFileFn loadImportFile = nullptr;
  GetMeshIDsFn getMeshIDs = nullptr;
  GetObjMeshIDByNameFn getObjMeshIDByName = nullptr;
  GetObjChildrenFn getObjChildren = nullptr;
  GetObjNameFn getObjName = nullptr;
  GetObjInfoFn getObjInfo = nullptr;
  GetObjFacetsFn getObjFacets = nullptr;
  GetObjMatUseFn getObjMatUse = nullptr;
  GetObjMatUseFacetsFn getObjMatUseFacets = nullptr;
  GetMaterialFn getMaterial = nullptr;
  GetTextureNameFn getTextureName = nullptr;

  // Looks up all eleven; true when every one was found. The names of the missing ones are
  // appended to missing, separated by "; ".
  template <typename Library>
  bool Bind(Library& library, std::string& missing) {
    bool all = true;
    auto bind = [&](auto& slot, const char* name) {
      slot = library.template Find<std::remove_reference_t<decltype(slot)>>(name);
      if (slot != nullptr) return;
      all = false;
      missing += std::string(missing.empty() ? "" : "; ") + "missing " + name;
    };
    bind(loadImportFile, "LoadImportFile");
    bind(getMeshIDs, "GetMeshIDs");
    bind(getObjMeshIDByName, "GetObjMeshIDByName");
    bind(getObjChildren, "GetObjChildren");
    bind(getObjName, "GetObjName");
    bind(getObjInfo, "GetObjInfo");
    bind(getObjFacets, "GetObjFacets");
    bind(getObjMatUse, "GetObjMatUse");
    bind(getObjMatUseFacets, "GetObjMatUseFacets");
    bind(getMaterial, "GetMaterial");
    bind(getTextureName, "GetTextureName");
    return all;
  }

  // Every entry point back to null.
  void Clear() { *this = MeshinFunctions{}; }
};
