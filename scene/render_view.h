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

#include "platform/avi/avi_writer.h"
#include "platform/avi/capture_frame.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/sync/sync.h"
#include "scene/render_camera.h"
#include "scene/render_drag.h"
#include "scene/shadow_buffers.h"
#include "script/run_services.h"

class CGraphicObject;
class QObject;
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
  // Closes a running AVI capture; from another thread than the user-interface thread it is posted
  // there.
  void CloseCapture() override;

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
  // The frame window's shadow check box as the view last read it: -1 without a frame, else its
  // check state; shadows are drawn only at exactly 1.
  void SetShadowCheckState(int state);
  int GetShadowCheckState() const;

  // --- Mouse navigation and camera commands (render_view_interaction.cpp) ---
  // The commands of the view's menu and tool bar.
  static constexpr int kZoomToFit = 32803;
  static constexpr int kViewFront = 32804;  // to kViewBottom = 32809
  static constexpr int kViewBottom = 32809;
  static constexpr int kStaticView = 4011;  // to kWobbleView = 4013, the camera modes in order
  static constexpr int kWobbleView = 4013;
  static constexpr bool IsCameraModeCommand(int command) { return command >= kStaticView && command <= kWobbleView; }
  // A button went down, the pointer moved, a button went up, at a point in the back buffer's
  // pixels (user-interface thread); each change of the drag asks for a frame. ReleaseButton is
  // true for a right click whose points stayed within one pixel: the window shows the menu then.
  void PressButton(bool right, int x, int y);
  void MoveMouse(int x, int y);
  bool ReleaseButton(bool right, int x, int y);
  // A camera-mode, zoom or standard-view command; false for other numbers.
  bool RunCameraCommand(int command);
  // A standard view: the look-at point at the origin, the camera static at those angles (degrees),
  // then zoomed to fit.
  void ViewPreset(int elevation, int azimuth);
  // Centres the look-at point on the scene's box and moves the camera back until the box fits;
  // the frame's distance slider follows at its next idle update. Returns the new distance.
  float ZoomToFit();
  // The union of the world boxes of every drawable; the empty box without any.
  BoundingBox GetSceneBounds() const;

  // The render frame's controls at an idle moment (user-interface thread): the check box's state
  // (-1 without a frame) and the sliders' values (none without a frame).
  struct IdleControls {
    int shadowCheck = -1;
    std::optional<float> intensity;
    std::optional<float> distance;
  };
  // What the frame is to show: a slider value the view changed since it last looked (none: the
  // view took the slider's), and the camera mode whose command is checked.
  struct IdleDisplay {
    std::optional<float> intensity;
    std::optional<float> distance;
    int cameraMode = CRenderCamera::kStatic;
  };
  // Exchanges the controls with the drawing state; none, changing nothing, when a frame in
  // progress holds that state for more than 10 ms.
  std::optional<IdleDisplay> OnIdleUpdate(const IdleControls& controls);

  // --- AVI capture and snapshots (render_capture.cpp) ---
  // The text shown while no capture can be made.
  static const wchar_t* IncompatibleColorText() { return L"Incompatible color settings. Cannot capture render output."; }
  // A script's record: the file and frame rate of the capture, started without asking for
  // settings. From another thread the start is posted to the user-interface thread, not waited
  // for: the caller holds g_renderViewMutex, which that thread may be waiting for itself. Frames
  // asked for before the start has run are kept for the new file.
  void RecordToFile(const std::wstring& file, int framesPerSecond);
  // The capture settings dialog (SetSettingsHandler) with the current file and rate; true, with
  // both taken and no more settings needed, when the user confirmed it (user-interface thread).
  bool CaptureSettings();
  // Closes a running capture and starts a new one (user-interface thread). It asks for settings
  // (SetSettingsHandler) unless a script supplied the file since the last capture closed; errors
  // are shown in a "Capture error" box and leave no capture running.
  void StartCapture();
  bool IsCapturing() const;
  // The render frame's text: "Render output", with the recorded megabytes while capturing.
  std::wstring CaptureTitle() const;
  // Asks for the next drawn frame; the handler receives it on the user-interface thread, after
  // the capture mutex is released. False, with the incompatible-colour box, when nothing can be
  // captured.
  bool RequestSnapshot(std::function<void(const platform::Image&)> handler);
  // Seams to the windows around the view (user-interface thread): the capture settings dialog
  // (file, rate; false when cancelled), the frame's window text, and the frame message that a
  // capture starts (0) or ended (1).
  void SetSettingsHandler(std::function<bool(std::wstring&, int&)> handler);
  void SetTitleHandler(std::function<void(const std::wstring&)> handler);
  void SetCaptureStateHandler(std::function<void(int)> handler);
  // Test hook: the largest AVI file a capture may write (just below 2 GiB unless set).
  void SetCaptureSizeLimit(std::uint64_t bytes) { aviSizeLimit_ = bytes; }

