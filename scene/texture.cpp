// Flat textures from image files.
#include "scene/texture.h"
#include "scene/vrml_export.h"

#include <ostream>

#include "platform/gfx/device.h"
#include "platform/text/utf8.h"
#include "script/variable_tree.h"

namespace gfx = platform::gfx;

CTexture::CTexture(std::wstring filePath, std::wstring name) : filePath_(std::move(filePath)), name_(std::move(name)) {}

void CTexture::RestoreDeviceObjects(gfx::Device* device) {
  if (device == nullptr) return;
  // With neither flag raised the loaded texture is current, so repeated restores cost no file
  // access.
  if (!resourceChanged_.load() && !IsPlacementChanged()) return;
  // Both flags go down before the load, so a file that fails is not read again at every restore,
  // and a change flagged during the load is still pending for the next one.
  resourceChanged_ = 0;
  ClearPlacementChanged();
  texture_.reset();
  // A file that cannot be decoded is not reported: the parts it was meant for stay untextured.
  texture_ = device->CreateTextureFromFile(platform::WideToUtf8(filePath_));
}

void CTexture::ReleaseDeviceObjects(gfx::Device* /*device*/) {
  texture_.reset();
  // Without this flag the next restore would return early and leave the texture empty.
  resourceChanged_ = 1;
}

void CTexture::ApplyTexture(gfx::Device* device, int /*part*/, bool mirror) {
  if (!texture_ || device == nullptr) return;
  const gfx::TextureAddress address = mirror ? gfx::TextureAddress::Mirror : gfx::TextureAddress::Wrap;
  // Stage state outlasts a draw, so the coordinate source is set each time instead of relying on
  // what the previous texture left.
  device->SetTextureStageState(0, gfx::TextureStageState::TexCoordIndex, gfx::TexCoordSource::Set0);
  device->SetSamplerState(0, gfx::SamplerState::AddressU, address);
  device->SetSamplerState(0, gfx::SamplerState::AddressV, address);
  device->SetTexture(0, texture_);
}

value& CTexture::setType(value& result, CContext* /*callingScope*/, const ValueList& /*args*/) {
  result.Reset();
  return result;
}

value& CTexture::GetFilePath(value& result) {
  result = value(filePath_);
  return result;
}

InspectItem CTexture::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                      std::vector<CScriptObject*>& expanding, int category, bool display) {
  // Category 0 asks for every pass. Otherwise only the texture's own category adds lines, and the
  // caller gets its parent item back unchanged.
  if (category != 0 && category != InspectCategory()) return parent;
  const InspectItem item = CGraphicObject::AddInspectItems(tree, parent, name, expanding, category, display);
  InsertFormattedItem(kInspectImageValue, tree, item, L"filePath = %s", {filePath_});
  return item;
}

void CTexture::WriteVrmlTexture(std::ostream& out, int indent) const {
  // A negative indent cast to size_t would ask for a huge string, so it counts as zero.
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  out << tabs << "texture ImageTexture {\n";
  out << tabs << "\turl " << VrmlQuoted(name_) << " }\n";
}
