// Lighting through the shader pair, checked against the fixed-function formulas on the centre
// pixel of small quads (per-vertex lighting makes a quad's corners agree only when it is small).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCentre = 32;

class LightingTest : public DeviceTest {
protected:
  // The base class has to run first because it fills device_. When it leaves device_ null, the
  // rest is skipped so that nothing is called through a null pointer. The white diffuse material
  // lets a lit pixel show the light's own diffuse colour times N.L.
  void SetUp() override {
    DeviceTest::SetUp();
    if (!device_) return;
    device_->SetRenderState(RenderState::Lighting, true);
    device_->SetMaterial(DiffuseMaterial({1, 1, 1, 1}));
    ClearAll(0xFF000000u);
  }

  // Draws a quad of half size `half` at centre, facing eye, seen from eye so that it fills the view.
  void DrawFacing(Vec3 eye, Vec3 centre, float half) {
    // Builds a camera frame from the eye-to-quad direction: f forward, r right, u up. For f = (0,
    // 0, 1) this gives r = (1, 0, 0) and u = (0, 1, 0).
    const Vec3 toQuad = centre - eye;
    const float distance = Vec3Length(toQuad);
    const Vec3 f = Vec3Normalize(toQuad);
    // A view along y would make the cross product with a y hint nearly zero and leave r without a
    // usable direction, so steep views take z as the hint.
    const Vec3 hint = std::fabs(f.y) > 0.9f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 r = Vec3Normalize(Vec3Cross(hint, f));
    // f and r are perpendicular unit vectors, so u already has length 1.
    const Vec3 u = Vec3Cross(f, r);
    device_->SetTransform(TransformType::World, MatrixIdentity());
    device_->SetTransform(TransformType::View, MatrixLookAtLH(eye, centre, u));
    // The field of view spans only half the quad's extent. With half = 0.1 at distance 20 the view
    // reaches 0.05 from the centre while the quad reaches 0.1, so its edges stay out of the
    // picture. The near and far planes scale with the distance and keep the quad between them.
    device_->SetTransform(TransformType::Projection,
                          MatrixPerspectiveFovLH(2 * std::atan(0.5f * half / distance), 1.0f, distance / 10,
                                                 distance * 10));
    // The normal is -f, pointing back at the eye, so a light placed at the eye strikes the quad
    // head-on.
    Draw(Quad(centre, r * half, u * half, f * -1.0f));
  }

  // Draws a camera-facing quad over the whole view.
  void DrawScreen() {
    IdentityTransforms();
    Draw(ScreenQuad());
  }

  Rgb Centre() {
    const Image image = Frame();
    const std::uint8_t* p = image.Pixel(kCentre, kCentre);
    return {p[0], p[1], p[2]};
  }
};

Light MakeLight(LightType type, ColorValue diffuse) {
  Light light;
  light.type = type;
  light.diffuse = diffuse;
  light.range = 1000.0f;
  light.attenuation0 = 1.0f;
  return light;
}

TEST_F(LightingTest, AmbientOnlyIsMaterialAmbientTimesGlobalAmbient) {
  Material material;
  material.ambient = {1, 1, 1, 1};
  device_->SetMaterial(material);
  // No light is enabled, so the global ambient colour alone lights the quad. Three different
  // channel values also reveal swapped channels.
  device_->SetRenderState(RenderState::Ambient, MakeArgb(255, 128, 64, 32));
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {128, 64, 32}));
}

TEST_F(LightingTest, EmissiveAndLightAmbientAdd) {
  Material material;
  material.ambient = {0.5f, 0.5f, 0.5f, 1};
  material.emissive = {0.25f, 0, 0, 1};
  device_->SetMaterial(material);
  Light light = MakeLight(LightType::Directional, {0, 0, 0, 1});
  light.ambient = {0, 0.5f, 1, 1};
  light.direction = {0, 0, -1};  // from behind: no diffuse, ambient all the same
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {64, 64, 128}));
}

