#include "mechanics/mesh.h"

#include <algorithm>
#include <memory>

#include "mechanics/mesh_node.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"

namespace {

// The file argument's text, found as script files are.
std::wstring ResolveMeshFile(const ValueList& args) {
  if (args.empty() || args.size() > 2) throw CError(kMsgEitherCountExpected, L"Mesh", 1, 2);
  const std::wstring file = args[0].Deref().ToString();
  if (file.empty()) throw CError(kMsgArgumentNotText, L"Mesh", 1);
  const std::wstring path = g_rootContext ? g_rootContext->GetServices().ResolveScriptPath(file) : file;
  if (path.empty()) throw CError(kMsgCannotFindFile, file);
  return path;
}

}  // namespace

CMesh::CMesh() = default;

CMesh::CMesh(const ValueList& args) {
  const std::wstring path = ResolveMeshFile(args);
  const value childArgument = args.size() == 2 ? args[1].Deref() : value();
  const std::wstring childName = childArgument.GetType() == value::kString ? childArgument.ToString() : L"";
  // The importer frees the plug-in when it goes, also when an error ends the construction.
  CMeshImporter importer;
  std::wstring message;
  if (importer.LoadFile(path, message) != 0) throw CError(kMsgMeshFileNotLoaded, message);
  importer.ReadMaterials();
  std::vector<ImportedObject> objects;
  const int namedIndex = importer.ReadObjectList(childName, objects);
  if (namedIndex >= 0) {
    if (namedIndex < static_cast<int>(objects.size())) BuildNode(importer, objects, namedIndex);
    return;
  }
  // A child name that names nothing gives an empty mesh.
  if (!childName.empty()) return;
  // The roots first, so that a child listed before its parent is built once, under its parent;
  // then whatever no root reaches.
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].info.isRoot && !objects[i].used) BuildNode(importer, objects, static_cast<int>(i));
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (!objects[i].used) BuildNode(importer, objects, static_cast<int>(i));
}

std::wstring CMesh::MemberName(const std::wstring& objectName) {
  std::wstring name = objectName;
  std::replace(name.begin(), name.end(), L' ', L'_');
  return name;
}

void CMesh::DeclareMember(const std::wstring& objectName, CScriptObject* object) {
  // The value holds the object before it is registered, so no collection can take it.
  const value held(object);
  GetMemberScope()->AdoptObject(object);
  GetMemberScope()->DeclareVariable(MemberName(objectName), held, false);
}

void CMesh::BuildNode(CMeshImporter& importer, std::vector<ImportedObject>& objects, int index) {
  ImportedObject& object = objects[static_cast<std::size_t>(index)];
  object.used = true;
  auto node = std::make_unique<CMeshNode>();
  node->ReadFromImporter(importer, object);
  DeclareMember(object.name, node.release());
  for (int child : object.children) {
    // A child id outside the list names nothing; a child already built closes a cycle (or has a
    // second parent) and is not built again.
    if (child < 0 || child >= static_cast<int>(objects.size())) continue;
    if (objects[static_cast<std::size_t>(child)].used) continue;
    auto* subMesh = new CMesh();
    DeclareMember(objects[static_cast<std::size_t>(child)].name, subMesh);
    subMesh->BuildNode(importer, objects, child);
  }
}

InspectItem CMesh::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                   std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 4) return parent;
  return CClassInstance::AddInspectItems(tree, parent, name, expanding, 0, display);
}
