// The plug-in framework: one application object per plug-in owns the import tables, answers the
// eleven exports from them and runs the plug-in's format reader for LoadImportFile.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/common/mesh_file.h"
#include "plugins/common/mesh_tables.h"
#include "plugins/common/meshin_api.h"

namespace meshin {

// The base of every plug-in; a plug-in adds only its format reader.
class MeshinApp {
public:
  MeshinApp() = default;
  MeshinApp(const MeshinApp&) = delete;
  MeshinApp& operator=(const MeshinApp&) = delete;
  virtual ~MeshinApp() = default;

  // The exports, as the contract describes them; none of them throws.
  int LoadImportFile(const wchar_t* path, wchar_t* message, int length) noexcept;
  int GetMeshIDs(int* ids, int maxCount) noexcept;
  int GetObjChildren(int objectId, int* ids, int maxCount) noexcept;
  int GetObjName(int objectId, wchar_t* name, int length) noexcept;
  int GetObjInfo(int objectId, MeshObjectInfo* info) noexcept;
  int GetObjFacets(int objectId, MeshFacetRecord* facets, int maxCount) noexcept;
  int GetMaterial(MeshMaterialRecord* materials, int maxCount) noexcept;
  int GetTextureName(int materialId, wchar_t* name, int length) noexcept;
  int GetObjMatUse(int objectId, int* materialIds, int maxCount) noexcept;
  int GetObjMatUseFacets(int objectId, int materialId, int* facets, int maxCount) noexcept;
  int GetObjMeshIDByName(const wchar_t* name) noexcept;

  // The id of the first object whose name equals name exactly, -1 when none.
  int FindObjectByName(std::wstring_view name) const;

  // Empties all tables and sets both cursors to 0.
  virtual void ResetTables();

protected:
  // Reads the open file (at position 0) into the tables; may leave a note for the caller in
  // message. Failures are thrown (LoadError, std::bad_alloc).
  virtual void ReadFormat(std::wstring& message) = 0;

  // The file being loaded, open while ReadFormat runs.
  MeshFile& File() { return file_; }

  std::vector<MeshMaterialEntry> materials_;
  std::vector<MeshObjectEntry> objects_;
  std::vector<MeshHierarchyNode> hierarchy_;

private:
  const MeshObjectEntry* Object(int objectId) const;
  const MeshMaterialUse* FindUse(const MeshObjectEntry& object, int materialId) const;
  std::wstring FailureMessage(const wchar_t* path, const char* reason) const;

  MeshFile file_;
  std::size_t fetchCursor_ = 0;  // shared by ids, facets, materials, material uses and their facets
  std::size_t childCursor_ = 0;  // children only, so they can be read inside the loop over ids
};

// The plug-in's single application object; each plug-in defines it.
MeshinApp& CurrentMeshinApp();

}  // namespace meshin
