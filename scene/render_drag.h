// The mouse drag over the render view: which button is down or was last released, where the drag
// started and where the pointer is now, and the box of every point the drag passed. The window
// feeds it the button and move events; the render thread takes the movement into the camera frame
// by frame. A right drag that stays within one pixel is a click, which opens the view's menu.
//
// Threads: the render view keeps one under g_renderStateMutex, so the window's writes and the
// render thread's reads never meet halfway.
#pragma once

#include <cstdint>

class CRenderCamera;

class CRenderDrag {
public:
  // Drag kinds: 0 before the first drag.
  static constexpr int kNone = 0;
  static constexpr int kLeftDown = 1;
  static constexpr int kLeftUp = 2;
  static constexpr int kRightDown = 3;
  static constexpr int kRightUp = 4;

  // A button went down at the point (client pixels): left turns, right pans.
  void Press(bool right, int x, int y);
  // The pointer moved; false (nothing changes) unless a button is down.
  bool Move(int x, int y);
  // The button went up at the point; false when no drag of that button was under way.
  bool Release(bool right, int x, int y);
  // Whether the drag's points all lie within one pixel in x and in y.
  bool IsClick() const { return maxX_ - minX_ <= 1 && maxY_ - minY_ <= 1; }
  int Kind() const { return kind_; }

  // Hands the movement since the last call to the camera as fractions of the client size (a left
  // drag turns, a right one pans); the released button's last movement is handed over once.
  void TakeInto(CRenderCamera& camera, std::uint32_t width, std::uint32_t height);

private:
  void Extend(int x, int y);

  int kind_ = kNone;
  int startX_ = 0;
  int startY_ = 0;
  int currentX_ = 0;
  int currentY_ = 0;
  int minX_ = 0;
  int minY_ = 0;
  int maxX_ = 0;
  int maxY_ = 0;
};
