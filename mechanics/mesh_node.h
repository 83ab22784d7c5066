// One imported object of a `Mesh`: a polyhedral solid whose model is built from the object's
// facets, drawn in groups with the file's materials and textures. Setting a colour on the node
// overrides the imported materials from then on; `size` scales the imported coordinates per axis.
//
// Threads: the facets and groups are filled on the script thread under g_sceneMutex and fixed
// after construction; the render thread reads them while it draws.
#pragma once

#include <string>
#include <vector>

#include "mechanics/poly_solid.h"
#include "scene/mesh_importer.h"
#include "scene/texture_parts.h"

class CTexture;

// The facets of one material use: the material, its texture (counted; none when the file names
// no texture or it could not be loaded) and the contiguous range of the node's facets.
struct MeshMaterialGroup {
  MeshMaterialRecord material{};
  CTexture* texture = nullptr;
  int firstFacet = 0;
  int facetCount = 0;
};

class CMeshNode : public CPolySolid {
public:
  CMeshNode();
  // The groups' textures are released, the own texture detached and released.
  ~CMeshNode() override;

  std::wstring AsTypeName() override { return L"Mesh node"; }
  // The mass properties come from the mesh model, whose centre may lie anywhere.
  bool IsSimpleShape() override { return false; }

  // --- Building ---
  // Reads the object's material uses and facets (grouped by use, the facets of no use first) and
  // builds the mesh model under the object's name. "User stop" when a stop is asked for.
  void ReadFromImporter(CMeshImporter& importer, const ImportedObject& object);
  // Rebuilds the mesh model from the facets scaled by the size; warnings name the mesh (none
  // for an empty name). "User stop" when a stop is asked for.
  void BuildMeshModel(const std::wstring& name);
  // Colours set while the node was made do not hide the imported materials.
  void OnCreated() override { materialOverride_ = false; }

  // --- Render table ---
  void Draw(platform::gfx::Device* device) override;
  // Stores the scale and rebuilds the mesh model from the facets.
  void SetSizeVector(const Vector3& size) override;
  // One texture for the whole node: part 0 only.
  bool SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) override;
  CTexture* GetPartTexture(int part) override { return ownTexture_.Texture(part); }

  // --- Script-object table: a colour set by the script replaces the imported materials ---
  value& SetDiffuse(value& result, const value& newValue, bool binding) override;
  value& SetSpecular(value& result, const value& newValue, bool binding) override;
  value& SetAmbient(value& result, const value& newValue, bool binding) override;
  value& SetEmissive(value& result, const value& newValue, bool binding) override;
  value& SetSharpness(value& result, const value& newValue, bool binding) override;
  // The leading facets in the node's appearance, then one IndexedFaceSet per group.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- For tests ---
  const std::vector<MeshFacetRecord>& Facets() const { return facets_; }
  const std::vector<MeshMaterialGroup>& Groups() const { return groups_; }
  bool HasMaterialOverride() const { return materialOverride_; }

private:
  // Appends the groups of the uses and their facets; the facets of no group go to the front.
  void GroupFacets(const std::vector<ImportedMaterialUse>& uses, const std::vector<MeshFacetRecord>& read);
  // Whether the groups' materials and textures are drawn (not all replaced by the node's own).
  bool DrawsGroups() const;
  // Facets first .. first + count - 1 as one Shape in the group's appearance (the node's own
  // without a group): over the shared nodes of a deforming node (`deforming` is the export's
  // written set then), else with the vertices given.
  void WriteVrmlShape(std::ostream& out, int indent, const std::vector<DrawnVertex>& vertices, int first,
                      int count, const MeshMaterialGroup* group, ObjectIdSet* deforming);
  // The IndexedFaceSet of those facets' triangles, each with corners of its own.
  void WriteVrmlFaceList(std::ostream& out, int indent, const std::vector<DrawnVertex>& vertices, int first,
                         int count);
  void WriteVrmlGroupAppearance(std::ostream& out, int indent, const MeshMaterialGroup& group);

  bool materialOverride_ = false;
  std::vector<MeshFacetRecord> facets_;
  std::vector<MeshMaterialGroup> groups_;
  CTextureParts ownTexture_{1, DrawStateMutex()};
};
