/*
 * Checks the rules for state that drawing depends on, first on a light table alone and then
 * through a device. The fixture tests read defaults, try calls that must be refused, and follow
 * state through recording, replay and drawing. Order matters in many of them: a block is begun
 * before it is ended, a buffer locked before it is unlocked, a scene opened before a draw. The
 * last group makes its own devices, because there the creation itself is under test, including
 * from a second thread while this one serves events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "gfx_test_support.h"
#include "platform/gfx/lights.h"

namespace platform::gfx::testing {
namespace {

// The intensity serves as a label: it lets a test tell from the diffuse colour which light came
// back.
Light Directional(float intensity) {
  Light light;
  light.type = LightType::Directional;
  light.diffuse = {intensity, intensity, intensity, 1};
  return light;
}

TEST(LightTable, KeepsLightsUnderAnyIndexAndUsesEnabledOnesInAscendingOrder) {
  LightTable table;
  // The indexes are set out of order and far apart, so the ascending result cannot come from the
  // order of insertion. Light 7 is set but not enabled, and must be left out.
  table.Set(1000, Directional(0.3f));
  table.Set(5, Directional(0.1f));
  table.Set(7, Directional(0.2f));
  table.Enable(1000, true);
  table.Enable(5, true);
  EXPECT_FALSE(table.IsEnabled(7));
  const ActiveLights active = table.Active();
  ASSERT_EQ(active.lights.size(), 2u);
  EXPECT_FLOAT_EQ(active.lights[0].diffuse.r, 0.1f);
  EXPECT_FLOAT_EQ(active.lights[1].diffuse.r, 0.3f);
  EXPECT_FALSE(active.overflow);
  // Setting a light again keeps its enabled flag.
  table.Set(1000, Directional(0.4f));
  EXPECT_TRUE(table.IsEnabled(1000));
}

TEST(LightTable, EnablingAnEmptyIndexGivesAWhiteDirectionalLight) {
  LightTable table;
  // Disabling an index that holds no light creates none, so Get still reports nothing there; only
  // enabling fills it in.
  table.Enable(3, false);
  EXPECT_FALSE(table.Get(3, nullptr));
  table.Enable(3, true);
  Light light;
  ASSERT_TRUE(table.Get(3, &light));
  EXPECT_EQ(light.type, LightType::Directional);
  EXPECT_FLOAT_EQ(light.diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(light.direction.z, 1.0f);
}

TEST(LightTable, TakesTheLowestIndexesUpToTheBudget) {
  LightTable table;
  // The lights are added from index 20 downwards, two more than the budget. The expected 11 to 18
  // means a budget of eight: ten lights take the indexes 20 to 11, and the two highest, 19 and 20,
  // are dropped. Each intensity equals its index, so the ends of the list show which were kept.
  for (std::uint32_t i = 0; i < kMaxActiveLights + 2; ++i) {
    table.Set(20 - i, Directional(static_cast<float>(20 - i)));
    table.Enable(20 - i, true);
  }
  const ActiveLights active = table.Active();
  ASSERT_EQ(active.lights.size(), kMaxActiveLights);
  EXPECT_TRUE(active.overflow);
  EXPECT_FLOAT_EQ(active.lights.front().diffuse.r, 11.0f);
  EXPECT_FLOAT_EQ(active.lights.back().diffuse.r, 18.0f);
}

using DeviceStateTest = DeviceTest;

TEST_F(DeviceStateTest, StartsWithTheUsualDefaults) {
  EXPECT_EQ(device_->GetRenderState(RenderState::Lighting), 1u);
  // The getters return the stored number, so an enum default is compared through the raw value
  // that StateValue makes of it.
  EXPECT_EQ(device_->GetRenderState(RenderState::CullMode), StateValue(Cull::CounterClockwise).raw);
  EXPECT_EQ(device_->GetRenderState(RenderState::ZFunc), StateValue(Compare::LessEqual).raw);
  EXPECT_EQ(device_->GetRenderState(RenderState::StencilMask), 0xFFFFFFFFu);
  EXPECT_EQ(device_->GetSamplerState(0, SamplerState::AddressU), StateValue(TextureAddress::Wrap).raw);
  EXPECT_EQ(device_->GetTextureStageState(0, TextureStageState::ColorOp), StateValue(TextureOp::Modulate).raw);
  const Viewport v = device_->GetViewport();
  EXPECT_EQ(v.width, kSize);
  EXPECT_EQ(v.height, kSize);
  EXPECT_EQ(device_->GetDeviceCaps().depthStencilFormat, Format::D24S8);
}

TEST_F(DeviceStateTest, RefusesStagesSamplersAndViewportsItDoesNotHave) {
  // Stage and sampler 0 are the only ones used here; index 1 is already refused, even to disable
  // it or to clear its texture.
  EXPECT_EQ(device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable), Result::InvalidCall);
  EXPECT_EQ(device_->SetSamplerState(1, SamplerState::MagFilter, TextureFilter::Linear), Result::InvalidCall);
  EXPECT_EQ(device_->SetTexture(1, nullptr), Result::InvalidCall);
  EXPECT_EQ(device_->SetViewport({0, 0, kSize + 1, kSize, 0, 1}), Result::InvalidCall);
  // An offset viewport may touch the edge: 10 + 54 is exactly 64. The one above is a single pixel
  // too wide.
  EXPECT_EQ(device_->SetViewport({10, 10, kSize - 10, kSize - 10, 0, 1}), Result::Ok);
  EXPECT_EQ(device_->GetViewport().x, 10u);
}

TEST_F(DeviceStateTest, AStateBlockRecordsWithoutApplyingAndReplaysInOrder) {
  ASSERT_EQ(device_->BeginStateBlock(), Result::Ok);
  // The refused second call does not disturb the recording already under way.
  EXPECT_EQ(device_->BeginStateBlock(), Result::InvalidCall);
  device_->SetRenderState(RenderState::Ambient, 0xFF102030u);
  device_->SetRenderState(RenderState::Ambient, 0xFF405060u);
  device_->SetLight(9, Directional(0.5f));
  device_->LightEnable(9, true);
  device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Mirror);
  std::shared_ptr<StateBlock> block;
  ASSERT_EQ(device_->EndStateBlock(&block), Result::Ok);
  ASSERT_TRUE(block);
  // Calls are counted, not distinct states: two for Ambient and one each for the light, its
  // enabling and the sampler.
  EXPECT_EQ(block->Size(), 5u);
  // Recording left the device as it was.
  EXPECT_EQ(device_->GetRenderState(RenderState::Ambient), 0u);
  EXPECT_FALSE(device_->GetLightEnable(9));
  EXPECT_EQ(device_->EndStateBlock(&block), Result::InvalidCall);

  // A third value, so that the block has to overwrite something the device really holds.
  device_->SetRenderState(RenderState::Ambient, 0xFF000000u);
  ASSERT_EQ(block->Apply(), Result::Ok);
  EXPECT_EQ(device_->GetRenderState(RenderState::Ambient), 0xFF405060u);  // the later call wins
  EXPECT_TRUE(device_->GetLightEnable(9));
  Light light;
  ASSERT_EQ(device_->GetLight(9, &light), Result::Ok);
  EXPECT_FLOAT_EQ(light.diffuse.r, 0.5f);
  EXPECT_EQ(device_->GetSamplerState(0, SamplerState::AddressU), StateValue(TextureAddress::Mirror).raw);
}

TEST_F(DeviceStateTest, ResourcesCheckTheirArguments) {
  EXPECT_FALSE(device_->CreateVertexBuffer(0, 0, kVertexFvf, Pool::Managed));
  EXPECT_FALSE(device_->CreateTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed));
  EXPECT_FALSE(device_->CreateTexture(4, 4, 1, 0, Format::D24S8, Pool::Managed));
  // The same call with 1 as its second argument succeeds in the device loss test, so the 2 is what
  // is refused here.
  EXPECT_FALSE(device_->CreateCubeTexture(16, 2, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default));
  auto buffer = device_->CreateVertexBuffer(64, 0, kVertexFvf, Pool::Managed);
  ASSERT_TRUE(buffer);
  void* data = nullptr;
  // The range is checked against the 64 bytes: 32 + 33 runs one past the end, while 32 + 32 just
  // fits.
  EXPECT_EQ(buffer->Lock(32, 33, &data), Result::InvalidCall);
  EXPECT_EQ(buffer->Lock(32, 32, &data), Result::Ok);
  EXPECT_EQ(buffer->Lock(0, 0, &data), Result::InvalidCall);  // one lock at a time
  EXPECT_EQ(buffer->Unlock(), Result::Ok);
  EXPECT_EQ(buffer->Unlock(), Result::InvalidCall);
}

TEST_F(DeviceStateTest, DrawingChecksTheSceneAndTheStream) {
  IdentityTransforms();
  auto buffer = Buffer(ScreenQuad());
  device_->SetFVF(kVertexFvf);
  EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::InvalidCall);  // no scene
  ASSERT_EQ(device_->BeginScene(), Result::Ok);
  EXPECT_EQ(device_->BeginScene(), Result::InvalidCall);
  EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::InvalidCall);  // no stream
  device_->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  // A strip of n triangles takes n + 2 vertices, so three need five and the buffer holds four.
  EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 3), Result::InvalidCall);  // past the end
  EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
  EXPECT_EQ(device_->EndScene(), Result::Ok);
}

TEST_F(DeviceStateTest, OnlyTheRenderThreadDraws) {
  // The first drawing call claims the device for this thread, which is what makes the other
  // thread's Clear fail.
  ASSERT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);  // this thread draws now
  // Starts as Ok, so the check passes only if the other thread's call really was refused.
  Result fromOther = Result::Ok;
  std::thread other([&] {
    fromOther = device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    // State may come from anywhere.
    EXPECT_EQ(device_->SetRenderState(RenderState::Ambient, 0xFF010203u), Result::Ok);
  });
  other.join();
  EXPECT_EQ(fromOther, Result::InvalidCall);
  EXPECT_EQ(device_->GetRenderState(RenderState::Ambient), 0xFF010203u);
}

TEST(DeviceCreation, ReportsWhatFails) {
  std::string error;
  PresentParameters params;
  // A back buffer without width cannot be made, which gives a failure that does not depend on the
  // display.
  params.backBufferWidth = 0;
  EXPECT_FALSE(Device::Create(params, CreateOptions{}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(DeviceCreation, AnotherThreadGetsItsSurfaceMadeOnTheGuiThread) {
  std::unique_ptr<Device> device;
  std::string error;
  // Atomic because both threads use it at once: the creator sets it after Create returns and the
  // loop below polls it.
  std::atomic<bool> done{false};
  std::thread creator([&] {
    device = Device::Create(PresentParameters{}, CreateOptions{}, &error);
    done.store(true);
  });
  // The GUI thread serves the creator's blocking call from its event loop.
  while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Joining has to come after the loop. Joined earlier, this thread would wait for the creator
  // while the creator waits for its events to be served.
  creator.join();
  ASSERT_TRUE(device) << error;
  // Creating a device does not claim it for drawing, so this thread may draw although another one
  // made it.
  ASSERT_EQ(device->Clear(kClearTarget, 0xFF336699u, 1.0f, 0), Result::Ok);
  Image image;
  ASSERT_EQ(device->GetBackBufferImage(&image), Result::Ok);
  EXPECT_TRUE(PixelNear(image, 0, 0, {0x33, 0x66, 0x99}));
  // No fixture tears this device down, so the thread is released here before the pointer destroys
  // it.
  device->ReleaseRenderThread();
}

TEST(DeviceCreation, SoftwareVertexProcessingForcesMesasSoftwareRenderer) {
  CreateOptions options;
  options.softwareVertexProcessing = true;
  std::string error;
  auto device = Device::Create(PresentParameters{}, options, &error);
  ASSERT_TRUE(device) << error;
  // Mesa reads this variable from the process environment when it chooses a driver, so the
  // option's effect can be checked there.
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  ASSERT_NE(forced, nullptr);
  EXPECT_STREQ(forced, "1");
  EXPECT_FALSE(device->RendererName().empty());
}

}  // namespace
}  // namespace platform::gfx::testing
