// The headless host's render view: the render view's core at a fixed client size, without a
// window, drawing as the program's view does. Made and destroyed on the main thread, which plays
// the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CRenderView;

// Reads "WIDTHxHEIGHT" (each 1 to 16384); false for anything else.
bool ParseViewSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

// Lets a QGuiApplication start without a display (Qt's offscreen platform); the device then
// reports whether it could be made.
void PrepareGuiWithoutDisplay();

class COffscreenView {
public:
  // The shared vertex buffers and the view, started at that client size.
  COffscreenView(std::uint32_t width, std::uint32_t height);
  // The view goes first (its objects give their buffers back), then the buffers.
  ~COffscreenView();
  COffscreenView(const COffscreenView&) = delete;
  COffscreenView& operator=(const COffscreenView&) = delete;
  // Shadows are drawn from now on, as with the render frame's shadow box checked.
  void CheckShadowBox();

private:
  std::unique_ptr<CRenderView> view_;
};
