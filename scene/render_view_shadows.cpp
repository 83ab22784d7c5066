// The render view's recorded state blocks and its stencil shadows: an ambient pass lit by the
// lights that cast no shadow, then for each shadow-casting light the casters' volumes counted
// into the stencil buffer and a lit pass that adds the light only where no volume covers.
#include <algorithm>
#include <vector>

#include "scene/graphic_object.h"
#include "scene/light.h"
#include "scene/render_object.h"
#include "scene/render_resource.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "script/simulation_time.h"

namespace gfx = platform::gfx;
using gfx::RenderState;

namespace {

// Alpha-tested drawing where the device can, and specular highlights from the camera.
void RecordAlphaTest(gfx::Device* device) {
  if (device->GetDeviceCaps().alphaCompareGreaterEqual) {
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaRef, 1);
    device->SetRenderState(RenderState::AlphaFunc, gfx::Compare::GreaterEqual);
  }
  device->SetRenderState(RenderState::SpecularEnable, true);
  device->SetRenderState(RenderState::LocalViewer, true);
}

// The ordinary drawing of a frame: depth, lighting, blending by alpha, a wrapped texture
// modulated by the lit colour.
void RecordDrawingStates(gfx::Device* device) {
  device->SetRenderState(RenderState::Lighting, true);
  device->SetRenderState(RenderState::CullMode, gfx::Cull::None);
  device->SetRenderState(RenderState::Clipping, false);
  device->SetRenderState(RenderState::ZEnable, true);
  device->SetRenderState(RenderState::ZWriteEnable, true);
  device->SetRenderState(RenderState::DepthBias, 0);
  device->SetRenderState(RenderState::StencilEnable, false);
  device->SetRenderState(RenderState::ShadeMode, gfx::ShadeMode::Gouraud);
  device->SetRenderState(RenderState::DiffuseMaterialSource, gfx::MaterialSource::Color1);
  device->SetRenderState(RenderState::SpecularMaterialSource, gfx::MaterialSource::Material);
  device->SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
  device->SetRenderState(RenderState::AlphaBlendEnable, true);
  RecordAlphaTest(device);
  for (gfx::SamplerState s : {gfx::SamplerState::AddressU, gfx::SamplerState::AddressV, gfx::SamplerState::AddressW})
    device->SetSamplerState(0, s, gfx::TextureAddress::Wrap);
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::TextureFilter::Linear);
  device->SetTextureStageState(0, gfx::TextureStageState::ColorArg1, gfx::TextureArg::Texture);
  device->SetTextureStageState(0, gfx::TextureStageState::ColorArg2, gfx::TextureArg::Diffuse);
  device->SetTextureStageState(0, gfx::TextureStageState::ColorOp, gfx::TextureOp::Modulate);
  device->SetTextureStageState(0, gfx::TextureStageState::AlphaArg1, gfx::TextureArg::Texture);
  device->SetTextureStageState(0, gfx::TextureStageState::AlphaArg2, gfx::TextureArg::Diffuse);
  device->SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::TextureOp::BlendDiffuseAlpha);
}

// The shadow volumes: depth tested but not written, no colour, the stencil counting.
void RecordVolumeStates(gfx::Device* device) {
  device->SetRenderState(RenderState::ZEnable, true);
  device->SetRenderState(RenderState::ZWriteEnable, false);
  device->SetRenderState(RenderState::StencilEnable, true);
  device->SetRenderState(RenderState::Ambient, 0);
  device->SetRenderState(RenderState::ShadeMode, gfx::ShadeMode::Flat);
  device->SetRenderState(RenderState::StencilFunc, gfx::Compare::Always);
  device->SetRenderState(RenderState::StencilZFail, gfx::StencilOp::Keep);
  device->SetRenderState(RenderState::StencilFail, gfx::StencilOp::Keep);
  device->SetRenderState(RenderState::StencilRef, 1);
  device->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
  device->SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
  device->SetRenderState(RenderState::AlphaBlendEnable, true);
  device->SetRenderState(RenderState::SrcBlend, gfx::Blend::Zero);
  device->SetRenderState(RenderState::DestBlend, gfx::Blend::One);
  device->SetRenderState(RenderState::SpecularEnable, false);
}

// One light's contribution added where the stencil stayed 0, on top of the depth already drawn.
void RecordLitPassStates(gfx::Device* device) {
  device->SetRenderState(RenderState::Ambient, 0);
  device->SetRenderState(RenderState::Lighting, true);
  device->SetRenderState(RenderState::CullMode, gfx::Cull::None);
  device->SetRenderState(RenderState::Clipping, false);
  device->SetRenderState(RenderState::ZEnable, true);
  device->SetRenderState(RenderState::StencilEnable, true);
  device->SetRenderState(RenderState::ZWriteEnable, false);
  device->SetRenderState(RenderState::DepthBias, 1);
  device->SetRenderState(RenderState::ShadeMode, gfx::ShadeMode::Gouraud);
  device->SetRenderState(RenderState::DiffuseMaterialSource, gfx::MaterialSource::Color1);
  device->SetRenderState(RenderState::SpecularMaterialSource, gfx::MaterialSource::Material);
  device->SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::Blend::DestAlpha);
  device->SetRenderState(RenderState::AlphaBlendEnable, true);
  RecordAlphaTest(device);
  device->SetRenderState(RenderState::AlphaTestEnable, true);
  device->SetRenderState(RenderState::AlphaRef, 1);
  device->SetRenderState(RenderState::AlphaFunc, gfx::Compare::GreaterEqual);
  device->SetRenderState(RenderState::StencilRef, 0);
  device->SetRenderState(RenderState::StencilFunc, gfx::Compare::Equal);
  device->SetRenderState(RenderState::StencilPass, gfx::StencilOp::Keep);
}

