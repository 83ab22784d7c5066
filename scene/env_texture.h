// The script class `EnvTexture`: a cube texture that the render view fills every frame with the
// scene as seen from the one object it is attached to (a dynamic environment map).
//
// Threads: the script thread attaches and detaches (under g_renderListMutex, which the render
// thread holds while it reads the attachment); the render thread creates, releases and applies
// the cube texture under that mutex.
#pragma once

#include <memory>

#include "platform/gfx/matrices.h"
#include "scene/texture.h"

namespace platform::gfx {
class CubeTexture;
}

class CEnvTexture : public CTexture {
public:
  // The edge of the cube faces, in texels.
  static constexpr std::uint32_t kCubeEdge = 256;

  CEnvTexture();
  ~CEnvTexture() override;

  std::wstring AsTypeName() override { return L"EnvTexture"; }
  CEnvTexture* AsEnvTexture() override { return this; }
  // Detaches the attached object.
  void Reset() override;
  // The attached object's own items under the texture's (top level only), else one line.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;

  // --- Render table ---
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  void ReleaseDeviceObjects(platform::gfx::Device* device) override;
  // Puts the cube texture on stage 0, looked up by the camera-space reflection vector.
  void ApplyTexture(platform::gfx::Device* device, int part, bool mirror) override;
  // Holds a counted reference to the object (none for null), dropping the previous one.
  void SetAttachedObject(CScriptObject* object) override;
  CScriptObject* GetAttachedObject() override;

  // The view of cube face 0 to 5 from the attached object's position, looking distance away, in
  // the camera's orientation: the faces are looked up by the reflection vector in camera axes, so
  // they are drawn in those axes. False without an attached placed object or for another face.
  bool GetCubeFaceView(int face, platform::gfx::Matrix& view, float distance, const platform::gfx::Matrix& cameraView);
  std::shared_ptr<platform::gfx::CubeTexture> GetCubeTexture() const { return cube_; }

protected:
  int InspectCategory() const override { return 4; }

private:
  std::shared_ptr<platform::gfx::CubeTexture> cube_;  // under g_renderListMutex
  CScriptObject* attached_ = nullptr;                  // counted; under g_renderListMutex
};
