// The render view's registry of drawn objects and device resources, the scene pointer, and the
// device-object steps that a run's start and a device reset go through.
#include "scene/render_view.h"

#include <QTimer>
#include <algorithm>

#include "scene/graphic_object.h"
#include "scene/render_resource.h"
#include "scene/scene.h"
#include "scene/vertex_buffer_pool.h"
#include "script/global_mutexes.h"
#include "script/main_frame.h"
#include "script/messages.h"

namespace gfx = platform::gfx;

bool g_softwareVertexProcessing = false;

namespace {

// The edge of the environment-map faces.
constexpr std::uint32_t kEnvMapEdge = 256;
// The global ambient light without a scene.
constexpr gfx::ArgbColor kDefaultAmbient = 0xFF202020;

}  // namespace

// An empty factory falls back to gfx::Device::Create, so factory_ is never empty and can be called
// without a check.
CRenderView::CRenderView(DeviceFactory factory)
    : factory_(factory ? std::move(factory) : DeviceFactory(gfx::Device::Create)) {}

CRenderView::~CRenderView() {
  // Destroying a std::thread that is still joinable ends the program, so a view whose OnDestroy
  // has not run gets it here.
  if (renderThread_.joinable() || device_) OnDestroy();
  // The lists are emptied without touching their objects: they belong to the root context.
}

void CRenderView::WriteOutputLine(const wchar_t* text) {
  // Without a main frame the line is dropped.
  if (g_mainFrame) g_mainFrame->WriteOutput(kOutputPane, text, false);
}

