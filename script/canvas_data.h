// What a script's `Canvas` and its pane share: the title, the background colour, and whether the
// pane has gone. The canvas changes the colour on the script thread and its pane paints it on the
// user-interface thread; neither holds the other, both hold this object, so whichever goes last
// frees it.
//
// Threads: the colour and the change handler are kept under the object's own mutex, which nothing
// else is taken inside but the handler's posting; the closed flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CCanvasData {
public:
  // The colour before any is set: opaque white.
  static constexpr std::uint32_t kInitialColor = 0xFFFFFFFF;

  explicit CCanvasData(std::wstring title) : title_(std::move(title)) {}

  const std::wstring& Title() const { return title_; }

  // The colour as the script gave it, 0xAARRGGBB.
  std::uint32_t BackColor() const;
  // Stores the colour and tells the pane, which repaints.
  void SetBackColor(std::uint32_t argb);
  // The colour as the pane paints it, 0x00BBGGRR (the alpha is dropped).
  std::uint32_t BackColorRef() const;

  // The pane's wish to hear of colour changes (user-interface thread); an empty handler when the
  // pane goes. The handler runs on the thread that sets the colour and must not wait.
  void SetChangeHandler(std::function<void()> handler);

  // The pane is gone: controls can no longer be placed on the canvas.
  void MarkClosed() { closed_.store(true); }
  bool IsClosed() const { return closed_.load(); }

private:
  const std::wstring title_;
  mutable std::mutex mutex_;
  std::uint32_t color_ = kInitialColor;
  std::function<void()> changed_;
  std::atomic<bool> closed_{false};
};
