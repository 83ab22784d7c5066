/*
 * Gathers a mouse drag from press, move and release events; TakeInto hands the camera only the
 * stretch from start to current point, then moves the start up so nothing counts twice.
 */
#include "scene/render_drag.h"

#include <algorithm>

#include "scene/render_camera.h"

void CRenderDrag::Press(bool right, int x, int y) {
  kind_ = right ? kRightDown : kLeftDown;
  startX_ = currentX_ = minX_ = maxX_ = x;
  startY_ = currentY_ = minY_ = maxY_ = y;
}

bool CRenderDrag::Move(int x, int y) {
  if (kind_ != kLeftDown && kind_ != kRightDown) return false;
  Extend(x, y);
  return true;
}

bool CRenderDrag::Release(bool right, int x, int y) {
  if (kind_ != (right ? kRightDown : kLeftDown)) return false;
  Extend(x, y);
  kind_ = right ? kRightUp : kLeftUp;
  return true;
}

void CRenderDrag::Extend(int x, int y) {
  currentX_ = x;
  currentY_ = y;
  // The box never shrinks during a drag, so a pointer that wanders off and returns is no click.
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
}

void CRenderDrag::TakeInto(CRenderCamera& camera, std::uint32_t width, std::uint32_t height) {
  // With a zero client size the movement stays pending for a later call.
  if (kind_ == kNone || width == 0 || height == 0) return;
  // 50 pixels across a 200-pixel width give 0.25, which the camera turns into 45 degrees.
  const float dx = static_cast<float>(currentX_ - startX_) / static_cast<float>(width);
  const float dy = static_cast<float>(currentY_ - startY_) / static_cast<float>(height);
  startX_ = currentX_;
  startY_ = currentY_;
  const bool turning = kind_ == kLeftDown || kind_ == kLeftUp;
  (turning ? camera.rotateDx : camera.panDx) += dx;
  (turning ? camera.rotateDy : camera.panDy) += dy;
}
