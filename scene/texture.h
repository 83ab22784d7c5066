// The script class `Texture`: a flat texture loaded from an image file, which the render view
// keeps as a resource and drawn objects put on their parts. The root context keeps one texture per
// resolved file path.
//
// Threads: the render thread creates, releases and applies the device texture under
// g_renderListMutex; the script thread reads only the file path and name, fixed at creation.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "scene/render_resource.h"

namespace platform::gfx {
class Texture;
}

class CTexture : public CRenderResource {
public:
  // A texture of the resolved file path; name is the file name as the script wrote it.
  CTexture(std::wstring filePath, std::wstring name);

  std::wstring AsTypeName() override { return L"Texture"; }
  CTexture* AsTexture() override { return this; }
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // --- Render table ---
  // Loads the file when the texture changed; a file that cannot be loaded leaves no texture.
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  void ReleaseDeviceObjects(platform::gfx::Device* device) override;
  // Puts the texture on stage 0 (mirrored or wrapped addressing); nothing without a texture. The
  // part is not used.
  virtual void ApplyTexture(platform::gfx::Device* device, int part, bool mirror);
  // The one object an environment texture serves; a plain texture serves any number.
  virtual void SetAttachedObject(CScriptObject* /*object*/) {}
  virtual CScriptObject* GetAttachedObject() { return nullptr; }

  // --- Script members ---
  // Accepted for every texture; does nothing.
  value& setType(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetFilePath(value& result) override;

  // --- Export ---
  // "texture ImageTexture {" and the url line with the name as written, at indent.
  void WriteVrmlTexture(std::ostream& out, int indent) const;

  const std::wstring& FilePath() const { return filePath_; }
  const std::wstring& Name() const { return name_; }
  // Whether the device texture exists (render thread, tests).
  bool HasDeviceTexture() const { return texture_ != nullptr; }

protected:
  // The inspect pass in which the texture's lines appear.
  virtual int InspectCategory() const { return 3; }

  std::shared_ptr<platform::gfx::Texture> texture_;  // under g_renderListMutex

private:
  const std::wstring filePath_;
  const std::wstring name_;
};
