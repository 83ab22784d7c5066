// The render view's camera: the angles, distance and look-at point that the mouse, the camera
// modes and the script's `scene.camera` and `scene.lookAt` change, and the view and projection
// matrices built from them for each frame.
//
// Conventions: angles in whole degrees; the rotation is RotationX(elevation) x RotationY(azimuth)
// for row vectors, so elevation lifts the eye above the look-at point and azimuth turns it about
// the vertical; at elevation 0 and azimuth 0 the eye is on the -z side looking along +z.
//
// Threads: the render view keeps one under g_renderStateMutex.
#pragma once

#include <cstdint>

#include "platform/gfx/matrices.h"

class CScene;

class CRenderCamera {
public:
  // Camera modes.
  static constexpr int kStatic = 0;
  static constexpr int kRotate = 1;  // one degree per frame around the look-at point
  static constexpr int kWobble = 2;  // the eye on a 20-degree cone around the view axis

  // The frame's camera: takes the pending drags, places the eye, exchanges camera and look-at
  // with the scene (a point the script set wins and makes the camera static), and builds the view
  // and projection for a back buffer of that size.
  void Update(CScene* scene, std::uint32_t width, std::uint32_t height);
  // After a drawn frame: the frame counter runs from 0 to 359.
  void AdvanceFrame() { frameCounter = (frameCounter + 1) % 360; }
  // The turn of the eye around the look-at point: by the frame counter in rotate mode, else by
  // the azimuth.
  platform::gfx::Matrix Rotation() const;
  // The rotation at those angles (degrees), by the conventions above.
  static platform::gfx::Matrix RotationAt(int elevation, int turn);

  int mode = kStatic;
  float distance = 100.0f;
  int elevation = 0;  // degrees
  int azimuth = 0;    // degrees
  int frameCounter = 0;
  platform::gfx::Vec3 lookAt;
  platform::gfx::Vec3 eye;
  platform::gfx::Matrix view;
  platform::gfx::Matrix projection;
  // Pending drags, each the pointer's movement as a fraction of the client width or height.
  float rotateDx = 0.0f;
  float rotateDy = 0.0f;
  float panDx = 0.0f;
  float panDy = 0.0f;

private:
  void TakeRotationDrag();
  void TakePanDrag(const platform::gfx::Matrix& rotation);
  void PlaceEye(const platform::gfx::Matrix& rotation);
  // Distance and angles from a camera and look-at point that the script set.
  void TakeAnglesFromEye();
};
