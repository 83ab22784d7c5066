// The scene object: its state, the device set-up the render view asks of it, the exchange of
// camera and light intensity with the view, and its inspect lines and VRML nodes.
#include "scene/scene.h"

#include <cmath>
#include <ostream>

#include "platform/gfx/device.h"
#include "script/global_mutexes.h"
#include "script/root_context.h"
#include "script/variable_tree.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;

// Atomic because SetScale and Reset store it without g_scenePointerMutex while the render thread
// may be loading it.
std::atomic<float> g_sceneScale{1.0f};
IRenderPane* g_renderPane = nullptr;

namespace {

// Guarded by g_scenePointerMutex.
gfx::Matrix g_scaleMatrix;

// The image of the scene's item in the inspect pane.
constexpr int kInspectImageScene = 7;

// The default lights: direction toward the light and relative intensity.
struct DefaultLight {
  gfx::Vec3 direction;
  float factor;
};
// A row's index is also the device's light index and the argument of DefaultLightShadowPosition.
// The vectors are not all of unit length, so code that wants the common distance has to normalise
// them first.
constexpr DefaultLight kDefaultLights[CScene::kDefaultLightCount] = {
    {{0, -1, 0}, 1.0f}, {{1, 1, -2}, 1.0f}, {{-1, 1, 0}, 1.0f}, {{1, 1, 2}, 1.0f}};
// How far out the default lights stand, and how far they reach.
constexpr float kDefaultLightDistance = 100000.0f;
constexpr float kDefaultLightRange = 1e8f;
// Their linear attenuation at scale 1, and the radius the export writes.
constexpr float kDefaultLightAttenuation = 5e-6f;
constexpr int kVrmlRadius = 200000;
// Gravity at construction comes from a single-precision constant; a reset makes it exact.
constexpr double kGravityAtStart = static_cast<double>(-9.81f);
constexpr double kGravity = -9.81;

// A direction normalised, unchanged when shorter than 1e-32.
gfx::Vec3 Normalized(const gfx::Vec3& v) {
  // The squares are summed in double, where neither large nor tiny float components overflow or
  // vanish. (1, 1, -2) has length about 2.449 and becomes about (0.408, 0.408, -0.816).
  const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                  static_cast<double>(v.z) * v.z);
  if (length < 1e-32) return v;
  return {static_cast<float>(v.x / length), static_cast<float>(v.y / length), static_cast<float>(v.z / length)};
}

}  // namespace

gfx::Matrix GetScaleMatrix() {
  CMutexLock lock(g_scenePointerMutex);
  return g_scaleMatrix;
}

void SetScaleMatrix(const gfx::Matrix& matrix) {
  CMutexLock lock(g_scenePointerMutex);
  g_scaleMatrix = matrix;
}

Vector3 CurrentGravity() {
  if (!g_rootContext) return Vector3{};
  auto* scene = dynamic_cast<CScene*>(g_rootContext->GetScene());
  return scene ? scene->GetGravityVector() : Vector3{};
}

CScene::CScene() : gravity_{0.0, kGravityAtStart, 0.0} {}

void CScene::Reset() {
  CGraphicObject::Reset();
  {
    CMutexLock lock(g_scenePointerMutex);
    sceneChanged_ = 1;
    ambient_ = 0;
    background_ = 0xFFC0C0C0;
    defaultLightsOn_ = 1;
    lightIntensity_ = 1.0f;
    cameraSet_ = 0;
    lookAtSet_ = 0;
    intensitySet_ = 0;
    shadowLights_ = 2;
    gravity_ = Vector3{0.0, kGravity, 0.0};
  }
  SetPlacement(Placement{});
  OnPlacementChanged();
  value ignored;
  SetShadow(ignored, value(true), false);
  // Stored before the rebuild, which reads it, and after the placement is back at its start; in
  // another order the matrix would be built from the previous run's values.
  g_sceneScale = 1.0f;
  RebuildScaleMatrix();
}

