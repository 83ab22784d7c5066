// Environment textures: the cube texture and the object it is attached to.
#include "scene/env_texture.h"

#include "platform/gfx/device.h"
#include "script/global_mutexes.h"
#include "script/variable_tree.h"

namespace gfx = platform::gfx;

CEnvTexture::CEnvTexture() : CTexture(L"", L"") {}

CEnvTexture::~CEnvTexture() { SetAttachedObject(nullptr); }

void CEnvTexture::Reset() {
  SetAttachedObject(nullptr);
  CTexture::Reset();
}

void CEnvTexture::SetAttachedObject(CScriptObject* object) {
  CMutexLock lock(g_renderListMutex);
  if (object == attached_) return;
  if (attached_) attached_->Release();
  attached_ = object;
  if (attached_) attached_->AddRef();
}

CScriptObject* CEnvTexture::GetAttachedObject() {
  CMutexLock lock(g_renderListMutex);
  return attached_;
}

// --- Render table ----------------------------------------------------------------------------------

void CEnvTexture::RestoreDeviceObjects(gfx::Device* device) {
  if (device == nullptr) return;
  if (!resourceChanged_.load() && !IsPlacementChanged()) return;
  ReleaseDeviceObjects(device);
  resourceChanged_ = 0;
  ClearPlacementChanged();
  cube_ = device->CreateCubeTexture(kCubeEdge, 1, gfx::kUsageRenderTarget, gfx::Format::A8R8G8B8, gfx::Pool::Default);
}

void CEnvTexture::ReleaseDeviceObjects(gfx::Device* device) {
  // A default-pool resource: no device reset succeeds while it lives.
  cube_.reset();
  CTexture::ReleaseDeviceObjects(device);
}

void CEnvTexture::ApplyTexture(gfx::Device* device, int /*part*/, bool /*mirror*/) {
  if (!cube_ || device == nullptr) return;
  device->SetTexture(0, cube_);
  device->SetTextureStageState(0, gfx::TextureStageState::TexCoordIndex,
                               gfx::TexCoordSource::CameraSpaceReflectionVector);
  device->SetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags, gfx::TextureTransform::Count3);
  device->SetSamplerState(0, gfx::SamplerState::AddressU, gfx::TextureAddress::Clamp);
  device->SetSamplerState(0, gfx::SamplerState::AddressV, gfx::TextureAddress::Clamp);
}

bool CEnvTexture::GetCubeFaceView(int face, gfx::Matrix& view, float distance, const gfx::Matrix& cameraView) {
  CScriptObject* object = GetAttachedObject();
  // The render thread asks: whether the owner is placed, not its placement, which an object with
  // a derived frame would bring up to date on this thread.
  if (object == nullptr || object->AsGraphicObject() == nullptr) return false;
  Vector3 position;
  object->GetPositionVector(position);
  const gfx::Vec3 p{static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)};
  struct FaceView {
    gfx::Vec3 towards;
    gfx::Vec3 up;
  };
  static constexpr FaceView kFaces[6] = {
      {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
      {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
  };
  if (face < 0 || face >= 6) return false;
  // The camera's view with the owner as eye: its rotation applied to points seen from the owner.
  // (A face look-at with the world-space eye after the camera's view would mix the two spaces.)
  gfx::Matrix turn = cameraView;
  turn.At(3, 0) = turn.At(3, 1) = turn.At(3, 2) = 0.0f;
  const gfx::Matrix fromOwner = gfx::MatrixMultiply(gfx::MatrixTranslation(-p.x, -p.y, -p.z), turn);
  const gfx::Matrix look = gfx::MatrixLookAtLH({0, 0, 0}, kFaces[face].towards * distance, kFaces[face].up);
  view = gfx::MatrixMultiply(fromOwner, look);
  return true;
}

// --- Inspection ------------------------------------------------------------------------------------

InspectItem CEnvTexture::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                         std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != InspectCategory()) return parent;
  const InspectItem item = CGraphicObject::AddInspectItems(tree, parent, name, expanding, category, display);
  AddAttachedToItem(tree, item, GetAttachedObject(), expanding, display);
  return item;
}
