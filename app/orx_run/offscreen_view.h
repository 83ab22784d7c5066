// The headless host's render view: the render view's core at a fixed client size, without a
// window, drawing as the program's view does. Made and destroyed on the main thread, which plays
// the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/scene.h"

class CRenderView;

// Reads "WIDTHxHEIGHT" (each 1 to 16384); false for anything else.
bool ParseViewSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

// Lets a QGuiApplication start without a display (Qt's offscreen platform); the device then
// reports whether it could be made.
void PrepareGuiWithoutDisplay();

// The view is also the run's Render pane: a script's `scene` reads its client area and records AVI
// files through it (it has no window to move or resize).
class COffscreenView : public IRenderPane {
public:
  // The shared vertex buffers and the view, started at that client size.
  COffscreenView(std::uint32_t width, std::uint32_t height);
  // The view goes first (its objects give their buffers back), then the buffers.
  ~COffscreenView() override;
  COffscreenView(const COffscreenView&) = delete;
  COffscreenView& operator=(const COffscreenView&) = delete;
  // Shadows are drawn from now on, as with the render frame's shadow box checked.
  void CheckShadowBox();

  CRenderView& View() { return *view_; }

  // --- The Render pane (script thread, under g_renderViewMutex) ---
  bool GetClientRect(int& left, int& top, int& right, int& bottom) override;
  void MoveTo(int /*x*/, int /*y*/) override {}
  void ResizeClient(int /*width*/, int /*height*/) override {}
  void StartCapture(const std::wstring& file, int framesPerSecond) override;
  void StopCapture() override;

private:
  std::unique_ptr<CRenderView> view_;
  std::uint32_t width_;
  std::uint32_t height_;
};