TEST_F(LightingTest, DirectionalLightAtSixtyDegreesGivesHalfItsDiffuse) {
  Light light = MakeLight(LightType::Directional, ToColorValue(0xFF808080u));
  // The quad's normal is (0, 0, -1); the light comes from 60 degrees off it.
  light.direction = {-std::sin(kPi / 3), 0, std::cos(kPi / 3)};
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {64, 64, 64}));
}

TEST_F(LightingTest, DiffuseMaterialScalesEachChannel) {
  device_->SetMaterial(DiffuseMaterial({0.2f, 0.4f, 0.6f, 1}));
  Light light = MakeLight(LightType::Directional, {1, 1, 1, 1});
  light.direction = {0, 0, 1};
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  device_->SetTexture(0, nullptr);  // an empty stage leaves the lit colour as it is
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {51, 102, 153}));
}

TEST_F(LightingTest, PointLightWithLinearAttenuationAtDistanceTwentyGivesHalf) {
  Light light = MakeLight(LightType::Point, {1, 1, 1, 1});
  // Attenuation is 1 / (a0 + a1 x d), here 1 / (0 + 0.1 x 20) = 0.5, or 128. The constant term
  // that MakeLight sets to 1 must be cleared, or the result would be 1 / 3.
  light.attenuation0 = 0.0f;
  light.attenuation1 = 0.1f;
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  // The light's position is left unset, so the distance of 20 holds with the light at the origin,
  // where the eye is too.
  DrawFacing({0, 0, 0}, {0, 0, 20}, 0.1f);
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {128, 128, 128}));
}

TEST_F(LightingTest, PointLightBeyondItsRangeGivesNothing) {
  Light light = MakeLight(LightType::Point, {1, 1, 1, 1});
  // Both the light's and the material's ambient are full, so black proves that the range cuts off
  // the ambient term along with the diffuse one.
  light.ambient = {1, 1, 1, 1};
  // One unit short of the quad, which stands 20 away.
  light.range = 19.0f;
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  Material material = DiffuseMaterial({1, 1, 1, 1});
  material.ambient = {1, 1, 1, 1};
  device_->SetMaterial(material);
  DrawFacing({0, 0, 0}, {0, 0, 20}, 0.1f);
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {0, 0, 0}));
}

TEST_F(LightingTest, SpotLightIsFullInsideTheInnerConeFadingBetweenAndDarkOutside) {
  Light light = MakeLight(LightType::Spot, {1, 1, 1, 1});
  light.direction = {0, 0, 1};
  // theta and phi are full cone angles, so the angle off the axis is compared with half of each.
  light.theta = kPi / 6;  // inner cone 15 degrees off the axis
  light.phi = kPi / 3;    // outer cone 30 degrees off the axis
  light.falloff = 1.0f;
  device_->SetLight(4, light);
  device_->LightEnable(4, true);
  struct Case {
    float degrees;
    int expected;
  };
  // The fade between the cones is linear in the cosine, not in the angle, as falloff is 1. At 20
  // degrees: (0.9397 - 0.8660) / (0.9659 - 0.8660) = 0.737, which gives 188.
  const auto factor = [](float deg) {
    const float rho = std::cos(deg * kPi / 180);
    return (rho - std::cos(kPi / 6)) / (std::cos(kPi / 12) - std::cos(kPi / 6));
  };
  const Case cases[] = {
      {0.0f, 255},
      {10.0f, 255},
      {20.0f, static_cast<int>(std::lround(255 * factor(20.0f)))},
      {45.0f, 0},
  };
  for (const Case& c : cases) {
    // Without a fresh clear, a quad that failed to draw would leave the previous case's colour to
    // be read.
    ClearAll(0xFF000000u);
    const float a = c.degrees * kPi / 180;
    // The quad moves round a circle of radius 10 and keeps facing the origin, so distance and N.L
    // stay the same and only the cone factor changes. Its tiny size keeps all corners at nearly
    // the same angle.
    DrawFacing({0, 0, 0}, {10 * std::sin(a), 0, 10 * std::cos(a)}, 0.001f);
    EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {c.expected, c.expected, c.expected})) << c.degrees;
  }
}

