// The stencil buffer: masking, and the two-pass shadow volume the render view draws per light.
#include <gtest/gtest.h>

#include <numbers>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

using StencilTest = DeviceTest;

TEST_F(StencilTest, EqualZeroMasksThePixelsAnEarlierDrawMarked) {
  IdentityTransforms();
  device_->SetRenderState(RenderState::Lighting, true);
  ClearAll(0xFF000000u);
  // Mark the left half with 1 while drawing it blue.
  Material blue;
  blue.emissive = {0, 0, 1, 1};
  device_->SetMaterial(blue);
  device_->SetRenderState(RenderState::StencilEnable, true);
  device_->SetRenderState(RenderState::StencilFunc, Compare::Always);
  device_->SetRenderState(RenderState::StencilRef, 1);
  device_->SetRenderState(RenderState::StencilPass, StencilOp::Replace);
  Draw(Quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0}, {0, 1, 0}, {0, 0, -1}));
  // Red over everything, where the stencil is still 0, in front of the blue.
  Material red;
  red.emissive = {1, 0, 0, 1};
  device_->SetMaterial(red);
  device_->SetRenderState(RenderState::StencilFunc, Compare::Equal);
  device_->SetRenderState(RenderState::StencilRef, 0);
  device_->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
  Draw(ScreenQuad(0.1f));
  const Image image = Frame();
  EXPECT_TRUE(PixelNear(image, 10, 32, {0, 0, 255}));
  EXPECT_TRUE(PixelNear(image, 54, 32, {255, 0, 0}));
}

// A box x, y in [-1, 1], z in [3, 7] as 12 triangles wound so that (b - a) x (c - a) points into it.
std::vector<Vec3> InwardBox() {
  const Vec3 p[8] = {{-1, -1, 3}, {1, -1, 3}, {-1, 1, 3}, {1, 1, 3}, {-1, -1, 7}, {1, -1, 7}, {-1, 1, 7}, {1, 1, 7}};
  const int faces[6][4] = {
      // Corner order a, b, c, d of each face, going round it.
      {0, 2, 3, 1},  // front z = 3
      {4, 5, 7, 6},  // back z = 7
      {0, 1, 5, 4},  // bottom y = -1
      {2, 6, 7, 3},  // top y = 1
      {0, 4, 6, 2},  // left x = -1
      {1, 3, 7, 5},  // right x = 1
  };
  std::vector<Vec3> triangles;
  const Vec3 centre{0, 0, 5};
  for (const auto& f : faces) {
    Vec3 a = p[f[0]], b = p[f[1]], c = p[f[2]], d = p[f[3]];
    // Turn the face round when its winding points outwards.
    if (Vec3Dot(Vec3Cross(b - a, c - a), centre - a) < 0) std::swap(b, d);
    triangles.insert(triangles.end(), {a, b, c, a, c, d});
  }
  return triangles;
}

TEST_F(StencilTest, TwoPassVolumeDarkensExactlyTheShadowedPixels) {
  const float kPi = std::numbers::pi_v<float>;
  device_->SetTransform(TransformType::World, MatrixIdentity());
  device_->SetTransform(TransformType::View, MatrixIdentity());
  device_->SetTransform(TransformType::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f));
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  device_->SetMaterial(material);
  Light light;
  light.type = LightType::Directional;
  light.diffuse = ToColorValue(0xFF808080u);
  light.direction = {0, 0, 1};
  device_->SetLight(0, light);

  // The two blocks the render view records for the volume and the lit pass.
  ASSERT_EQ(device_->BeginStateBlock(), Result::Ok);
  device_->SetRenderState(RenderState::ZEnable, true);
  device_->SetRenderState(RenderState::ZWriteEnable, false);
  device_->SetRenderState(RenderState::StencilEnable, true);
  device_->SetRenderState(RenderState::Ambient, 0);
  device_->SetRenderState(RenderState::ShadeMode, ShadeMode::Flat);
  device_->SetRenderState(RenderState::StencilFunc, Compare::Always);
  device_->SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
  device_->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
  device_->SetRenderState(RenderState::StencilRef, 1);
  device_->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
  device_->SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
  device_->SetRenderState(RenderState::AlphaBlendEnable, true);
  device_->SetRenderState(RenderState::SrcBlend, Blend::Zero);
  device_->SetRenderState(RenderState::DestBlend, Blend::One);
  device_->SetRenderState(RenderState::SpecularEnable, false);
  std::shared_ptr<StateBlock> volumeBlock;
  ASSERT_EQ(device_->EndStateBlock(&volumeBlock), Result::Ok);
  ASSERT_EQ(device_->BeginStateBlock(), Result::Ok);
  device_->SetRenderState(RenderState::Ambient, 0);
  device_->SetRenderState(RenderState::Lighting, true);
  device_->SetRenderState(RenderState::CullMode, Cull::None);
  device_->SetRenderState(RenderState::ZEnable, true);
  device_->SetRenderState(RenderState::StencilEnable, true);
  device_->SetRenderState(RenderState::ZWriteEnable, false);
  device_->SetRenderState(RenderState::DepthBias, 1);
  device_->SetRenderState(RenderState::ShadeMode, ShadeMode::Gouraud);
  device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device_->SetRenderState(RenderState::DestBlend, Blend::DestAlpha);
  device_->SetRenderState(RenderState::AlphaBlendEnable, true);
  device_->SetRenderState(RenderState::StencilRef, 0);
  device_->SetRenderState(RenderState::StencilFunc, Compare::Equal);
  device_->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
  std::shared_ptr<StateBlock> litBlock;
  ASSERT_EQ(device_->EndStateBlock(&litBlock), Result::Ok);

  const std::vector<Vertex> receiver = Quad({0, 0, 5}, {10, 0, 0}, {0, 10, 0}, {0, 0, -1});
  // Ambient pass: depth written, no light.
  device_->SetRenderState(RenderState::Ambient, 0xFF404040u);
  device_->SetRenderState(RenderState::CullMode, Cull::None);
  ClearAll(0xFF000000u);
  Draw(receiver);
  // Volume passes.
  device_->LightEnable(0, true);
  ASSERT_EQ(volumeBlock->Apply(), Result::Ok);
  const std::vector<Vec3> volume = InwardBox();
  const auto volumeBytes = volume.size() * sizeof(Vec3);
  device_->SetRenderState(RenderState::CullMode, Cull::Clockwise);
  device_->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
  DrawRaw(volume.data(), volumeBytes, kFvfXyz, PrimitiveType::TriangleList, 12);
  device_->SetRenderState(RenderState::CullMode, Cull::CounterClockwise);
  device_->SetRenderState(RenderState::StencilPass, StencilOp::DecrSat);
  DrawRaw(volume.data(), volumeBytes, kFvfXyz, PrimitiveType::TriangleList, 12);
  // Lit pass: only where the stencil stayed 0.
  ASSERT_EQ(litBlock->Apply(), Result::Ok);
  Draw(receiver);

  // The receiver lies inside the box for |x|, |y| < 1 at z = 5: view coordinates within 0.2,
  // pixel columns 26 to 37.
  const Image image = Frame();
  for (int x = 0; x < static_cast<int>(kSize); ++x) {
    const bool shadowed = x >= 26 && x <= 37;
    const int v = shadowed ? 64 : 192;
    EXPECT_TRUE(PixelNear(image, x, 32, {v, v, v}));
  }
  EXPECT_TRUE(PixelNear(image, 32, 20, {192, 192, 192}));
  EXPECT_TRUE(PixelNear(image, 32, 30, {64, 64, 64}));
}

}  // namespace
}  // namespace platform::gfx::testing
