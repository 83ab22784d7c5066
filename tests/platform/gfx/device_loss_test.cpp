// Loss, reset and resizing: the sequence the render view's retry timer drives.
#include <gtest/gtest.h>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

class DeviceLossTest : public UnlitDeviceTest {
protected:

  // Draws the buffer over the whole view on a cleared back buffer.
  void DrawBuffer(const std::shared_ptr<VertexBuffer>& buffer) {
    // The black clear makes the white quad tell: if the draw put nothing down, the pixel read
    // later would be black.
    ClearAll(0xFF000000u);
    device_->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    device_->SetFVF(kVertexFvf);
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    ASSERT_EQ(device_->EndScene(), Result::Ok);
  }

  // Only the size is set; the other parameters keep their defaults.
  static PresentParameters Size(std::uint32_t width, std::uint32_t height) {
    PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    return params;
  }
};

TEST_F(DeviceLossTest, LostThenNotResetThenResetRestoresDrawingWithManagedContents) {
  auto managed = Buffer(ScreenQuad());
  DrawBuffer(managed);
  ASSERT_TRUE(PixelNear(Frame(), 32, 32, {255, 255, 255}));

  // The argument is the number of TestCooperativeLevel calls that still answer DeviceLost. The
  // Clear, Present and early Reset below fail without using any of them up, so the third query is
  // the first to answer DeviceNotReset.
  device_->SimulateLoss(2);
  EXPECT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), Result::DeviceLost);
  EXPECT_EQ(device_->Present(), Result::DeviceLost);
  EXPECT_EQ(device_->Reset(Size(kSize, kSize)), Result::DeviceLost);  // too early
  EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceLost);
  EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceLost);
  EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);
  EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);

  // Default-pool resources must go before a reset.
  auto cube = device_->CreateCubeTexture(16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default);
  ASSERT_TRUE(cube);
  // The live cube blocks the reset while the managed buffer does not. The refusal is not final:
  // once the cube is released, the same call succeeds.
  EXPECT_EQ(device_->Reset(Size(kSize, kSize)), Result::InvalidCall);
  cube.reset();

  // A value other than the default, so that reading 0 afterwards proves that the reset cleared it.
  device_->SetRenderState(RenderState::Ambient, 0xFF123456u);
  ASSERT_EQ(device_->Reset(Size(kSize, kSize)), Result::Ok);
  EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
  // A reset puts the state back to its defaults.
  EXPECT_EQ(device_->GetRenderState(RenderState::Ambient), 0u);
  EXPECT_EQ(device_->GetRenderState(RenderState::Lighting), 1u);

  // The managed buffer kept its vertices through the new context.
  IdentityTransforms();
  // The fixture turned lighting off before the reset, which turned it on again, so the unlit setup
  // has to be repeated.
  device_->SetRenderState(RenderState::Lighting, false);
  DrawBuffer(managed);
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {255, 255, 255}));
}

TEST_F(DeviceLossTest, ResizeIsAResetThatTheNextFrameFollows) {
  ClearAll(0xFF000000u);
  ASSERT_EQ(device_->Reset(Size(40, 24)), Result::Ok);
  EXPECT_EQ(device_->GetPresentParameters().backBufferWidth, 40u);
  EXPECT_EQ(device_->GetViewport().height, 24u);
  ClearAll(0xFF204060u);
  const Image image = Frame();
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 24);
  // The last pixel of a 40 by 24 image, so the clear must have reached the whole new size.
  EXPECT_TRUE(PixelNear(image, 39, 23, {0x20, 0x40, 0x60}));
  EXPECT_EQ(device_->Reset(Size(0, 24)), Result::InvalidCall);
}

TEST_F(DeviceLossTest, AnotherThreadMayTakeOverDrawingAfterTheFirstLetsGo) {
  auto buffer = Buffer(ScreenQuad());
  DrawBuffer(buffer);
  // Without this the other thread's Clear would be refused, since drawing belongs to one thread at
  // a time.
  device_->ReleaseRenderThread();
  // No byte can give -1, so a thread that never stored a pixel cannot pass the checks.
  Rgb seen{-1, -1, -1};
  std::thread other([&] {
    DrawBuffer(buffer);
    const Image image = Frame();
    const std::uint8_t* p = image.Pixel(32, 32);
    seen = {p[0], p[1], p[2]};
    // The second thread lets go as well before it ends, so drawing is not left tied to a finished
    // thread when TearDown destroys the device.
    device_->ReleaseRenderThread();
  });
  other.join();
  EXPECT_EQ(seen.r, 255);
  EXPECT_EQ(seen.g, 255);
  EXPECT_EQ(seen.b, 255);
}

}  // namespace
}  // namespace platform::gfx::testing
