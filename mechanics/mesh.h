// The script class `Mesh`: the objects of a mesh file, imported through the plug-in of the file's
// extension. Each object becomes a mesh node, a member named after the object (blanks turned
// into "_"); each child of an object becomes a sub-mesh, declared beside its parent's node, that
// holds the child's node and the child's own children. As a compound body it moves, turns and
// sums the mass of its members like an instance of a script class.
#pragma once

#include <vector>

#include "mechanics/class_instance.h"
#include "scene/mesh_importer.h"

class CMesh : public CClassInstance {
public:
  // A sub-mesh: no file, members added by BuildNode.
  CMesh();
  // A file, and optionally the name of the one object (with its subtree) to import. E110, E145,
  // "Cannot find file", E401, E402 and E403 end the construction.
  explicit CMesh(const ValueList& args);

  std::wstring AsTypeName() override { return L"Mesh"; }
  // The instance's line and the member scope's variables (categories 0 and 4).
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // The member name of an object: its name with every blank replaced by "_".
  static std::wstring MemberName(const std::wstring& objectName);

private:
  // Builds the object's node into this mesh, and a sub-mesh for each child not built yet.
  void BuildNode(CMeshImporter& importer, std::vector<ImportedObject>& objects, int index);
  // Registers a new object under this mesh's member scope and declares it there.
  void DeclareMember(const std::wstring& objectName, CScriptObject* object);
};