// One recorded block, or none when recording cannot start.
std::shared_ptr<gfx::StateBlock> Record(gfx::Device* device, void (*record)(gfx::Device*)) {
  if (device->BeginStateBlock() != gfx::Result::Ok) return nullptr;
  record(device);
  std::shared_ptr<gfx::StateBlock> block;
  device->EndStateBlock(&block);
  return block;
}

}  // namespace

void CRenderView::RecordStateBlocks() {
  drawingBlock_ = Record(device_.get(), RecordDrawingStates);
  volumeBlock_ = Record(device_.get(), RecordVolumeStates);
  litBlock_ = Record(device_.get(), RecordLitPassStates);
}

bool CRenderView::ShadowsWanted() {
  if (!frameShadowsChecked_) return false;
  CMutexLock sceneLock(g_scenePointerMutex);
  auto* scene = dynamic_cast<CGraphicObject*>(scene_);
  return scene && scene->IsVisible() && scene->CastsShadow();
}

void CRenderView::DrawShadows() {
  device_->SetTransform(gfx::TransformType::World, GetScaleMatrix());
  const std::size_t count = static_cast<std::size_t>(std::max(g_nextLightIndex.load(), CScene::kDefaultLightCount));
  std::vector<bool> reenable(count, false);
  std::vector<bool> casts(count, false);
  std::vector<Vector3> positions(count);

  // The script's shadow-casting lights leave the ambient pass.
  for (CGraphicObject* object : resources_) {
    CLight* light = object->AsLight();
    if (!light || !light->IsVisible() || !light->CastsShadow()) continue;
    const auto i = static_cast<std::size_t>(light->LightIndex());
    if (i >= count) continue;
    device_->LightEnable(static_cast<std::uint32_t>(i), false);
    reenable[i] = casts[i] = true;
    positions[i] = light->ShadowPosition();
  }
  // So do the default lights 1 to the scene's shadow-light count; light 0 never casts.
  {
    CMutexLock sceneLock(g_scenePointerMutex);
    auto* scene = dynamic_cast<CScene*>(scene_);
    for (int i = 0; scene && i < CScene::kDefaultLightCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (scene->DefaultLightsOn() && i >= 1 && i <= scene->ShadowLightCount()) {
        positions[k] = CScene::DefaultLightShadowPosition(i);
        reenable[k] = casts[k] = true;
        device_->LightEnable(static_cast<std::uint32_t>(i), false);
      } else {
        reenable[k] = false;
      }
    }
  }

  // Ambient pass: depth written; the lights that cast no shadow light it fully.
  DrawObjects(frameView_);
  // Those lights are remembered, so that they are lit again in the next frame's ambient pass:
  // nothing else turns a light on whose settings did not change.
  std::vector<bool> wasEnabled(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    wasEnabled[i] = device_->GetLightEnable(static_cast<std::uint32_t>(i));
    device_->LightEnable(static_cast<std::uint32_t>(i), false);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!casts[i]) continue;
    device_->LightEnable(static_cast<std::uint32_t>(i), true);
    DrawShadowVolumes(positions[i]);
    device_->LightEnable(static_cast<std::uint32_t>(i), false);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (reenable[i] || wasEnabled[i]) device_->LightEnable(static_cast<std::uint32_t>(i), true);
  }
}

void CRenderView::DrawShadowVolumes(const Vector3& lightPosition) {
  device_->Clear(gfx::kClearStencil, 0, 1.0f, 0);
  for (CGraphicObject* object : drawables_) {
    CRenderObject* drawn = object->AsRenderObject();
    if (!drawn || !drawn->BuildShadowVolume(shadowBuffers_.Volume(), lightPosition)) continue;
    if (volumeBlock_) volumeBlock_->Apply();
    const gfx::Matrix world =
        gfx::MatrixMultiply(gfx::MatrixFromDoubles(object->WorldMatrixCopy().m), GetScaleMatrix());
    // Front faces of the volume count up, back faces down: what stays above 0 is in shadow.
    device_->SetRenderState(RenderState::CullMode, gfx::Cull::Clockwise);
    device_->SetRenderState(RenderState::StencilPass, gfx::StencilOp::Incr);
    shadowBuffers_.DrawVolume(device_.get(), world);
    device_->SetRenderState(RenderState::CullMode, gfx::Cull::CounterClockwise);
    device_->SetRenderState(RenderState::StencilPass, gfx::StencilOp::DecrSat);
    shadowBuffers_.DrawVolume(device_.get(), world);
  }
  if (litBlock_) litBlock_->Apply();
  DrawObjects(frameView_);
}