private:
  // --- Capture (render_capture.cpp) ---
  // A new capture header and buffer for the back buffer's size (at every device restore).
  void MakeCaptureBuffer();
  void FreeCaptureBuffer();
  // Render thread, after presenting: keeps the frame when a capture or a snapshot wants it.
  void CopyBackBuffer(const platform::Image& picture);
  bool WantsCopy() const;
  // WaitFrame's part: marks the frame it asks for, and has the copied frame written after it.
  bool MarkCaptureFrame();
  // User-interface thread: writes the copied frame to the AVI file, or hands it to the snapshot
  // handler.
  void WriteCaptureFrame();
  void SaveSnapshot();
  // keepMarkedFrame: a script's start closes the old capture but keeps the frame asked for after
  // its record call.
  void CloseCaptureNow(bool keepMarkedFrame = false);
  void UpdateCaptureTitle(bool forced);
  // Closes the capture and shows the numbered error with the failed call's errno, after the
  // position of the record call that started the capture (none for the user's start).
  void FailCapture(int number, int code);
  // Runs work on the user-interface thread: now when called there, else posted (or, blocking,
  // waited for).
  void RunOnUiThread(std::function<void()> work, bool wait);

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
  // Draws every object over the whole back buffer, seen through the view matrix.
  void DrawObjects(const platform::gfx::Matrix& view);

  // --- Shadows and environment maps (render_view_shadows.cpp, render_view_env_maps.cpp) ---
  // Records the drawing, volume and lit-pass state blocks (user-interface thread, device objects).
  void RecordStateBlocks();
  // Whether this frame draws shadows: a stencil buffer and the check box checked (both read by
  // SetupCamera), and the scene's visible and shadow flags.
  bool ShadowsWanted();
  // The ambient pass, then per shadow-casting light its volumes and its lit pass.
  void DrawShadows();
  void DrawShadowVolumes(const Vector3& lightPosition);
  // Renders the cube faces of every attached environment texture from its owner.
  void RenderEnvironmentMaps();
  // One cube face: every drawable but the owner through the face's view and projection.
  void DrawFace(const platform::gfx::Matrix& view, const platform::gfx::Matrix& projection,
                const CGraphicObject* owner);
  // Waits until a frame begun after request has ended (0: the frame in progress, if any), the
  // abort event or at most the frame time-out.
  void WaitForFrameDone(std::uint64_t request = 0);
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
  // The recorded state blocks and the shadow buffers, under g_renderListMutex.
  std::shared_ptr<platform::gfx::StateBlock> drawingBlock_;
  std::shared_ptr<platform::gfx::StateBlock> volumeBlock_;
  std::shared_ptr<platform::gfx::StateBlock> litBlock_;
  CShadowBuffers shadowBuffers_;
  std::optional<platform::gfx::Format> reportedDepthStencil_;

  // Drawing state, under g_renderStateMutex.
  platform::gfx::Result deviceState_ = platform::gfx::Result::InvalidDevice;
  bool enabled_ = false;
  bool dirty_ = false;
  // WaitFrame's requests in order, the last request a frame began after, and the last request
  // whose frame has ended: a frame already drawing when a request comes does not answer it.
  std::uint64_t frameRequests_ = 0;
  std::uint64_t frameStartedFor_ = 0;
  std::uint64_t frameDoneFor_ = 0;
  bool stencilAvailable_ = false;
  int shadowCheckState_ = -1;
  CRenderCamera camera_;
  // The mouse drag, written by the window's events and taken into the camera by each frame.
  CRenderDrag drag_;
  float lightIntensity_ = 0.5f;  // default lights, 0 to 1
  // The frame changed the intensity or the distance: the frame window's sliders follow.
  bool pushIntensity_ = false;
  bool pushDistance_ = false;
  platform::Waitable* abortEvent_ = nullptr;
  // The frame's view and projection, copied from the camera by the render thread (its own).
  platform::gfx::Matrix frameView_;
  platform::gfx::Matrix frameProjection_;
  float frameDistance_ = 0.0f;
  bool frameShadowsChecked_ = false;  // a stencil buffer and the check box at exactly 1

  // Object lists, under g_renderListMutex.
  std::vector<CGraphicObject*> ownObjects_;  // drawn first; nothing puts objects here yet
  std::vector<CGraphicObject*> drawables_;
  std::vector<CGraphicObject*> resources_;
  int envTextureCount_ = 0;

  // Scene, under g_scenePointerMutex.
  CScriptObject* scene_ = nullptr;
  platform::gfx::ArgbColor background_ = kDefaultBackground;

  // Capture and snapshots, under g_captureMutex: the header of the back buffer's picture
  // (size_image 0 when nothing can be captured), the one frame buffer that capture and snapshots
  // share, and the AVI file (written on the user-interface thread only).
  platform::BitmapInfoHeader captureHeader_;
  std::vector<std::uint8_t> captureBuffer_;
  bool frameReady_ = false;
  bool snapshotPending_ = false;
  bool capturing_ = false;
  bool captureThisFrame_ = false;
  std::unique_ptr<platform::AviWriter> avi_;
  std::uint32_t aviFrameIndex_ = 0;
  std::wstring aviFileName_;
  int framesPerSecond_ = 15;
  bool settingsNeeded_ = true;
  bool startPending_ = false;  // a script's start is posted and has not run yet
  // The "file (line, column): " of the record call that named aviFileName_ (empty when the
  // settings dialog named it), and that of the capture started last, which its errors carry.
  std::wstring recordPosition_;
  std::wstring capturePosition_;
  std::function<void(const platform::Image&)> snapshotHandler_;
  // User-interface thread only.
  std::int64_t lastTitleUpdateMs_ = 0;
  std::uint64_t aviSizeLimit_ = platform::kMaxAviFileSize;
  std::function<bool(std::wstring&, int&)> settingsHandler_;
  std::function<void(const std::wstring&)> titleHandler_;
  std::function<void(int)> captureStateHandler_;
  std::unique_ptr<QObject> uiContext_;  // lives on the user-interface thread; posted work goes with it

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
