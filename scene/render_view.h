// The render view's core: the graphics device with its creation, loss and reset, the lists of the
// objects it draws and of the device resources it keeps, the scene pointer, the device-object
// steps of a run's start, and the render thread that draws a frame whenever rendering is enabled
// and the picture is dirty. It needs no widget: the program's render widget feeds it the window's
// events (creation, start, size, paint, destruction) and paints the presented picture; the
// headless host drives it offscreen the same way.
//
// Threads. The user-interface thread runs the window events, device creation, reset and test; the
// render thread draws; script threads register and remove objects and ask for frames, always under
// g_renderViewMutex. Lock order: g_renderViewMutex first, then g_renderStateMutex or
// g_renderListMutex; inside g_renderListMutex g_scenePointerMutex or g_captureMutex; inside
// g_renderStateMutex g_scenePointerMutex. The render thread never takes g_renderViewMutex, and
// nobody holds g_renderStateMutex while waiting for a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/sync/sync.h"
#include "scene/render_camera.h"
#include "script/run_services.h"

class CGraphicObject;
class QTimer;

// Start-up option "g1": the device is made with software vertex processing only.
extern bool g_softwareVertexProcessing;

class CRenderView : public IRenderView {
public:
  // Makes a device as Device::Create does; tests give one that fails or counts.
  using DeviceFactory = std::function<std::unique_ptr<platform::gfx::Device>(
      const platform::gfx::PresentParameters&, const platform::gfx::CreateOptions&, std::string* error)>;

  // The background without a scene.
  static constexpr platform::gfx::ArgbColor kDefaultBackground = 0xFFC0C0C0;
  // How often the render thread wakes, ms.
  static constexpr platform::Milliseconds kRenderPeriodMs = 100;
  // How often a lost device is tested again, ms.
  static constexpr int kRetryPeriodMs = 500;
  // The longest wait for a frame, ms.
  static constexpr platform::Milliseconds kFrameTimeoutMs = 5000;

  explicit CRenderView(DeviceFactory factory = {});
  // Destroys what OnDestroy has not.
  ~CRenderView() override;
  CRenderView(const CRenderView&) = delete;
  CRenderView& operator=(const CRenderView&) = delete;

  // --- The window's events (user-interface thread) ---
  // The window exists: the view becomes g_renderView. The window then calls OnStart from its
  // event loop.
  void OnCreate();
  // Creates the device, resets it once to the current client size and starts the render thread.
  void OnStart();
  // The client area's new size: a usable device is reset to it.
  void OnSize(std::uint32_t width, std::uint32_t height);
  // Before painting: true when the presented picture may be shown (a frame is asked for), false
  // when "No rendering" is to be painted instead (the device is tested again every 500 ms).
  bool OnPaint();
  // The window goes: the render thread ends, g_renderView becomes null and the device goes.
  void OnDestroy();
  // The picture last presented (empty before the first frame), and a handler called on the render
  // thread after each presented frame (set before OnStart).
  platform::Image GetPresentedImage() const;
  void SetFrameHandler(std::function<void()> handler);
  // The text painted while there is no usable device.
  static const wchar_t* NoRenderingText() { return L"No rendering"; }

  // --- The device (user-interface thread) ---
  // Tries the vertex-processing kinds in turn; the failure when every one failed.
  platform::gfx::Result InitDevice();
  // Tests the device, resets it when it can be, and keeps testing every 500 ms while it is lost.
  platform::gfx::Result TestDevice();
  // Resets the device to the client size and restores every device object.
  platform::gfx::Result ResetDevice();
  // Releases the device objects and the device.
  void DestroyDevice();

  // --- Registration and the run's device steps (script threads, under g_renderViewMutex) ---
  void AddObject(CGraphicObject* object) override;
  void RemoveObject(CGraphicObject* object) override;
  void SetScene(CScriptObject* scene) override;
  void DeletePendingObjects() override;
  void InvalidateDeviceObjects() override;
  void DeleteDeviceObjects() override;
  void CheckStencil() override;
  void RestoreDeviceObjects() override;
  void SetBackView() override;

  // --- Drawing requests (script threads, under g_renderViewMutex) ---
  void SetRenderingEnabled(bool enabled) override;
  void SetDirty() override;
  void UpdateObjects(bool reset) override;
  // Asks the render thread for a frame and waits for it (at most 5000 ms, or until the abort
  // event); 1.
  int WaitFrame(bool capture) override;
  // The event also goes to every resource kept, now and as they are added.
  void SetAbortEvent(platform::Waitable* abort) override;
  // There is no AVI capture yet: nothing to close.
  void CloseCapture() override {}

