// Clearing, presenting, culling and the viewport.
#include <gtest/gtest.h>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

using RenderTest = UnlitDeviceTest;

TEST_F(RenderTest, ClearFillsTheBackBufferWithTheColour) {
  ClearAll(0xFFC0C0C0u);
  const Image image = Frame();
  // The size is checked fatally before pixels are read; the two opposite corners then show that
  // the clear reached the whole picture.
  ASSERT_EQ(image.width, static_cast<int>(kSize));
  ASSERT_EQ(image.height, static_cast<int>(kSize));
  EXPECT_TRUE(PixelNear(image, 0, 0, {192, 192, 192}));
  EXPECT_TRUE(PixelNear(image, 63, 63, {192, 192, 192}));
}

TEST_F(RenderTest, PresentHandsOverThePictureTopRowFirst) {
  ClearAll(0xFF000000u);
  // The upper half of the view: y from 0 to 1.
  Draw(Quad({0, 0.5f, 0.5f}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, -1}));
  Image presented;
  int calls = 0;
  // The picture is copied out because it is examined after Present returns. The handler refers to
  // locals of this test, so it must not be called once the body has ended.
  device_->SetPresentHandler([&](const Image& image) {
    presented = image;
    ++calls;
  });
  ASSERT_EQ(device_->Present(), Result::Ok);
  EXPECT_EQ(calls, 1);
  // Row 5 is white and row 58 black; a picture handed over bottom row first would swap them.
  EXPECT_TRUE(PixelNear(presented, 32, 5, {255, 255, 255}));
  EXPECT_TRUE(PixelNear(presented, 32, 58, {0, 0, 0}));
}

TEST_F(RenderTest, CullModesNameTheWindingSeenOnTheScreen) {
  // The quad helper winds clockwise as seen by the viewer; reversed it runs counter-clockwise.
  std::vector<Vertex> clockwise = ScreenQuad();
  // Swapping the vertices within each pair reverses the strip's winding while it still covers the
  // same area.
  std::vector<Vertex> counterClockwise = {clockwise[1], clockwise[0], clockwise[3], clockwise[2]};
  struct Case {
    Cull mode;
    bool clockwiseShows;
    bool counterClockwiseShows;
  };
  // A mode names the winding that is dropped, not the one that is kept: Cull::Clockwise hides the
  // clockwise quad.
  const Case cases[] = {
      {Cull::None, true, true}, {Cull::Clockwise, false, true}, {Cull::CounterClockwise, true, false}};
  for (const Case& c : cases) {
    device_->SetRenderState(RenderState::CullMode, c.mode);
    for (bool isClockwise : {true, false}) {
      // Clearing before each of the six draws keeps a white quad from an earlier one out of the
      // check for black.
      ClearAll(0xFF000000u);
      Draw(isClockwise ? clockwise : counterClockwise);
      const bool shows = isClockwise ? c.clockwiseShows : c.counterClockwiseShows;
      const int v = shows ? 255 : 0;
      EXPECT_TRUE(PixelNear(Frame(), 32, 32, {v, v, v}))
          << "cull " << static_cast<int>(c.mode) << (isClockwise ? " clockwise" : " counter-clockwise");
    }
  }
}

TEST_F(RenderTest, ViewportLimitsDrawingAndClearingCountingFromTheTop) {
  ClearAll(0xFF000000u);
  // The first viewport covers columns 0 to 31 of rows 0 to 15, so the blue clear must leave row 20
  // black. Counted from the bottom, it would colour rows 48 to 63 instead.
  ASSERT_EQ(device_->SetViewport({0, 0, 32, 16, 0, 1}), Result::Ok);
  ASSERT_EQ(device_->Clear(kClearTarget, 0xFF0000FFu, 1.0f, 0), Result::Ok);
  // Now the bottom right corner, rows 48 to 63: the quad spans the whole view but is squeezed into
  // this rectangle, leaving row 40 black.
  ASSERT_EQ(device_->SetViewport({32, 48, 32, 16, 0, 1}), Result::Ok);
  Draw(ScreenQuad());
  const Image image = Frame();
  EXPECT_TRUE(PixelNear(image, 5, 5, {0, 0, 255}));
  EXPECT_TRUE(PixelNear(image, 5, 20, {0, 0, 0}));
  EXPECT_TRUE(PixelNear(image, 50, 58, {255, 255, 255}));
  EXPECT_TRUE(PixelNear(image, 50, 40, {0, 0, 0}));
}

