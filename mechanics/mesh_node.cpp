// The mesh node: reading an imported object, its mesh model, drawing by material groups, colour
// overrides and size.
#include "mechanics/mesh_node.h"

#include <memory>

#include "platform/gfx/device.h"
#include "scene/polyhedron.h"
#include "scene/texture.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/main_frame.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"

namespace gfx = platform::gfx;

namespace {

// How many facets go into the model between two stop checks.
constexpr std::size_t kFacetsPerStopCheck = 500;

bool StopRequested() { return g_rootContext && g_rootContext->GetServices().IsStopRequested(); }

void ThrowOnStop() {
  if (StopRequested()) throw CError(kMsgUserStop);
}

gfx::Material DeviceMaterial(const MeshMaterialRecord& m) {
  gfx::Material out{};
  out.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
  out.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
  out.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
  out.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
  out.power = m.power;
  return out;
}

// The texture of a file named by the mesh file, or none: a missing file is warned about.
CTexture* LoadGroupTexture(const std::wstring& fileName) {
  CScriptObject* object = g_rootContext ? g_rootContext->GetTexture(fileName, true) : nullptr;
  CTexture* texture = object ? object->AsTexture() : nullptr;
  if (!texture) {
    OutputMessageOf(kMsgMeshTextureNotLoaded, fileName);
    return nullptr;
  }
  texture->AddRef();  // the group's hold
  return texture;
}

}  // namespace

CMeshNode::CMeshNode() {
  SetOptions(kOptionChunked);
  SetMesh(std::make_unique<CPolyhedron>());
}

CMeshNode::~CMeshNode() {
  for (MeshMaterialGroup& group : groups_)
    if (group.texture) group.texture->Release();
  groups_.clear();
  ownTexture_.Clear();
}

// --- Building ------------------------------------------------------------------------------------

void CMeshNode::ReadFromImporter(CMeshImporter& importer, const ImportedObject& object) {
  materialOverride_ = false;
  std::vector<ImportedMaterialUse> uses;
  importer.ReadMaterialUse(object.id, uses);
  const auto collect = [](std::vector<MeshFacetRecord>& into) {
    return [&into](const MeshFacetRecord& facet) { into.push_back(facet); };
  };
  if (uses.empty()) {
    importer.ReadFacets(object.id, collect(facets_));
  } else {
    ThrowOnStop();
    std::vector<MeshFacetRecord> read;
    importer.ReadFacets(object.id, collect(read));
    ThrowOnStop();
    // The groups are read by the render thread and the inspect pane.
    CMutexLock sceneLock(g_sceneMutex);
    GroupFacets(uses, read);
  }
  SetVertexCount(static_cast<std::uint32_t>(3 * facets_.size()));
  BuildMeshModel(object.name);
  if (!object.info.hasTextureCoords) Mesh().MapTexturesSpherical();
}

void CMeshNode::GroupFacets(const std::vector<ImportedMaterialUse>& uses, const std::vector<MeshFacetRecord>& read) {
  std::vector<bool> grouped(read.size(), false);
  for (const ImportedMaterialUse& use : uses) {
    MeshMaterialGroup group{use.record, nullptr, static_cast<int>(facets_.size()), 0};
    if (!use.textureName.empty()) group.texture = LoadGroupTexture(use.textureName);
    // Indexes outside the object's facets are ignored; one listed twice is drawn twice.
    for (int index : use.facets) {
      if (index < 0 || index >= static_cast<int>(read.size())) continue;
      facets_.push_back(read[static_cast<std::size_t>(index)]);
      grouped[static_cast<std::size_t>(index)] = true;
      ++group.facetCount;
    }
    groups_.push_back(group);
  }
  // The facets of no group come first, drawn in the node's own material.
  std::vector<MeshFacetRecord> leading;
  for (std::size_t i = 0; i < read.size(); ++i)
    if (!grouped[i]) leading.push_back(read[i]);
  if (leading.empty()) return;
  for (MeshMaterialGroup& group : groups_) group.firstFacet += static_cast<int>(leading.size());
  facets_.insert(facets_.begin(), leading.begin(), leading.end());
}

