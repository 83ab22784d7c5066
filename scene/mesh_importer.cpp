#include "scene/mesh_importer.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "platform/dl/program_folder.h"
#include "platform/file/input_file.h"
#include "platform/text/utf8.h"
#include "script/error.h"
#include "script/messages.h"

namespace {

// Buffer lengths in characters: texture file names, object names, the load message.
constexpr int kTextureNameLength = 260;
constexpr int kObjectNameLength = 511;
constexpr int kMessageLength = 10000;

// One mutex per plug-in name, made on first use and kept for the life of the program.
std::mutex& PluginTablesMutex(const std::wstring& pluginName) {
  static std::mutex mapMutex;
  static std::map<std::wstring, std::mutex> mutexes;
  const std::lock_guard<std::mutex> lock(mapMutex);
  return mutexes[pluginName];  // a map's entries stay where they are
}

// Only these may follow "Meshin_": anything else could name a path or another library.
bool IsPluginNameCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// The text of a zero-terminated buffer.
std::wstring TextOf(const std::vector<wchar_t>& buffer) { return std::wstring(buffer.data()); }

// Fetches a list in blocks: fetch(buffer, n) writes up to n entries and returns how many; the
// fetching goes on while a block comes back full.
template <typename T, typename Fetch, typename Each>
void ReadBlocks(int blockSize, Fetch fetch, Each each) {
  std::vector<T> block(static_cast<std::size_t>(blockSize));
  int got = 0;
  do {
    got = std::clamp(fetch(block.data(), blockSize), 0, blockSize);
    for (int i = 0; i < got; ++i) each(block[static_cast<std::size_t>(i)]);
  } while (got == blockSize);
}

}  // namespace

// --- The plug-in ---------------------------------------------------------------------------------

std::wstring CMeshImporter::ExtensionOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'/');
  const std::wstring fileName = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = fileName.find_last_of(L'.');
  if (dot == std::wstring::npos) return {};
  std::wstring extension = fileName.substr(dot + 1);
  for (wchar_t& c : extension)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return extension;
}

void CMeshImporter::LoadPlugin(const std::wstring& path) {
  const std::wstring extension = ExtensionOf(path);
  if (extension.empty()) throw CError(kMsgNoFileExtension, path);
  const std::wstring name = L"Meshin_" + extension;
  // Nothing but a plain name is loaded, and only from the program's own folder by full path.
  const bool plain = std::all_of(extension.begin(), extension.end(), IsPluginNameCharacter);
  const std::string folder = platform::ProgramFolder();
  if (!plain || folder.empty()) {
    FreePlugin();
    throw CError(kMsgImportPluginNotLoaded, name);
  }
  if (library_.IsOpen() && name != pluginName_) FreePlugin();
  pluginName_ = name;
  if (!library_.IsOpen()) library_ = platform::SharedLibrary(folder + "/" + platform::WideToUtf8(name) + ".so");
  std::string missing;
  if (!library_.IsOpen() || !functions_.Bind(library_, missing)) {
    FreePlugin();
    throw CError(kMsgImportPluginNotLoaded, name);
  }
}

void CMeshImporter::FreePlugin() {
  library_.Close();
  functions_.Clear();
  pluginName_.clear();
  if (tablesLock_.owns_lock()) tablesLock_.unlock();
  tablesLock_ = {};
}

void CMeshImporter::Unload() {
  FreePlugin();
  materials_.clear();
}

void CMeshImporter::LockPluginTables() {
  std::mutex& mutex = PluginTablesMutex(pluginName_);
  if (tablesLock_.owns_lock() && tablesLock_.mutex() == &mutex) return;
  if (tablesLock_.owns_lock()) tablesLock_.unlock();
  tablesLock_ = std::unique_lock<std::mutex>(mutex);
}

int CMeshImporter::LoadFile(const std::wstring& path, std::wstring& message) {
  LoadPlugin(path);
  // Another importer of this plug-in may be reading its tables: wait until it is done.
  LockPluginTables();
  // Whatever the plug-in, a device or a file beyond the size limit is not handed to it: it would
  // block, or read for minutes.
  const platform::InputFileCheck check = platform::CheckInputFile(platform::WideToUtf8(path));
  if (check == platform::InputFileCheck::NotAFile || check == platform::InputFileCheck::TooLarge) {
    message = platform::Utf8ToWide(platform::InputFileCheckText(check)) + L": " + path + L".";
    return 1;
  }
  std::vector<wchar_t> buffer(kMessageLength, L'\0');
  const int result = functions_.loadImportFile(path.c_str(), buffer.data(), kMessageLength);
  buffer.back() = L'\0';
  message = TextOf(buffer);
  return result;
}

// --- The tables ----------------------------------------------------------------------------------

