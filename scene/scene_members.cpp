// The script members of `scene`. Every setter checks its value before it stores anything, so a
// refused value leaves the scene as it was; what the render thread reads is written under
// g_scenePointerMutex.
#include <algorithm>
#include <cmath>

#include "scene/scene.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/vector_builtins.h"

namespace {

// An AVI recording's frame rate when the script gives none, frames/s.
constexpr int kDefaultFramesPerSecond = 15;

// A colour as the setters read it: an array through ValuesToColor, anything else as an integer.
std::uint32_t ColorOf(const value& v) {
  const value& plain = v.Deref();
  if (ArrayValuesOf(plain)) return ValuesToColor(ValueList{plain});
  return static_cast<std::uint32_t>(plain.ToInt());
}

// The vector the assigned value holds; E137 naming the member otherwise.
Vector3 VectorOf(const value& v, const wchar_t* member) {
  Vector3 out;
  if (!ValuesToVec3(ValueList{v.Deref()}, out)) throw CError(kMsgVectorExpected, member);
  return out;
}

value& AssignedValue(value& result, const value& newValue) {
  newValue.Deref().CopyTo(result);
  return result;
}

value& ColorResult(value& result, std::uint32_t color) {
  result.SetInt(static_cast<std::int32_t>(color));
  return result;
}

value& FloatArray(value& result, const float (&v)[3]) {
  return SetDoubleArray(result, {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])});
}

// Runs f on the Render pane when the program has one with a window.
template <class F>
void WithRenderWindow(F&& f) {
  CMutexLock lock(g_renderViewMutex);
  int left;
  int top;
  int right;
  int bottom;
  if (g_renderPane && g_renderPane->GetClientRect(left, top, right, bottom)) f(*g_renderPane);
}

}  // namespace

// --- Colours ---------------------------------------------------------------------------------------

value& CScene::GetAmbient(value& result) {
  CMutexLock lock(g_scenePointerMutex);
  return ColorResult(result, ambient_);
}

value& CScene::SetAmbient(value& result, const value& newValue, bool /*binding*/) {
  const std::uint32_t color = ColorOf(newValue);
  CMutexLock lock(g_scenePointerMutex);
  ambient_ = color;
  sceneChanged_ = 1;
  return ColorResult(result, color);
}

value& CScene::GetBackColor(value& result) {
  CMutexLock lock(g_scenePointerMutex);
  return ColorResult(result, background_);
}

value& CScene::SetBackColor(value& result, const value& newValue, bool /*binding*/) {
  const std::uint32_t color = ColorOf(newValue);
  CMutexLock lock(g_scenePointerMutex);
  background_ = color;
  sceneChanged_ = 1;
  return ColorResult(result, color);
}

// --- Camera, look-at point and gravity -------------------------------------------------------------

value& CScene::GetCamera(value& result) {
  float camera[3];
  {
    CMutexLock lock(g_scenePointerMutex);
    std::copy(std::begin(camera_), std::end(camera_), camera);
  }
  return FloatArray(result, camera);
}

value& CScene::SetCamera(value& result, const value& newValue, bool /*binding*/) {
  const Vector3 v = VectorOf(newValue, L"camera");
  {
    CMutexLock lock(g_scenePointerMutex);
    camera_[0] = static_cast<float>(v.x);
    camera_[1] = static_cast<float>(v.y);
    camera_[2] = static_cast<float>(v.z);
    cameraSet_ = 1;
  }
  OnPlacementChanged();
  return AssignedValue(result, newValue);
}

value& CScene::GetLookAt(value& result) {
  float lookAt[3];
  {
    CMutexLock lock(g_scenePointerMutex);
    std::copy(std::begin(lookAt_), std::end(lookAt_), lookAt);
  }
  return FloatArray(result, lookAt);
}

value& CScene::SetLookAt(value& result, const value& newValue, bool /*binding*/) {
  const Vector3 v = VectorOf(newValue, L"lookAt");
  {
    CMutexLock lock(g_scenePointerMutex);
    lookAt_[0] = static_cast<float>(v.x);
    lookAt_[1] = static_cast<float>(v.y);
    lookAt_[2] = static_cast<float>(v.z);
    lookAtSet_ = 1;
  }
  OnPlacementChanged();
  return AssignedValue(result, newValue);
}

value& CScene::GetGravity(value& result) { return SetVectorArray(result, GetGravityVector()); }

value& CScene::SetGravity(value& result, const value& newValue, bool /*binding*/) {
  const Vector3 g = VectorOf(newValue, L"gravity");
  CMutexLock lock(g_scenePointerMutex);
  gravity_ = g;
  return AssignedValue(result, newValue);
}

// --- Scale -----------------------------------------------------------------------------------------

value& CScene::GetScale(value& result) {
  result = value(static_cast<double>(g_sceneScale.load()));
  return result;
}