void CMeshNode::BuildMeshModel(const std::wstring& name) {
  auto model = std::make_unique<CPolyhedron>();
  model->Reset();
  model->BeginBuild();
  const Vector3 scale = SizeCopy();
  for (std::size_t i = 0; i < facets_.size(); ++i) {
    if (i % kFacetsPerStopCheck == 0 && g_rootContext) {
      // A pending external lock gets its turn; a stop ends the build.
      g_rootContext->GetServices().SyncExternalLock(-1);
      ThrowOnStop();
    }
    model->AddFacet(facets_[i], scale);
  }
  model->SetSurfaceCounts(static_cast<int>(model->Vertices().size()), static_cast<int>(model->Edges().size()));
  model->Finish(name.empty() ? nullptr : name.c_str(), false);
  ThrowOnStop();
  {
    // The render thread may be drawing the old model.
    CMutexLock listLock(g_renderListMutex);
    SetMesh(std::move(model));
  }
  Mesh().InvalidateWorld();
  InvalidateGeometry();
  InvalidateMassProperties(true);
}

// --- Size, textures and colours ------------------------------------------------------------------

void CMeshNode::SetSizeVector(const Vector3& size) {
  CPolySolid::SetSizeVector(size);
  BuildMeshModel(std::wstring());
}

bool CMeshNode::SetPartTexture(CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  if (part != 0) return false;
  return ownTexture_.Set(this, texture, part, flags, scaleU, scaleV);
}

value& CMeshNode::SetDiffuse(value& result, const value& newValue, bool binding) {
  materialOverride_ = true;
  return CPolySolid::SetDiffuse(result, newValue, binding);
}

value& CMeshNode::SetSpecular(value& result, const value& newValue, bool binding) {
  materialOverride_ = true;
  return CPolySolid::SetSpecular(result, newValue, binding);
}

value& CMeshNode::SetAmbient(value& result, const value& newValue, bool binding) {
  materialOverride_ = true;
  return CPolySolid::SetAmbient(result, newValue, binding);
}

value& CMeshNode::SetEmissive(value& result, const value& newValue, bool binding) {
  materialOverride_ = true;
  return CPolySolid::SetEmissive(result, newValue, binding);
}

value& CMeshNode::SetSharpness(value& result, const value& newValue, bool binding) {
  materialOverride_ = true;
  return CPolySolid::SetSharpness(result, newValue, binding);
}

// --- Drawing -------------------------------------------------------------------------------------

bool CMeshNode::DrawsGroups() const {
  return !groups_.empty() && !(ownTexture_.Texture(0) && materialOverride_);
}

void CMeshNode::Draw(gfx::Device* device) {
  if (!IsVisible()) return;
  PrepareDraw(device);
  CTexture* own = ownTexture_.Texture(0);
  if (own) {
    own->ApplyTexture(device, 0, ownTexture_.Mapping(0).mirror != 0);
  } else {
    device->SetTexture(0, nullptr);
  }
  if (!DrawsGroups()) {
    DrawTriangleRange(device, 0, static_cast<int>(Mesh().Faces().size()));
    return;
  }
  // The facets of no group, in the node's own material and texture, then each group.
  DrawTriangleRange(device, 0, groups_.front().firstFacet);
  for (const MeshMaterialGroup& group : groups_) {
    if (!materialOverride_) device->SetMaterial(DeviceMaterial(group.material));
    if (!own) {
      if (group.texture) {
        group.texture->ApplyTexture(device, 0, false);
      } else {
        device->SetTexture(0, nullptr);
      }
    }
    DrawTriangleRange(device, group.firstFacet, group.facetCount);
  }
}