bool CRenderView::Contains(const std::vector<CGraphicObject*>& list, const CGraphicObject* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

// --- Registration ----------------------------------------------------------------------------------

void CRenderView::AddObject(CGraphicObject* object) {
  platform::Waitable* abort = nullptr;
  {
    // The state mutex is let go before the list mutex is taken, because the lock order allows
    // neither inside the other. SetAbortEvent cannot slip in between, since callers of both hold
    // g_renderViewMutex.
    CMutexLock stateLock(g_renderStateMutex);
    abort = abortEvent_;
  }
  CMutexLock listLock(g_renderListMutex);
  // Without a device nothing is registered: there is nothing to draw with.
  if (!device_ || object == nullptr) return;
  if (CRenderResource* resource = object->AsRenderResource()) {
    // A second registration is ignored. RemoveObject erases a single entry, so a duplicate would
    // leave a pointer to an object that its owner may delete.
    if (Contains(resources_, object)) return;
    resource->SetAbortWaitable(abort);
    object->RestoreDeviceObjects(device_.get());
    resources_.push_back(object);
    if (resource->AsEnvTexture()) ++envTextureCount_;
  } else if (object->AsRenderObject()) {
    if (Contains(drawables_, object)) return;
    object->RestoreDeviceObjects(device_.get());
    drawables_.push_back(object);
  }
}

void CRenderView::RemoveObject(CGraphicObject* object) {
  // The render thread draws and updates objects under this mutex, so once the call returns no
  // frame is using the object any longer.
  CMutexLock listLock(g_renderListMutex);
  if (object == nullptr) return;
  // Resources are looked up before the device check, so one still listed after the device has gone
  // leaves the list and gives up its abort event all the same.
  if (auto it = std::find(resources_.begin(), resources_.end(), object); it != resources_.end()) {
    resources_.erase(it);
    object->AsRenderResource()->SetAbortWaitable(nullptr);
    object->ReleaseDeviceObjects(device_.get());
    if (object->AsRenderResource()->AsEnvTexture()) --envTextureCount_;
    object->Reset();
    return;
  }
  if (!device_) return;
  if (auto it = std::find(drawables_.begin(), drawables_.end(), object); it != drawables_.end()) {
    drawables_.erase(it);
    object->ReleaseDeviceObjects(device_.get());
    object->Reset();
  }
}

void CRenderView::SetScene(CScriptObject* scene) {
  // SetupCamera uses scene_ under this mutex, so the old scene is not released in the middle of a
  // frame's set-up. The view holds one reference to the current scene; null just gives it up.
  CMutexLock sceneLock(g_scenePointerMutex);
  if (scene_) scene_->Release();
  scene_ = scene;
  if (scene_) scene_->AddRef();
}

void CRenderView::DeletePendingObjects() {
  CMutexLock listLock(g_renderListMutex);
  // Unlike drawables_ and resources_, whose objects belong to others, this list owns its objects.
  for (CGraphicObject* object : ownObjects_) delete object;
  ownObjects_.clear();
}

// --- Device objects --------------------------------------------------------------------------------

void CRenderView::ReleaseListedDeviceObjects() {
  // The caller holds g_renderListMutex. The lists themselves stay as they are.
  for (CGraphicObject* object : drawables_) object->ReleaseDeviceObjects(device_.get());
  for (CGraphicObject* object : resources_) object->ReleaseDeviceObjects(device_.get());
}

// Objects stay registered here, so RestoreDeviceObjects can give the same ones new device objects
// after the reset. DeleteDeviceObjects, in contrast, forgets them.
void CRenderView::InvalidateDeviceObjects() {
  CMutexLock listLock(g_renderListMutex);
  ReleaseListedDeviceObjects();
  // The renderer's depth buffer is a default-pool resource: no reset succeeds while it lives.
  envMapRenderer_.reset();
  shadowBuffers_.Release();
  deviceObjectsLive_ = false;
}

void CRenderView::DeleteDeviceObjects() {
  {
    CMutexLock listLock(g_renderListMutex);
    ReleaseListedDeviceObjects();
    drawingBlock_.reset();
    volumeBlock_.reset();
    litBlock_.reset();
    // This must come before the lists are cleared: afterwards SetAbortEvent no longer reaches
    // these objects, and they would keep a pointer to an event that may be gone.
    for (CGraphicObject* object : resources_) object->AsRenderResource()->SetAbortWaitable(nullptr);
    drawables_.clear();
    resources_.clear();
    envTextureCount_ = 0;
    if (g_vertexBufferPool) g_vertexBufferPool->ReleaseUnused();
  }
  // Taken only after the list mutex is released, as the lock order requires.
  CMutexLock stateLock(g_renderStateMutex);
  camera_.frameCounter = 0;
}

void CRenderView::CheckStencil() {
  // Without a device there is no display setting to blame: shadows are just off.
  const bool haveDevice = device_ != nullptr;
  // The argument of value_or is evaluated even when a reported format is set, so it needs its own
  // device check. Without a device and a reported format, the result is D24S8, yet haveDevice
  // still makes available false and no message appears.
  const gfx::Format format = reportedDepthStencil_.value_or(
      haveDevice ? device_->GetPresentParameters().autoDepthStencilFormat : gfx::Format::D24S8);
  const bool available = haveDevice && format == gfx::Format::D24S8;
  {
    CMutexLock stateLock(g_renderStateMutex);
    stencilAvailable_ = available;
  }
  if (haveDevice && !available) OutputMessageOf(kMsgNoShadowRendering);
}

void CRenderView::RestoreDeviceObjects() {
  CMutexLock listLock(g_renderListMutex);
  if (!device_) return;
  gfx::Material white;
  white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  device_->SetMaterial(white);
  {
    // The scene brings its render states, default lights and background; without one the defaults.
    CMutexLock sceneLock(g_scenePointerMutex);
    // dynamic_cast gives null for a null pointer as well as for another class, so both cases take
    // the defaults below.
    if (auto* scene = dynamic_cast<CScene*>(scene_)) {
      scene->ApplyToDevice(device_.get());
      scene->SetDefaultLights(device_.get());
      background_ = scene->GetBackgroundColor();
    } else {
      device_->SetTransform(gfx::TransformType::World, GetScaleMatrix());
      device_->SetRenderState(gfx::RenderState::Ambient, kDefaultAmbient);
      background_ = kDefaultBackground;
    }
  }
  MakeCaptureBuffer();
  RecordStateBlocks();
  envMapRenderer_ = device_->CreateEnvMapRenderer(kEnvMapEdge);
  // The shadow buffers follow the back buffer's size, which a reset may have changed, so they are
  // made anew at every restore.
  const gfx::PresentParameters params = device_->GetPresentParameters();
  shadowBuffers_.Create(device_.get(), params.backBufferWidth, params.backBufferHeight);
  for (CGraphicObject* object : drawables_) object->RestoreDeviceObjects(device_.get());
  for (CGraphicObject* object : resources_) object->RestoreDeviceObjects(device_.get());
  deviceObjectsLive_ = true;
}

void CRenderView::SetBackView() {
  // The "Back view" preset: looking along +z at the origin, the camera standing still.
  CMutexLock stateLock(g_renderStateMutex);
  // The distance stays as it was and, unlike SetCameraMode, no frame is asked for.
  camera_.lookAt = {};
  camera_.mode = CRenderCamera::kStatic;
  camera_.elevation = 0;
  camera_.azimuth = 0;
  camera_.frameCounter = 0;
}

// --- Drawing requests ------------------------------------------------------------------------------

void CRenderView::SetRenderingEnabled(bool enabled) {
  // Enabling alone draws nothing: BeginFrameIfWanted also needs dirty_. Disabling does not stop a
  // frame that has already begun.
  CMutexLock stateLock(g_renderStateMutex);
  enabled_ = enabled;
}

void CRenderView::SetDirty() {
  CMutexLock stateLock(g_renderStateMutex);
  dirty_ = true;
}

void CRenderView::UpdateObjects(bool reset) {
  // Holding the list mutex keeps DrawScene from drawing objects while OnFrame changes them.
  CMutexLock listLock(g_renderListMutex);
  for (CGraphicObject* object : drawables_) object->OnFrame(reset);
}

// --- State -----------------------------------------------------------------------------------------

gfx::Result CRenderView::GetDeviceState() const {
  CMutexLock stateLock(g_renderStateMutex);
  return deviceState_;
}

bool CRenderView::IsRenderingEnabled() const {
  CMutexLock stateLock(g_renderStateMutex);
  return enabled_;
}

bool CRenderView::IsDirty() const {
  CMutexLock stateLock(g_renderStateMutex);
  // The flag is cleared when a frame begins, so false does not mean that the picture has been
  // presented. A failed frame sets it again.
  return dirty_;
}

bool CRenderView::IsStencilAvailable() const {
  CMutexLock stateLock(g_renderStateMutex);
  return stencilAvailable_;
}

// The timer may not exist yet, hence the null check.
bool CRenderView::IsRetryTimerRunning() const { return retryTimer_ && retryTimer_->isActive(); }

std::size_t CRenderView::DrawableCount() const {
  CMutexLock listLock(g_renderListMutex);
  return drawables_.size();
}

std::size_t CRenderView::ResourceCount() const {
  CMutexLock listLock(g_renderListMutex);
  return resources_.size();
}

int CRenderView::EnvTextureCount() const {
  CMutexLock listLock(g_renderListMutex);
  return envTextureCount_;
}

CRenderCamera CRenderView::GetCamera() const {
  CMutexLock stateLock(g_renderStateMutex);
  return camera_;
}

void CRenderView::SetCameraMode(int mode) {
  CMutexLock stateLock(g_renderStateMutex);
  // Any mode but kStatic makes BeginFrameIfWanted set dirty_ at every tick, so with rendering
  // enabled a frame is tried about every 100 ms.
  camera_.mode = mode;
  dirty_ = true;
}

float CRenderView::GetLightIntensity() const {
  CMutexLock stateLock(g_renderStateMutex);
  return lightIntensity_;
}

void CRenderView::SetShadowCheckState(int state) {
  CMutexLock stateLock(g_renderStateMutex);
  // SetupCamera reads this once a frame and combines it with stencilAvailable_. Values such as -1
  // or 2 draw without shadows.
  shadowCheckState_ = state;
  dirty_ = true;
}

int CRenderView::GetShadowCheckState() const {
  CMutexLock stateLock(g_renderStateMutex);
  return shadowCheckState_;
}

void CRenderView::SetAbortEvent(platform::Waitable* abort) {
  {
    CMutexLock stateLock(g_renderStateMutex);
    // WaitForFrameDone copies this pointer when it starts, so a wait already running keeps the
    // event it began with.
    abortEvent_ = abort;
  }
  // The resources that wait for the device (a video's frame) end their waits on it too.
  CMutexLock listLock(g_renderListMutex);
  for (CGraphicObject* object : resources_) object->AsRenderResource()->SetAbortWaitable(abort);
}

// Takes effect at the next CheckStencil; an empty value returns to the format in the device's own
// parameters.
void CRenderView::SetReportedDepthStencilFormat(std::optional<gfx::Format> format) { reportedDepthStencil_ = format; }