  // --- State for the window and tests (any thread) ---
  platform::gfx::Device* GetDevice() const { return device_.get(); }
  platform::gfx::Result GetDeviceState() const;
  bool IsRenderingEnabled() const;
  bool IsDirty() const;
  bool IsStencilAvailable() const;
  // Whether the 500 ms device retry runs (user-interface thread).
  bool IsRetryTimerRunning() const;
  std::size_t DrawableCount() const;
  std::size_t ResourceCount() const;
  int EnvTextureCount() const;
  // How many frames were presented.
  std::uint64_t PresentedFrames() const;
  // Test hook: the depth-stencil format the device reports (the layer always makes D24S8).
  void SetReportedDepthStencilFormat(std::optional<platform::gfx::Format> format);

  // --- The camera (any thread) ---
  // A copy of the camera as the last frame left it.
  CRenderCamera GetCamera() const;
  // Static, rotate around or wobble (CRenderCamera's modes); asks for a frame.
  void SetCameraMode(int mode);
  // The default-light intensity that the view and the scene exchange (0 to 1).
  float GetLightIntensity() const;

private:
  // --- Device (render_view_device.cpp) ---
  // One creation try with one vertex-processing kind.
  platform::gfx::Result CreateDevice(bool softwareVertexProcessing);
  void SetDeviceState(platform::gfx::Result state);
  void StartRetryTimer();
  void StopRetryTimer();

  // --- Drawing (render_thread.cpp) ---
  static void RenderThreadProc(CRenderView* view);
  void RenderLoop();
  // Whether this tick draws; starts the frame under the state mutex so that a reset waits for it.
  bool BeginFrameIfWanted();
  platform::gfx::Result RenderFrame();
  // The frame's camera, the scene's device state and background, then every resource's update.
  void SetupCamera();
  platform::gfx::Result DrawScene();
  void DrawObjects();
  // Waits for the frame-done or the abort event, at most the frame time-out.
  void WaitForFrameDone();
  // Keeps the presented picture for the window.
  void OnPresent(const platform::Image& image);

  // --- Lists (render_view.cpp) ---
  static bool Contains(const std::vector<CGraphicObject*>& list, const CGraphicObject* object);
  // Releases the device objects of every drawable, then every resource.
  void ReleaseListedDeviceObjects();
  // Writes a line to the output pane.
  static void WriteOutputLine(const wchar_t* text);

  const DeviceFactory factory_;

  // User-interface thread (and the render thread for drawing, between OnStart and OnDestroy).
  std::unique_ptr<platform::gfx::Device> device_;
  bool createdNotYetReset_ = true;
  bool deviceObjectsLive_ = false;  // restored since the last invalidation
  std::uint32_t clientWidth_ = 0;
  std::uint32_t clientHeight_ = 0;
  std::unique_ptr<QTimer> retryTimer_;
  std::shared_ptr<platform::gfx::EnvMapRenderer> envMapRenderer_;  // under g_renderListMutex
  std::optional<platform::gfx::Format> reportedDepthStencil_;

  // Drawing state, under g_renderStateMutex.
  platform::gfx::Result deviceState_ = platform::gfx::Result::InvalidDevice;
  bool enabled_ = false;
  bool dirty_ = false;
  bool stencilAvailable_ = false;
  CRenderCamera camera_;
  float lightIntensity_ = 0.5f;  // default lights, 0 to 1
  // The frame changed the intensity or the distance: the frame window's sliders follow.
  bool pushIntensity_ = false;
  bool pushDistance_ = false;
  platform::Waitable* abortEvent_ = nullptr;
  // The frame's view and projection, copied from the camera by the render thread (its own).
  platform::gfx::Matrix frameView_;
  platform::gfx::Matrix frameProjection_;

  // Object lists, under g_renderListMutex.
  std::vector<CGraphicObject*> ownObjects_;  // drawn first; nothing puts objects here yet
  std::vector<CGraphicObject*> drawables_;
  std::vector<CGraphicObject*> resources_;
  int envTextureCount_ = 0;

  // Scene, under g_scenePointerMutex.
  CScriptObject* scene_ = nullptr;
  platform::gfx::ArgbColor background_ = kDefaultBackground;

  // The presented picture.
  mutable std::mutex presentMutex_;
  platform::Image presented_;
  std::uint64_t presentedFrames_ = 0;
  std::function<void()> frameHandler_;

  // The render thread: the quit event ends it; frame-done is reset before and set after every frame,
  // and is set while no frame is in progress (also before the first), so a reset never waits for
  // a frame that nobody draws.
  std::thread renderThread_;
  platform::Event quitEvent_{platform::Event::ResetMode::Auto};
  platform::Event frameDone_{platform::Event::ResetMode::Manual, true};
};
