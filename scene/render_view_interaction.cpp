// The render view's part in the user's steering of the camera: the mouse drag, the camera-mode,
// zoom and standard-view commands, and the idle exchange with the render frame's sliders and
// shadow check box. All of it runs on the user-interface thread and changes the camera only under
// g_renderStateMutex; the scene's box is gathered under g_renderListMutex before that is taken.
#include <algorithm>
#include <cmath>

#include "scene/graphic_object.h"
#include "scene/render_object.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"

namespace gfx = platform::gfx;

namespace {

// The idle update gives up rather than wait for a frame in progress, ms.
constexpr platform::Milliseconds kIdleLockTimeoutMs = 10;
// The slider values without a frame.
constexpr float kDefaultIntensity = 0.5f;
constexpr float kDefaultDistance = 100.0f;

// The standard views in command order: (elevation, azimuth), degrees.
struct Preset {
  int elevation;
  int azimuth;
};
constexpr Preset kPresets[] = {{0, 180}, {0, 0}, {0, 90}, {0, 270}, {90, 0}, {270, 0}};

// The inverse of the camera's rotation at those angles: a rotation, so its transpose, widened to
// the scripts' double matrix.
Matrix4 InverseViewRotation(int elevation, int azimuth) {
  const gfx::Matrix inverse = gfx::MatrixTranspose(CRenderCamera::RotationAt(elevation, azimuth));
  Matrix4 out;
  std::copy(std::begin(inverse.m), std::end(inverse.m), out.m);
  return out;
}

}  // namespace

// --- The mouse -------------------------------------------------------------------------------------

void CRenderView::PressButton(bool right, int x, int y) {
  CMutexLock stateLock(g_renderStateMutex);
  // What the last drag moved since the last frame goes to the camera before the new drag begins:
  // the next frame takes both.
  drag_.TakeInto(camera_, clientWidth_, clientHeight_);
  drag_.Press(right, x, y);
}

void CRenderView::MoveMouse(int x, int y) {
  CMutexLock stateLock(g_renderStateMutex);
  if (drag_.Move(x, y)) dirty_ = true;
}

bool CRenderView::ReleaseButton(bool right, int x, int y) {
  CMutexLock stateLock(g_renderStateMutex);
  if (!drag_.Release(right, x, y)) return false;
  dirty_ = true;
  return right && drag_.IsClick();
}

// --- Commands --------------------------------------------------------------------------------------

bool CRenderView::RunCameraCommand(int command) {
  if (IsCameraModeCommand(command)) {
    SetCameraMode(command - kStaticView);
    return true;
  }
  if (command == kZoomToFit) {
    ZoomToFit();
    return true;
  }
  if (command >= kViewFront && command <= kViewBottom) {
    const Preset& preset = kPresets[command - kViewFront];
    ViewPreset(preset.elevation, preset.azimuth);
    return true;
  }
  return false;
}

void CRenderView::ViewPreset(int elevation, int azimuth) {
  {
    CMutexLock stateLock(g_renderStateMutex);
    camera_.lookAt = {};
    camera_.mode = CRenderCamera::kStatic;
    camera_.elevation = elevation;
    camera_.azimuth = azimuth;
    camera_.frameCounter = 0;
  }
  ZoomToFit();
}

BoundingBox CRenderView::GetSceneBounds() const {
  BoundingBox bounds;
  BoundingBoxSetEmpty(bounds);
  CMutexLock listLock(g_renderListMutex);
  // The list mutex keeps the drawables registered; a run may still be moving and deforming them
  // on its threads meanwhile, so each answers from the placement and box it published.
  for (CGraphicObject* object : drawables_) {
    CRenderObject* drawn = object->AsRenderObject();
    if (!drawn) continue;
    BoundingBox box;
    drawn->GetBoundingBox(box);
    BoundingBoxUnion(bounds, box);
  }
  return bounds;
}

float CRenderView::ZoomToFit() {
  BoundingBox box = GetSceneBounds();
  const float scale = g_sceneScale.load();
  CMutexLock stateLock(g_renderStateMutex);
  // The empty box's centre is the origin.
  camera_.lookAt = {static_cast<float>((box.min.x + box.max.x) / 2), static_cast<float>((box.min.y + box.max.y) / 2),
                    static_cast<float>((box.min.z + box.max.z) / 2)};
  // The box's extents along the camera's own axes.
  BoundingBoxTransform(box, InverseViewRotation(camera_.elevation, camera_.azimuth));
  const double across = (box.max.x - box.min.x) * scale;
  const double up = (box.max.y - box.min.y) * scale;
  double extent = std::max(across, up);
  if (extent <= 0.0) extent = 100.0;
  camera_.distance = static_cast<float>((extent * 1.2 + (box.max.z - box.min.z) * scale / 2) * 1.05);
  // The distance slider shows the new distance at the next idle update.
  pushDistance_ = true;
  dirty_ = true;
  return camera_.distance;
}

// --- The idle exchange -----------------------------------------------------------------------------

std::optional<CRenderView::IdleDisplay> CRenderView::OnIdleUpdate(const IdleControls& controls) {
  CMutexLock stateLock(g_renderStateMutex, kIdleLockTimeoutMs);
  if (!stateLock.IsHeld()) return std::nullopt;
  IdleDisplay display;
  if (shadowCheckState_ != controls.shadowCheck) dirty_ = true;
  shadowCheckState_ = controls.shadowCheck;
  // A value the last frame changed goes to its slider; otherwise the slider's value is the view's.
  if (pushIntensity_) {
    display.intensity = lightIntensity_;
  } else {
    const float intensity = controls.intensity.value_or(kDefaultIntensity);
    if (intensity != lightIntensity_) dirty_ = true;
    lightIntensity_ = intensity;
  }
  if (pushDistance_) {
    display.distance = camera_.distance;
  } else {
    const float distance = controls.distance.value_or(kDefaultDistance);
    if (distance != camera_.distance) dirty_ = true;
    camera_.distance = distance;
  }
  pushIntensity_ = pushDistance_ = false;
  display.cameraMode = camera_.mode;
  return display;
}
