/*
 * Loads a file into the tables through the plug-in's ReadFormat, then serves those tables to the
 * caller by index. Loading turns exceptions from opening and reading into a result code and a
 * text. Lists go out through one count-and-fetch helper whose cursor lives in the object between
 * calls. All lists but the children share a cursor, so one list must be fetched to its end before
 * another is started.
 */
#include "plugins/common/meshin_app.h"

#include <algorithm>
#include <exception>
#include <new>

#include "platform/text/utf8.h"
#include "plugins/common/load_error.h"
#include "plugins/common/wide_text.h"

namespace meshin {

namespace {

// Longest message a failure hands back.
constexpr std::size_t kMaxErrorText = 1023;

// The count/fetch protocol over a list of size entries: a null buffer resets the cursor and
// returns the size; a buffer receives entries from the cursor on, which then advances.
template <typename Out, typename WriteOne>
int CountOrFetch(std::size_t size, Out* buffer, int maxCount, std::size_t& cursor, WriteOne write) {
  // With 5 entries and room for 2, the count call returns 5 and the fetches return 2, 2 and 1; the
  // short last fetch marks the end. With 4 entries they return 2, 2 and 0.
  if (buffer == nullptr) {
    cursor = 0;
    return static_cast<int>(size);
  }
  if (maxCount <= 0 || cursor >= size) return 0;
  // The check above keeps cursor below size, so the subtraction cannot wrap.
  const std::size_t count = std::min(size - cursor, static_cast<std::size_t>(maxCount));
  for (std::size_t i = 0; i < count; ++i) buffer[i] = write(cursor + i);
  cursor += count;
  return static_cast<int>(count);
}

}  // namespace

int MeshinApp::LoadImportFile(const wchar_t* path, wchar_t* message, int length) noexcept {
  std::wstring text;
  int result = 0;
  try {
    // Comes before the path check and the open, so a file that cannot be opened leaves empty
    // tables, not those of the previous file.
    ResetTables();
    if (path == nullptr) throw LoadError("Cannot open the file: no file name was given.");
    file_.Open(platform::WideToUtf8(path));
    ReadFormat(text);
  } catch (const LoadError& e) {
    // LoadError is itself a std::exception, so its handler must stand before the general one; its
    // text already names the file and is used as it is.
    result = 1;
    text = platform::Utf8ToWide(e.what(), platform::MalformedUtf8::kWiden);
  } catch (const std::bad_alloc&) {
    result = 1;
    text = FailureMessage(path, "Not enough memory to read the file");
  } catch (const std::exception& e) {
    result = 1;
    text = FailureMessage(path, "Cannot read the file") + L" (" + platform::Utf8ToWide(e.what(), platform::MalformedUtf8::kWiden) + L")";
  } catch (...) {
    result = 1;
    text = FailureMessage(path, "Cannot read the file");
  }
  // Reached after success and failure alike, so the file is not held open between loads.
  file_.Close();
  // Only failure texts are cut; a reader's note is passed on whole.
  if (result != 0 && text.size() > kMaxErrorText) text.resize(kMaxErrorText);
  CopyToBuffer(text, message, length);
  return result;
}

std::wstring MeshinApp::FailureMessage(const wchar_t* path, const char* reason) const {
  std::wstring text = WidenBytes(reason);
  if (path != nullptr) text += L" " + std::wstring(path);
  return text + L".";
}

// The cursors go back too, since a position in the old lists means nothing in the new ones.
void MeshinApp::ResetTables() {
  materials_.clear();
  objects_.clear();
  hierarchy_.clear();
  fetchCursor_ = 0;
  childCursor_ = 0;
}

int MeshinApp::FindObjectByName(std::wstring_view name) const {
  // The qualifier is needed: without it the name would find this member instead of the free
  // function.
  return meshin::FindObjectByName(objects_, name);
}

// The pointer leads into objects_ and holds only until the tables change, so callers use it within
// one call.
const MeshObjectEntry* MeshinApp::Object(int objectId) const {
  if (objectId < 0 || static_cast<std::size_t>(objectId) >= objects_.size()) return nullptr;
  return &objects_[static_cast<std::size_t>(objectId)];
}

// When several uses carry the same material id, only the first is found; -1 matches the first use
// with an unresolved material.
const MeshMaterialUse* MeshinApp::FindUse(const MeshObjectEntry& object, int materialId) const {
  for (const auto& use : object.materialUses) {
    if (use.materialId == materialId) return &use;
  }
  return nullptr;
}

int MeshinApp::GetMeshIDs(int* ids, int maxCount) noexcept {
  return CountOrFetch(objects_.size(), ids, maxCount, fetchCursor_,
                      [](std::size_t i) { return static_cast<int>(i); });
}

// The separate cursor lets a caller fetch children while it is still partway through the object
// ids. Two child lists still cannot be interleaved.
int MeshinApp::GetObjChildren(int objectId, int* ids, int maxCount) noexcept {
  const auto* object = Object(objectId);
  if (object == nullptr) return 0;
  return CountOrFetch(object->children.size(), ids, maxCount, childCursor_,
                      [object](std::size_t i) { return object->children[i]; });
}

int MeshinApp::GetObjName(int objectId, wchar_t* name, int length) noexcept {
  // An unknown id leaves the caller's buffer untouched.
  if (const auto* object = Object(objectId)) CopyToBuffer(object->name, name, length);
  return 0;
}

int MeshinApp::GetObjInfo(int objectId, MeshObjectInfo* info) noexcept {
  const auto* object = Object(objectId);
  if (object == nullptr || info == nullptr) return 0;
  // The reserved bytes belong to the caller.
  info->facetCount = object->facetCount;
  info->hasTextureCoords = object->hasTextureCoords;
  info->isRoot = object->isRoot;
  return 0;
}

int MeshinApp::GetObjFacets(int objectId, MeshFacetRecord* facets, int maxCount) noexcept {
  const auto* object = Object(objectId);
  // An unknown object returns 0 before the helper runs, so even a count call leaves the cursor
  // where it was.
  if (object == nullptr) return 0;
  return CountOrFetch(object->facets.size(), facets, maxCount, fetchCursor_,
                      [object](std::size_t i) { return object->facets[i]; });
}

int MeshinApp::GetMaterial(MeshMaterialRecord* materials, int maxCount) noexcept {
  return CountOrFetch(materials_.size(), materials, maxCount, fetchCursor_,
                      [this](std::size_t i) { return materials_[i].material; });
}

int MeshinApp::GetTextureName(int materialId, wchar_t* name, int length) noexcept {
  if (materialId >= 0 && static_cast<std::size_t>(materialId) < materials_.size()) {
    CopyToBuffer(materials_[static_cast<std::size_t>(materialId)].textureFileName, name, length);
  }
  return 0;
}

int MeshinApp::GetObjMatUse(int objectId, int* materialIds, int maxCount) noexcept {
  const auto* object = Object(objectId);
  if (object == nullptr) return 0;
  return CountOrFetch(object->materialUses.size(), materialIds, maxCount, fetchCursor_,
                      [object](std::size_t i) { return object->materialUses[i].materialId; });
}

// The values written are positions in the object's own facet list, in the order GetObjFacets
// delivers it.
int MeshinApp::GetObjMatUseFacets(int objectId, int materialId, int* facets, int maxCount) noexcept {
  const auto* object = Object(objectId);
  if (object == nullptr) return 0;
  const auto* use = FindUse(*object, materialId);
  if (use == nullptr) return 0;
  return CountOrFetch(use->facetIndexes.size(), facets, maxCount, fetchCursor_,
                      [use](std::size_t i) { return use->facetIndexes[i]; });
}

int MeshinApp::GetObjMeshIDByName(const wchar_t* name) noexcept {
  // Must come first, because a string view cannot be built from a null pointer.
  if (name == nullptr) return -1;
  return FindObjectByName(name);
}

}  // namespace meshin