TEST_F(RenderTest, DepthTestKeepsTheNearerSurface) {
  ClearAll(0xFF000000u);
  // The fixture starts unlit; lighting is switched on so that the emissive colours show, which
  // need no light.
  device_->SetRenderState(RenderState::Lighting, true);
  Material near;
  near.emissive = {1, 0, 0, 1};
  Material far;
  far.emissive = {0, 1, 0, 1};
  device_->SetMaterial(near);
  // The nearer quad goes first, so drawing order alone would leave green on top; only the depth
  // test keeps red.
  Draw(ScreenQuad(0.2f));
  device_->SetMaterial(far);
  Draw(ScreenQuad(0.8f));
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {255, 0, 0}));
  // With the depth test off the same farther quad overwrites the nearer one.
  device_->SetRenderState(RenderState::ZEnable, false);
  Draw(ScreenQuad(0.8f));
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {0, 255, 0}));
}

TEST_F(RenderTest, BlendingReadsTheMissingDestinationAlphaAsOne) {
  ClearAll(0xFF404040u);
  device_->SetRenderState(RenderState::Lighting, true);
  Material material;
  material.emissive = {0.25f, 0.25f, 0.25f, 1};
  material.diffuse = {0, 0, 0, 0.5f};  // the colour's alpha comes from the diffuse source
  device_->SetMaterial(material);
  device_->SetRenderState(RenderState::AlphaBlendEnable, true);
  device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device_->SetRenderState(RenderState::DestBlend, Blend::DestAlpha);
  // The second argument alone supplies the alpha, so the material's 0.5 reaches the blend factor
  // without a texture's alpha taking part.
  device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg2);
  Draw(ScreenQuad());
  // 64 x 0.5 + 64 x 1
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {96, 96, 96}));
}

TEST_F(RenderTest, LinesAndPreTransformedVerticesDraw) {
  ClearAll(0xFF000000u);
  // A horizontal line across the middle of the view.
  const std::vector<Vertex> line = {{-1, 0.01f, 0.5f, 0, 0, -1, 0, 0}, {1, 0.01f, 0.5f, 0, 0, -1, 0, 0}};
  Draw(line, PrimitiveType::LineList);
  // A pre-transformed red rectangle in pixels over the top-left corner.
  struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t color;
  };
  // Bottom left, top left, bottom right, top right: clockwise on the screen, like the quad helper.
  // The coordinates are pixels with y downwards, so the rectangle covers 16 x 16 pixels.
  const ScreenVertex rect[] = {
      {0, 16, 0.5f, 1, 0xFFFF0000u}, {0, 0, 0.5f, 1, 0xFFFF0000u}, {16, 16, 0.5f, 1, 0xFFFF0000u},
      {16, 0, 0.5f, 1, 0xFFFF0000u}};
  DrawRaw(rect, sizeof rect, kFvfXyzRhw | kFvfDiffuse, PrimitiveType::TriangleStrip, 2);
  const Image image = Frame();
  // y = 0.01 lands at row (1 - 0.01) / 2 x 64 = 31.7, so close to the boundary between rows 31 and
  // 32 that either is accepted.
  EXPECT_TRUE(PixelNear(image, 40, 31, {255, 255, 255}) || PixelNear(image, 40, 32, {255, 255, 255}));
  EXPECT_TRUE(PixelNear(image, 40, 20, {0, 0, 0}));
  EXPECT_TRUE(PixelNear(image, 8, 8, {255, 0, 0}));
  EXPECT_TRUE(PixelNear(image, 24, 8, {0, 0, 0}));
}

}  // namespace
}  // namespace platform::gfx::testing