int CMeshImporter::ReadMaterials() {
  materials_.clear();
  if (!functions_.getMaterial) return -1;
  if (functions_.getMaterial(nullptr, 0) <= 0) return 0;
  std::vector<wchar_t> name(kTextureNameLength);
  ReadBlocks<MeshMaterialRecord>(
      kSmallBlock, [&](MeshMaterialRecord* block, int n) { return functions_.getMaterial(block, n); },
      [&](const MeshMaterialRecord& record) {
        // The material's id is the number of materials read before it.
        name.assign(kTextureNameLength, L'\0');
        functions_.getTextureName(static_cast<int>(materials_.size()), name.data(), kTextureNameLength);
        name.back() = L'\0';
        materials_.push_back({record, TextOf(name)});
      });
  return 0;
}

int CMeshImporter::ReadObjectList(const std::wstring& childName, std::vector<ImportedObject>& objects) {
  if (!functions_.getMeshIDs) return -1;
  objects.clear();
  const int namedId = functions_.getObjMeshIDByName(childName.c_str());
  if (functions_.getMeshIDs(nullptr, 0) <= 0) return namedId;
  std::vector<int> ids;
  ReadBlocks<int>(kSmallBlock, [&](int* block, int n) { return functions_.getMeshIDs(block, n); },
                  [&](int id) { ids.push_back(id); });
  std::vector<wchar_t> name(kObjectNameLength);
  for (int id : ids) {
    ImportedObject object;
    object.id = id;
    name.assign(kObjectNameLength, L'\0');
    functions_.getObjName(id, name.data(), kObjectNameLength);
    name.back() = L'\0';
    object.name = TextOf(name);
    functions_.getObjInfo(id, &object.info);
    // The children have a cursor of their own, so they can be read inside the loop over the ids.
    if (functions_.getObjChildren(id, nullptr, 0) > 0)
      ReadBlocks<int>(kSmallBlock, [&](int* block, int n) { return functions_.getObjChildren(id, block, n); },
                      [&](int child) { object.children.push_back(child); });
    objects.push_back(std::move(object));
  }
  return namedId;
}

int CMeshImporter::ReadFacets(int objectId, const std::function<void(const MeshFacetRecord&)>& sink) {
  if (!functions_.getObjFacets) return -1;
  const int count = functions_.getObjFacets(objectId, nullptr, 0);
  if (count <= 0) return count;
  ReadBlocks<MeshFacetRecord>(
      kFacetBlock, [&](MeshFacetRecord* block, int n) { return functions_.getObjFacets(objectId, block, n); }, sink);
  return 0;
}

int CMeshImporter::ReadMaterialUse(int objectId, std::vector<ImportedMaterialUse>& uses) {
  if (!functions_.getObjMatUse) return 0;
  const int count = functions_.getObjMatUse(objectId, nullptr, 0);
  if (count <= 0) return count;
  // The material ids come first: the facet index calls move the plug-in's one fetch cursor.
  std::vector<int> materialIds;
  ReadBlocks<int>(kFacetBlock, [&](int* block, int n) { return functions_.getObjMatUse(objectId, block, n); },
                  [&](int id) { materialIds.push_back(id); });
  for (int id : materialIds) {
    // Ids outside the list (-1 for a material the file names but does not define) are dropped.
    if (id < 0 || id >= static_cast<int>(materials_.size())) continue;
    const ImportedMaterial& material = materials_[static_cast<std::size_t>(id)];
    ImportedMaterialUse use{material.record, material.textureName, {}};
    if (functions_.getObjMatUseFacets(objectId, id, nullptr, 0) > 0)
      ReadBlocks<int>(
          kFacetBlock, [&](int* block, int n) { return functions_.getObjMatUseFacets(objectId, id, block, n); },
          [&](int facet) { use.facets.push_back(facet); });
    uses.push_back(std::move(use));
  }
  return 0;
}

// --- The summary ---------------------------------------------------------------------------------

int CMeshImporter::DescribeFile(const std::wstring& path, std::wstring& text) {
  std::wstring message;
  const int result = LoadFile(path, message);
  text = L"\r\nSummary of file '" + path + L"':\r\n" + message + L"\r\n";
  if (result != 0) return result;
  std::vector<ImportedObject> objects;
  ReadObjectList(std::wstring(), objects);
  text += L"Object tree: (object name and size)\r\n";
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].info.isRoot) AppendObjectTree(objects, static_cast<int>(i), L"   ", text);
  return 0;
}

void CMeshImporter::AppendObjectTree(std::vector<ImportedObject>& objects, int index, const std::wstring& prefix,
                                     std::wstring& text) {
  // A child id outside the list names nothing; a printed object ends a cycle.
  if (index < 0 || index >= static_cast<int>(objects.size())) return;
  ImportedObject& object = objects[static_cast<std::size_t>(index)];
  if (object.id == -1) return;
  const std::size_t n = object.children.size();
  const std::wstring parentPrefix = prefix.size() < 3 ? std::wstring() : prefix.substr(0, prefix.size() - 3);
  text += parentPrefix + L"|  \r\n";
  text += parentPrefix + (n > 0 ? L"+--- " : L"+-- ") + object.name + L" (" +
          std::to_wstring(object.info.facetCount) + L")\r\n";
  object.id = -1;
  for (std::size_t i = 0; i < n; ++i)
    AppendObjectTree(objects, object.children[i], prefix + (i + 1 < n ? L"|  " : L"   "), text);
}