TEST_F(LightingTest, SpecularUsesTheHalfwayVectorAndIsAddedAfterTheTextureStage) {
  // A black texture kills the diffuse colour but not the highlight added after the stage.
  auto black = device_->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed);
  ASSERT_TRUE(black);
  LockedRect rect;
  ASSERT_EQ(black->LockRect(0, &rect), Result::Ok);
  *static_cast<std::uint32_t*>(rect.bits) = 0xFF000000u;
  ASSERT_EQ(black->UnlockRect(0), Result::Ok);
  device_->SetTexture(0, black);
  Material material = DiffuseMaterial({1, 1, 1, 1});
  material.specular = {1, 1, 1, 1};
  material.power = 4.0f;
  device_->SetMaterial(material);
  device_->SetRenderState(RenderState::SpecularEnable, true);
  device_->SetRenderState(RenderState::LocalViewer, true);
  Light light = MakeLight(LightType::Directional, {1, 1, 1, 1});
  // Half brightness puts the strongest highlight at 128, clear of saturation, so a wrong factor
  // cannot hide behind clamping at 255.
  light.specular = ToColorValue(0xFF808080u);
  struct Case {
    Vec3 direction;
    int expected;
  };
  // The eye looks along +z at the quad whose normal is -z.
  const float h = std::cos(kPi / 6);  // N.H with the light 60 degrees off the normal
  const Case cases[] = {
      {{0, 0, 1}, 128},                                                         // H = N
      {{-std::sin(kPi / 3), 0, std::cos(kPi / 3)}, static_cast<int>(std::lround(128 * std::pow(h, 4.0f)))},
      {{0, 0, -1}, 0},                                                          // from behind: N.L < 0
  };
  for (const Case& c : cases) {
    ClearAll(0xFF000000u);
    light.direction = c.direction;
    // Changing the local light is not enough: it is handed to the device again for each case.
    device_->SetLight(0, light);
    device_->LightEnable(0, true);
    DrawFacing({0, 0, 0}, {0, 0, 10}, 0.001f);
    EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {c.expected, c.expected, c.expected}))
        << c.direction.x << " " << c.direction.z;
  }
}

TEST_F(LightingTest, LightsAtIndexesFourToElevenAllShineAndANinthIsIgnoredAndReportedOnce) {
  // Indexes 4 to 11 make exactly eight lights. Each adds 30, so 8 x 30 = 240 stays under 255, and
  // a light left out or counted twice would show.
  for (std::uint32_t index = 4; index <= 11; ++index) {
    Light light = MakeLight(LightType::Directional, ToColorValue(MakeArgb(255, 30, 30, 30)));
    light.direction = {0, 0, 1};
    device_->SetLight(index, light);
    device_->LightEnable(index, true);
  }
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {240, 240, 240}));
  EXPECT_TRUE(Messages().empty());

  // A ninth light that did shine would add 204 to red and drive it from 240 to 255.
  Light red = MakeLight(LightType::Directional, {0.8f, 0, 0, 1});
  red.direction = {0, 0, 1};
  device_->SetLight(12, red);
  device_->LightEnable(12, true);
  // Two draws with the surplus light on, yet one message is expected: the report must not repeat
  // with each draw.
  DrawScreen();
  DrawScreen();
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {240, 240, 240}));
  const auto messages = Messages();
  // Fatal on a mismatch, because the next line reads the first message.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("lights"), std::string::npos);
}

TEST_F(LightingTest, NormalsAreNormalisedSoScalingKeepsTheBrightness) {
  Light light = MakeLight(LightType::Directional, ToColorValue(0xFF808080u));
  light.direction = {0, 0, 1};
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  IdentityTransforms();
  // Scaling by 0.25 shrinks the quad's half size from 4 to 1 and its depth from 2 to 0.5, so it
  // exactly fills the view. A normal scaled along with it and not normalised would give 128 x 0.25
  // = 32.
  device_->SetTransform(TransformType::World, MatrixScaling(0.25f, 0.25f, 0.25f));
  Draw(Quad({0, 0, 2}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}));
  EXPECT_TRUE(PixelNear(Frame(), kCentre, kCentre, {128, 128, 128}));
}

}  // namespace
}  // namespace platform::gfx::testing
