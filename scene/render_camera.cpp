#include "scene/render_camera.h"

#include <cmath>

#include "scene/scene.h"

namespace gfx = platform::gfx;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.295776f;
// The half-angle of the wobble cone (20 degrees).
constexpr float kWobbleAngle = 0.3490658f;
constexpr float kFieldOfView = 3.14159265f / 4.0f;

int WholeDegrees(float degrees) { return static_cast<int>(std::floor(degrees + 0.5f)); }

// Angles of a cosine or sine that rounding may have pushed just past 1.
float Acos(float x) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, x))); }
float Asin(float x) { return std::asin(std::fmax(-1.0f, std::fmin(1.0f, x))); }

}  // namespace

gfx::Matrix CRenderCamera::Rotation() const { return RotationAt(elevation, mode == kRotate ? frameCounter : azimuth); }

gfx::Matrix CRenderCamera::RotationAt(int elevation, int turn) {
  return gfx::MatrixMultiply(gfx::MatrixRotationX(static_cast<float>(elevation) * kRadiansPerDegree),
                             gfx::MatrixRotationY(static_cast<float>(turn) * kRadiansPerDegree));
}

void CRenderCamera::Update(CScene* scene, std::uint32_t width, std::uint32_t height) {
  TakeRotationDrag();
  gfx::Matrix rotation = Rotation();
  TakePanDrag(rotation);
  PlaceEye(rotation);
  if (scene) {
    float eyePoint[3] = {eye.x, eye.y, eye.z};
    float lookAtPoint[3] = {lookAt.x, lookAt.y, lookAt.z};
    const bool cameraSet = scene->SyncCamera(eyePoint);
    const bool lookAtSet = scene->SyncLookAt(lookAtPoint);
    eye = {eyePoint[0], eyePoint[1], eyePoint[2]};
    lookAt = {lookAtPoint[0], lookAtPoint[1], lookAtPoint[2]};
    if (cameraSet || lookAtSet) {
      TakeAnglesFromEye();
      mode = kStatic;
      // The up vector must come from the new angles: with the old ones a camera put straight
      // above the look-at point would look along its own up vector.
      rotation = Rotation();
    }
  }
  const gfx::Vec3 up = gfx::Vec3TransformNormal({0.0f, 1.0f, 0.0f}, rotation);
  view = gfx::MatrixLookAtLH(eye, lookAt, up);
  // Divided as floats: a 3:2 view has the aspect 1.5, not 1.
  const float aspect = height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
  projection = gfx::MatrixPerspectiveFovLH(kFieldOfView, aspect, distance * 0.01f, distance * 1000.0f);
}

void CRenderCamera::TakeRotationDrag() {
  if (rotateDx == 0.0f && rotateDy == 0.0f) return;
  // A drag across the whole client area turns by 180 degrees.
  elevation = (elevation + WholeDegrees(rotateDy * 180.0f)) % 360;
  azimuth = (azimuth + WholeDegrees(rotateDx * 180.0f)) % 360;
  rotateDx = rotateDy = 0.0f;
}

void CRenderCamera::TakePanDrag(const gfx::Matrix& rotation) {
  if (panDx == 0.0f && panDy == 0.0f) return;
  lookAt = lookAt + gfx::Vec3TransformNormal({-panDx * distance, panDy * distance, 0.0f}, rotation);
  panDx = panDy = 0.0f;
}

void CRenderCamera::PlaceEye(const gfx::Matrix& rotation) {
  gfx::Vec3 offset{0.0f, 0.0f, -1.0f};
  if (mode == kWobble) {
    const float t = static_cast<float>(frameCounter) * kRadiansPerDegree;
    const float s = std::sin(kWobbleAngle);
    offset = {s * std::sin(t), s * std::cos(t), -std::cos(kWobbleAngle)};
  }
  eye = lookAt + gfx::Vec3TransformNormal(offset * distance, rotation);
}

void CRenderCamera::TakeAnglesFromEye() {
  const gfx::Vec3 d = eye - lookAt;
  distance = gfx::Vec3Length(d);
  const gfx::Vec3 n = distance > 0.0f ? d * (1.0f / distance) : d;
  elevation = WholeDegrees(Asin(n.y) * kDegreesPerRadian);
  // Straight above or below the look-at point the azimuth stays what it was.
  const float h = std::sqrt(n.z * n.z + n.x * n.x);
  if (h == 0.0f) return;
  int turn = n.z <= 0.0f ? WholeDegrees(Acos(-n.z / h) * kDegreesPerRadian)
                         : 180 - WholeDegrees(Acos(n.z / h) * kDegreesPerRadian);
  if (n.x > 0.0f) turn = -turn;
  azimuth = turn % 360;
}