void CScene::RebuildScaleMatrix() {
  const float s = g_sceneScale.load();
  // A copy: the render thread rebuilds the matrix while the script thread may move the scene.
  const gfx::Matrix world = gfx::MatrixFromDoubles(WorldMatrixCopy().m);
  // The order of the factors matters: swapped, they would give another matrix once the scene is
  // moved and s is not 1.
  SetScaleMatrix(gfx::MatrixMultiply(gfx::MatrixScaling(s, s, s), world));
}

// --- The render view's operations ------------------------------------------------------------------

void CScene::ApplyToDevice(gfx::Device* device) {
  // RebuildScaleMatrix and SetDefaultLights lead to this mutex again on the same thread, so it has
  // to be one that its owner can lock repeatedly.
  CMutexLock lock(g_scenePointerMutex);
  device->SetRenderState(gfx::RenderState::Ambient, ambient_);
  if (sceneChanged_ || IsPlacementChanged()) {
    RebuildScaleMatrix();
    sceneChanged_ = 0;
    ClearPlacementChanged();
  }
  // Comes after the rebuild because SetDefaultLights hands g_scaleMatrix to the device.
  if (lightsNeedSetup_) SetDefaultLights(device);
  // Done on every call, so switching the lights on or off needs no new set-up.
  for (std::uint32_t i = 0; i < kDefaultLightCount; ++i) device->LightEnable(i, defaultLightsOn_ != 0);
}

void CScene::SetDefaultLights(gfx::Device* device) {
  CMutexLock lock(g_scenePointerMutex);
  device->SetTransform(gfx::TransformType::World, g_scaleMatrix);
  // A scale of 2 halves the attenuation to 2.5e-6. At scale 1, a point 100000 away gets the
  // divisor 5e-6 * 100000 = 0.5.
  const float a = kDefaultLightAttenuation / g_sceneScale.load();
  for (std::uint32_t i = 0; i < kDefaultLightCount; ++i) {
    const gfx::Vec3 n = Normalized(kDefaultLights[i].direction);
    const float intensity = lightIntensity_ * kDefaultLights[i].factor;
    gfx::Light light;
    light.type = gfx::LightType::Point;
    // For light 1 this is about (40825, 40825, -81650), and the direction below points from there
    // back to the origin.
    light.position = n * kDefaultLightDistance;
    light.direction = n * -1.0f;
    light.diffuse = {intensity, intensity, intensity, 1.0f};
    light.specular = light.diffuse;
    light.ambient = {};
    light.range = kDefaultLightRange;
    light.falloff = 1.0f;
    // Should a be 0, the constant term becomes 1, so that the three attenuation terms are not all
    // 0.
    light.attenuation0 = a == 0.0f ? 1.0f : 0.0f;
    light.attenuation1 = a;
    light.attenuation2 = 0.0f;
    light.theta = 0.5235988f;
    light.phi = 1.0471976f;
    device->SetLight(i, light);
  }
  lightsNeedSetup_ = 0;
}

bool CScene::SyncCamera(float (&camera)[3]) {
  CMutexLock lock(g_scenePointerMutex);
  const bool set = cameraSet_ != 0;
  // The left conditional picks the destination and the right one the source. After a script sets
  // (1, 2, 3), the next call writes that to the view and returns true; the call after it copies
  // the view's camera back and returns false.
  for (int i = 0; i < 3; ++i) (set ? camera[i] : camera_[i]) = (set ? camera_[i] : camera[i]);
  cameraSet_ = 0;
  return set;
}

bool CScene::SyncLookAt(float (&lookAt)[3]) {
  CMutexLock lock(g_scenePointerMutex);
  // A flag of its own lets the look-at point go to the view without the camera, and the reverse.
  const bool set = lookAtSet_ != 0;
  for (int i = 0; i < 3; ++i) (set ? lookAt[i] : lookAt_[i]) = (set ? lookAt_[i] : lookAt[i]);
  lookAtSet_ = 0;
  return set;
}

