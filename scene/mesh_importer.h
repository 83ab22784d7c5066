// The program's side of the mesh import plug-ins: chooses the plug-in for a mesh file by its
// extension, loads it from the program's own folder, binds its eleven functions, has it read the
// file and reads its tables back in blocks into lists of its own. An importer serves one
// operation (a `Mesh` construction, a file summary) and frees the plug-in at its end.
//
// Threads: an importer is used by one thread. Two importers of one plug-in share its one set of
// tables, so each holds that plug-in's own mutex from LoadFile until it frees the plug-in. The
// plug-in mutex comes before g_sceneMutex: a holder may take g_sceneMutex, never the reverse.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dl/shared_library.h"
#include "plugins/common/meshin_functions.h"

// A material of the file with its texture file name (empty when none).
struct ImportedMaterial {
  MeshMaterialRecord record{};
  std::wstring textureName;
};

// One object of the file, in id order.
struct ImportedObject {
  int id = 0;  // the plug-in's object id; -1 once the summary printed it
  std::wstring name;
  MeshObjectInfo info{};
  std::vector<int> children;  // object ids as the plug-in gave them, not checked
  bool used = false;          // a mesh node was built from it
};

// One material use of an object: the material, its texture file name and the facets drawn with it.
struct ImportedMaterialUse {
  MeshMaterialRecord record{};
  std::wstring textureName;
  std::vector<int> facets;  // indexes into the object's facets, not checked
};

class CMeshImporter {
public:
  // Entries per block for object ids, children and materials; for facets and material uses.
  static constexpr int kSmallBlock = 10;
  static constexpr int kFacetBlock = 1000;

  CMeshImporter() = default;
  ~CMeshImporter() { Unload(); }
  CMeshImporter(const CMeshImporter&) = delete;
  CMeshImporter& operator=(const CMeshImporter&) = delete;

  // --- The plug-in ---
  // Loads and binds "Meshin_" + the file name's extension: E402 without an extension, E401 when
  // the extension has other characters than letters, digits and "_", or the library is missing
  // or lacks a function. A loaded plug-in of another name is freed first.
  void LoadPlugin(const std::wstring& path);
  // Frees the library and forgets its functions and name; the material list stays.
  void FreePlugin();
  // FreePlugin, and the material list is emptied.
  void Unload();
  // LoadPlugin, then the plug-in reads the file: its result (0 success) and its message.
  int LoadFile(const std::wstring& path, std::wstring& message);
  // "Meshin_" + extension, empty when no plug-in is loaded.
  const std::wstring& PluginName() const { return pluginName_; }

  // --- The tables ---
  // Rebuilds the material list: -1 without a plug-in, else 0.
  int ReadMaterials();
  const std::vector<ImportedMaterial>& Materials() const { return materials_; }
  // Fills the object list; the id of the object named childName, -1 when none or without a plug-in.
  int ReadObjectList(const std::wstring& childName, std::vector<ImportedObject>& objects);
  // Hands every facet of the object to the sink in order: -1 without a plug-in, the count when it
  // is 0 or less, else 0.
  int ReadFacets(int objectId, const std::function<void(const MeshFacetRecord&)>& sink);
  // Appends each use of a material in the list: 0, or the count when it is 0 or less.
  int ReadMaterialUse(int objectId, std::vector<ImportedMaterialUse>& uses);

  // --- The summary ---
  // The text of a file's summary: the header with the plug-in's message and the object tree.
  // 0, or the plug-in's failure result (the text then ends after the message).
  int DescribeFile(const std::wstring& path, std::wstring& text);
  // One object and its subtree; printed objects, cycles and ids outside the list are skipped.
  static void AppendObjectTree(std::vector<ImportedObject>& objects, int index, const std::wstring& prefix,
                               std::wstring& text);

  // --- For tests ---
  // The lower-cased text after the last "." of the file name (not of its folders); empty when none.
  static std::wstring ExtensionOf(const std::wstring& path);

private:
  // Takes the plug-in's mutex unless this importer holds it already.
  void LockPluginTables();

  std::wstring pluginName_;
  platform::SharedLibrary library_;
  MeshinFunctions functions_;
  std::vector<ImportedMaterial> materials_;
  std::unique_lock<std::mutex> tablesLock_;  // the plug-in's mutex, from LoadFile to FreePlugin
};
