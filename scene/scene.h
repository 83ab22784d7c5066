// The built-in script object `scene`: what concerns the whole picture and the whole world rather
// than one object: background and ambient colours, camera and look-at point, the four default
// lights and how many of them cast shadows, the drawing scale, gravity, the render window's
// placement and AVI recording. It is a placed object whose own placement turns and moves the whole
// drawn scene: the scale matrix is the scale times the scene's world matrix.
//
// Threads: the script thread runs the members; the render thread applies the scene to the device
// and exchanges camera, look-at and light intensity with the view. Every field the render thread
// reads or writes is guarded by g_scenePointerMutex, which both sides hold only briefly (it is
// the innermost of the render view's mutexes), and so is the scale matrix.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/gfx/matrices.h"
#include "scene/graphic_object.h"

// The drawing scale of the whole scene (1 after every run's reset); it also divides the lights'
// linear attenuation.
extern std::atomic<float> g_sceneScale;
// The scale matrix (scale times the scene's world matrix): multiplied into every drawn world
// transform and applied to light positions. Read and written under g_scenePointerMutex.
platform::gfx::Matrix GetScaleMatrix();
void SetScaleMatrix(const platform::gfx::Matrix& matrix);

// The main frame's Render pane, through which `scene` places the render window and records AVI
// files; null while there is no such pane (then those members only check their arguments).
class IRenderPane {
public:
  virtual ~IRenderPane() = default;
  // The view's client area in screen coordinates; false when there is no window.
  virtual bool GetClientRect(int& left, int& top, int& right, int& bottom) = 0;
  // Moves the pane's window so that its top-left corner is at (x, y).
  virtual void MoveTo(int x, int y) = 0;
  // Resizes the pane so that the view's client area has that size.
  virtual void ResizeClient(int width, int height) = 0;
  // Starts an AVI capture into the file at that frame rate, or stops a running one.
  virtual void StartCapture(const std::wstring& file, int framesPerSecond) = 0;
  virtual void StopCapture() = 0;
};
// Set by the application while its Render pane exists; read under g_renderViewMutex.
extern IRenderPane* g_renderPane;

class CScene : public CGraphicObject {
public:
  // The default lights: how many there are, and the largest shadow-light count.
  static constexpr int kDefaultLightCount = 4;
  static constexpr int kMaxShadowLights = 3;

  CScene();

  // --- Object model ---
  std::wstring AsTypeName() override { return L"scene"; }
  // Back to a run's start: colours, lights, scale, gravity and placement; camera, look-at and the
  // visible flag stay.
  void Reset() override;
  // The item "scene" with the scene's lines under it; returns that item.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // The background and, while they are on, the default lights.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table: nothing to create ---
  void RestoreDeviceObjects(platform::gfx::Device* /*device*/) override {}

  // --- Script members (scene_members.cpp) ---
  value& defaultLights(value& result, CContext* callingScope, const ValueList& args) override;
  value& record(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetAmbient(value& result) override;
  value& SetAmbient(value& result, const value& newValue, bool binding) override;
  value& GetBackColor(value& result) override;
  value& SetBackColor(value& result, const value& newValue, bool binding) override;
  value& GetCamera(value& result) override;
  value& SetCamera(value& result, const value& newValue, bool binding) override;
  value& GetLookAt(value& result) override;
  value& SetLookAt(value& result, const value& newValue, bool binding) override;
  value& GetGravity(value& result) override;
  value& SetGravity(value& result, const value& newValue, bool binding) override;
  value& GetScale(value& result) override;
  value& SetScale(value& result, const value& newValue, bool binding) override;
  value& GetWindowSize(value& result) override;
  value& SetWindowSize(value& result, const value& newValue, bool binding) override;
  value& GetWindowPos(value& result) override;
  value& SetWindowPos(value& result, const value& newValue, bool binding) override;
  value& GetWindowRect(value& result) override;
  value& SetWindowRect(value& result, const value& newValue, bool binding) override;

  // --- For the render view (render thread, under g_scenePointerMutex) ---
  // Ambient state, the scale matrix when the scene changed, the default lights when they need
  // set-up, and the default lights' enabled flags.
  void ApplyToDevice(platform::gfx::Device* device);
  // Sets the four default lights as point lights far out along their directions.
  void SetDefaultLights(platform::gfx::Device* device);
  // A camera or look-at point set by the script goes to the view once (true); otherwise the
  // scene takes the view's.
  bool SyncCamera(float (&camera)[3]);
  bool SyncLookAt(float (&lookAt)[3]);
  // An intensity set by the script goes to the view once; otherwise, with the default lights on,
  // a changed view intensity comes to the scene.
  void SyncLightIntensity(float& intensity);
  platform::gfx::ArgbColor GetBackgroundColor() const;

  // --- For the mechanics, the export and tests (any thread) ---
  // Gravitational acceleration, m/s^2.
  Vector3 GetGravityVector() const;
  bool DefaultLightsOn() const;
  int ShadowLightCount() const;
  float LightIntensity() const;
  // Where default light i casts its shadows from: far out along its (unnormalised) vector.
  static Vector3 DefaultLightShadowPosition(int i);

private:
  // Builds the scale matrix from g_sceneScale and the scene's world matrix.
  void RebuildScaleMatrix();
  // The render window's client rectangle; zeros without a window.
  static void ClientRect(int& left, int& top, int& right, int& bottom);

  // All below guarded by g_scenePointerMutex.
  std::uint8_t sceneChanged_ = 1;  // the device state must be refreshed
  platform::gfx::ArgbColor ambient_ = 0;
  platform::gfx::ArgbColor background_ = 0xFFC0C0C0;
  std::uint8_t defaultLightsOn_ = 1;
  float lightIntensity_ = 0.5f;  // 0 to 1
  std::uint8_t lightsNeedSetup_ = 1;
  float camera_[3] = {0, 0, 0};
  float lookAt_[3] = {0, 0, 0};
  std::uint8_t cameraSet_ = 0;
  std::uint8_t lookAtSet_ = 0;
  std::uint8_t intensitySet_ = 0;
  int shadowLights_ = 2;  // default lights 1 to this number cast shadows
  Vector3 gravity_;       // m/s^2
};

// The gravity of the started root context's scene; zero when there is none.
Vector3 CurrentGravity();
