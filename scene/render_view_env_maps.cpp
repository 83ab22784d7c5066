// The render view's dynamic environment maps: before the scene, every attached environment
// texture's cube is filled with the scene as seen from its owner, the owner left out.
#include <numbers>

#include "scene/env_texture.h"
#include "scene/graphic_object.h"
#include "scene/render_resource.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"

namespace gfx = platform::gfx;

namespace {

// A face shows its full quarter of the surroundings: 90 degrees square. Near and far follow the
// camera's, relative to its distance.
constexpr float kFaceFieldOfView = std::numbers::pi_v<float> / 2.0f;
constexpr float kNearPerDistance = 0.01f;
constexpr float kFarPerDistance = 1000.0f;

}  // namespace

void CRenderView::RenderEnvironmentMaps() {
  CMutexLock listLock(g_renderListMutex);
  if (envTextureCount_ < 1) {
    envTextureCount_ = 0;
    return;
  }
  if (!envMapRenderer_) return;
  const float distance = frameDistance_;
  const gfx::Matrix faceProjection =
      gfx::MatrixPerspectiveFovLH(kFaceFieldOfView, 1.0f, distance * kNearPerDistance, distance * kFarPerDistance);
  gfx::ArgbColor background;
  {
    CMutexLock sceneLock(g_scenePointerMutex);
    background = background_;
  }
  for (CGraphicObject* object : resources_) {
    CEnvTexture* env = object->AsRenderResource()->AsEnvTexture();
    if (!env || !env->GetCubeTexture() || !env->GetAttachedObject()) continue;
    if (envMapRenderer_->BeginCube(env->GetCubeTexture()) != gfx::Result::Ok) continue;
    const auto* owner = dynamic_cast<const CGraphicObject*>(env->GetAttachedObject());
    for (int face = 0; face < 6; ++face) {
      gfx::Matrix view;
      if (!env->GetCubeFaceView(face, view, distance * kFarPerDistance, frameView_)) continue;
      if (envMapRenderer_->Face(static_cast<gfx::CubeFace>(face), gfx::TextureFilter::None) != gfx::Result::Ok)
        continue;
      device_->Clear(gfx::kClearTarget | gfx::kClearZBuffer, background, 1.0f, 0);
      DrawFace(view, faceProjection, owner);
    }
    envMapRenderer_->End(gfx::TextureFilter::None);
  }
}

void CRenderView::DrawFace(const gfx::Matrix& view, const gfx::Matrix& projection, const CGraphicObject* owner) {
  // The whole-face viewport that Face set stays: the back buffer's would not fit the face.
  device_->SetTransform(gfx::TransformType::World, GetScaleMatrix());
  device_->SetTransform(gfx::TransformType::View, view);
  device_->SetTransform(gfx::TransformType::Projection, projection);
  for (CGraphicObject* object : drawables_) {
    if (object != owner) object->Draw(device_.get());
  }
}