value& CScene::SetScale(value& result, const value& newValue, bool /*binding*/) {
  const double scale = newValue.Deref().ToDouble();
  // Kept in single precision: a value that becomes 0 or infinite there is refused as 0 is, or
  // the scale matrix and the lights' attenuation would divide by 0 or multiply by infinity.
  const float stored = static_cast<float>(scale);
  if (!(stored > 0.0f) || std::isinf(stored)) throw CError(kMsgShouldBePositive, L"scale");
  g_sceneScale = stored;
  RebuildScaleMatrix();
  {
    // The default lights' attenuation follows the scale.
    CMutexLock lock(g_scenePointerMutex);
    lightsNeedSetup_ = 1;
  }
  result = value(scale);
  return result;
}

// --- Default lights and recording ------------------------------------------------------------------

value& CScene::defaultLights(value& result, CContext* /*callingScope*/, const ValueList& args) {
  // Everything is checked before anything changes: a refused call leaves the lights as they were.
  int shadowLights = -1;
  if (args.size() >= 2) {
    shadowLights = args[1].Deref().ToInt();
    if (shadowLights < 0 || shadowLights > kMaxShadowLights) throw CError(kMsgDefaultLightsRange, kMaxShadowLights);
  }
  const bool on = !args.empty() && !args[0].Deref().IsFalse();
  CMutexLock lock(g_scenePointerMutex);
  defaultLightsOn_ = on ? 1 : 0;
  if (shadowLights >= 0) shadowLights_ = shadowLights;
  if (args.size() >= 3) {
    const float intensity = static_cast<float>(args[2].Deref().ToDouble());
    lightIntensity_ = std::clamp(intensity, 0.0f, 1.0f);
    lightsNeedSetup_ = 1;
    intensitySet_ = 1;
  }
  sceneChanged_ = 1;
  result = value(on);
  return result;
}

value& CScene::record(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.size() > 2) throw CError(kMsgArgumentCountRange, L"record", 0, 2);
  WithRenderWindow([&](IRenderPane& pane) {
    if (args.empty()) {
      pane.StopCapture();
      return;
    }
    const int framesPerSecond = args.size() >= 2 ? args[1].Deref().ToInt() : kDefaultFramesPerSecond;
    if (framesPerSecond < 1) throw CError(kMsgArgumentShouldBePositive, L"record", 2, L"frames per second");
    pane.StartCapture(args[0].Deref().GetTextPointer(), framesPerSecond);
  });
  result.Reset();
  return result;
}

// --- The render window -----------------------------------------------------------------------------

void CScene::ClientRect(int& left, int& top, int& right, int& bottom) {
  left = top = right = bottom = 0;
  CMutexLock lock(g_renderViewMutex);
  if (g_renderPane && !g_renderPane->GetClientRect(left, top, right, bottom)) left = top = right = bottom = 0;
}

value& CScene::GetWindowSize(value& result) {
  int left, top, right, bottom;
  ClientRect(left, top, right, bottom);
  return SetIntArray(result, {right - left, bottom - top});
}

value& CScene::SetWindowSize(value& result, const value& newValue, bool /*binding*/) {
  double width;
  double height;
  if (!ValuesToVec2(ValueList{newValue.Deref()}, width, height)) throw CError(kMsgVectorExpected, L"windowSize");
  if (!(width > 0.0 && height > 0.0)) throw CError(kMsgShouldBePositive, L"windowSize");
  WithRenderWindow([&](IRenderPane& pane) { pane.ResizeClient(static_cast<int>(width), static_cast<int>(height)); });
  return AssignedValue(result, newValue);
}

// The getters answer in the order the setters take: x (left) before y (top).
value& CScene::GetWindowPos(value& result) {
  int left, top, right, bottom;
  ClientRect(left, top, right, bottom);
  return SetIntArray(result, {left, top});
}

value& CScene::SetWindowPos(value& result, const value& newValue, bool /*binding*/) {
  double x;
  double y;
  if (!ValuesToVec2(ValueList{newValue.Deref()}, x, y)) throw CError(kMsgVectorExpected, L"windowPos");
  if (!(x > 0.0 && y > 0.0)) throw CError(kMsgShouldBePositive, L"windowPos");
  WithRenderWindow([&](IRenderPane& pane) { pane.MoveTo(static_cast<int>(x), static_cast<int>(y)); });
  return AssignedValue(result, newValue);
}

value& CScene::GetWindowRect(value& result) {
  int left, top, right, bottom;
  ClientRect(left, top, right, bottom);
  return SetIntArray(result, {left, top, right, bottom});
}

value& CScene::SetWindowRect(value& result, const value& newValue, bool /*binding*/) {
  Quaternion r;  // left, top, right, bottom
  if (!ValuesToQuaternion(ValueList{newValue.Deref()}, r)) throw CError(kMsgVectorExpected, L"windowRect");
  if (!(r.x >= 0.0 && r.y >= 0.0 && r.z >= r.x && r.w >= r.y)) throw CError(kMsgShouldBePositive, L"windowRect");
  WithRenderWindow([&](IRenderPane& pane) {
    pane.MoveTo(static_cast<int>(r.x), static_cast<int>(r.y));
    pane.ResizeClient(static_cast<int>(r.z - r.x), static_cast<int>(r.w - r.y));
  });
  return AssignedValue(result, newValue);
}
