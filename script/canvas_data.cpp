#include "script/canvas_data.h"

std::uint32_t CCanvasData::BackColor() const {
  std::lock_guard lock(mutex_);
  return color_;
}

void CCanvasData::SetBackColor(std::uint32_t argb) {
  std::lock_guard lock(mutex_);
  color_ = argb;
  // Under the mutex, so a pane that is going cannot be told after it cleared its handler.
  if (changed_) changed_();
}

std::uint32_t CCanvasData::BackColorRef() const {
  const std::uint32_t argb = BackColor();
  return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}

void CCanvasData::SetChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  changed_ = std::move(handler);
}