void CScene::SyncLightIntensity(float& intensity) {
  CMutexLock lock(g_scenePointerMutex);
  // The script's value wins over a view change made since the last call. Both sides are equal
  // afterwards, so the next call finds no difference and asks for no set-up unless one of them
  // changes again.
  if (intensitySet_) {
    intensity = lightIntensity_;
    intensitySet_ = 0;
  } else if (defaultLightsOn_ && intensity != lightIntensity_) {
    lightIntensity_ = intensity;
    lightsNeedSetup_ = 1;
    sceneChanged_ = 1;
  }
}

gfx::ArgbColor CScene::GetBackgroundColor() const {
  CMutexLock lock(g_scenePointerMutex);
  return background_;
}

Vector3 CScene::GetGravityVector() const {
  CMutexLock lock(g_scenePointerMutex);
  return gravity_;
}

bool CScene::DefaultLightsOn() const {
  CMutexLock lock(g_scenePointerMutex);
  return defaultLightsOn_ != 0;
}

// i has to be 0 to 3, as it indexes the table directly. Light 3 gives (100000, 100000, 200000), on
// the same ray as its position in SetDefaultLights but farther out.
Vector3 CScene::DefaultLightShadowPosition(int i) {
  const gfx::Vec3& v = kDefaultLights[i].direction;
  return Vector3{v.x, v.y, v.z} * static_cast<double>(kDefaultLightDistance);
}

int CScene::ShadowLightCount() const {
  CMutexLock lock(g_scenePointerMutex);
  return shadowLights_;
}

float CScene::LightIntensity() const {
  CMutexLock lock(g_scenePointerMutex);
  return lightIntensity_;
}

// --- Inspection and export -------------------------------------------------------------------------

InspectItem CScene::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& /*name*/,
                                    std::vector<CScriptObject*>& /*expanding*/, int /*category*/, bool /*display*/) {
  const InspectItem item = tree.InsertItem(L"scene", kInspectImageScene, kInspectImageScene, 0, parent);
  CMutexLock lock(g_scenePointerMutex);
  const float s = g_sceneScale.load();
  InsertFormattedItem(kInspectImageValue, tree, item, L"backColor = %08X", {background_});
  InsertFormattedItem(kInspectImageValue, tree, item, L"ambientColor = %08X", {ambient_});
  InsertFormattedItem(kInspectImageValue, tree, item, L"camera = {%.3g, %.3g, %.3g}",
                      {camera_[0], camera_[1], camera_[2]});
  InsertFormattedItem(kInspectImageValue, tree, item, L"lookAt = {%.3g, %.3g, %.3g}",
                      {lookAt_[0], lookAt_[1], lookAt_[2]});
  InsertFormattedItem(kInspectImageValue, tree, item, L"gravity = {%.3g, %.3g, %.3g}",
                      {gravity_.x, gravity_.y, gravity_.z});
  InsertFormattedItem(kInspectImageValue, tree, item, L"scale = %.3g", {s});
  return item;
}

void CScene::WriteVrml(std::ostream& out, int indent, ObjectIdSet& /*written*/, std::int32_t /*scopeId*/) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  CMutexLock lock(g_scenePointerMutex);
  const gfx::ColorValue sky = gfx::ToColorValue(background_);
  out << tabs << "Background {\n" << tabs << "\tskyColor " << sky.r << " " << sky.g << " " << sky.b << "}\n";
  if (!defaultLightsOn_) return;
  for (const DefaultLight& row : kDefaultLights) {
    const gfx::Vec3 p = Normalized(row.direction) * kDefaultLightDistance;
    out << tabs << "PointLight {\n";
    // The attenuation for scale 1 is written, whatever g_sceneScale holds.
    out << tabs << "\tattenuation 0 " << kDefaultLightAttenuation << " 0\n";
    out << tabs << "\tintensity " << lightIntensity_ << "\n";
    // z changes sign because VRML's axes are right-handed: light 1 at z = -81650 is written with
    // about 81650.
    out << tabs << "\tlocation " << p.x << " " << p.y << " " << -p.z << "\n";
    out << tabs << "\tradius " << kVrmlRadius << "}\n";
  }
}
