// State changes from another thread while the render thread draws. Written for ThreadSanitizer:
// the device's data must be reached only under its mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

using ThreadingTest = DeviceTest;

// One thread draws frame after frame while the test's own thread changes what those frames read:
// render and sampler states, material, lights, transform, vertex and texture contents, and a
// recorded state block. The two share the device, the buffer, the texture and three atomics that
// carry the stop signal and the counts of frames and failures. After the join the test's thread
// draws one frame itself and compares a pixel, which shows that the state set last is the state
// used.
TEST_F(ThreadingTest, StateChangesFromAnotherThreadWhileTheRenderThreadDraws) {
  auto buffer = Buffer(ScreenQuad());
  auto texture = device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
  ASSERT_TRUE(texture);
  device_->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  device_->SetFVF(kVertexFvf);
  device_->SetTexture(0, texture);
  ASSERT_EQ(device_->BeginStateBlock(), Result::Ok);
  device_->SetRenderState(RenderState::Ambient, 0xFF404040u);
  device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Mirror);
  std::shared_ptr<StateBlock> block;
  ASSERT_EQ(device_->EndStateBlock(&block), Result::Ok);

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::atomic<int> failures{0};
  device_->SetPresentHandler([&](const Image& image) {
    if (image.width == static_cast<int>(kSize)) frames.fetch_add(1);
  });
  // No ASSERT may stand between here and the join: it would return from the test with the thread
  // still joinable, and the thread's destructor would then end the whole program.
  std::thread renderThread([&] {
    // Drawing goes on until the other thread is done and 20 frames have been shown, so a fast run
    // of the 300 passes cannot end it early.
    while (!stop.load() || frames.load() < 20) {
      // After the first failed call the && chain skips the rest of the frame, so a bad frame adds
      // one failure, not several.
      bool ok = device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0) == Result::Ok;
      ok = ok && device_->BeginScene() == Result::Ok;
      ok = ok && device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2) == Result::Ok;
      ok = ok && device_->EndScene() == Result::Ok;
      ok = ok && device_->Present() == Result::Ok;
      // A device that fails every frame would never reach the 20 frames: give up, and fail below.
      if (!ok && failures.fetch_add(1) >= 100) break;
      if (frames.load() > 2000) break;
    }
    device_->ReleaseRenderThread();
  });

  const std::vector<Vertex> quad = ScreenQuad();
  for (int i = 0; i < 300; ++i) {
    device_->SetRenderState(RenderState::Ambient, MakeArgb(255, i & 0xFF, 0, 0));
    device_->SetRenderState(RenderState::Lighting, (i & 1) != 0);
    Material material;
    material.ambient = {1, 1, 1, 1};
    material.diffuse = {0.5f, 0.5f, 0.5f, 1};
    device_->SetMaterial(material);
    Light light;
    light.diffuse = {0.1f, 0.1f, 0.1f, 1};
    // The index runs from 4 to 15, the same range that is switched off before the last picture; i
    // = 2 sets light 6 and enables it.
    device_->SetLight(static_cast<std::uint32_t>(4 + i % 12), light);
    device_->LightEnable(static_cast<std::uint32_t>(4 + i % 12), (i & 2) != 0);
    device_->SetTransform(TransformType::World, MatrixRotationZ(0.001f * static_cast<float>(i % 3)));
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data) == Result::Ok) {
      std::memcpy(data, quad.data(), quad.size() * sizeof(Vertex));
      buffer->Unlock();
    }
    LockedRect rect;
    if (texture->LockRect(0, &rect) == Result::Ok) {
      // The 16 texels are written as one run, which counts on the rows of the 4x4 level being
      // exactly 16 bytes apart.
      for (int t = 0; t < 16; ++t) static_cast<std::uint32_t*>(rect.bits)[t] = MakeArgb(255, 255, i & 0xFF, 0);
      texture->UnlockRect(0);
    }
    // Apply brings back the recorded Mirror addressing and grey ambient, and the next line sets
    // Wrap again, so the sampler state changes twice in a pass.
    block->Apply();
    device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Wrap);
    auto scratch = device_->CreateVertexBuffer(64, 0, kVertexFvf, Pool::Managed);  // freed at once
    if (i % 50 == 0) std::this_thread::yield();
  }
  stop.store(true);
  renderThread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(frames.load(), 20);

  // The last state set is what this thread draws once it has become the render thread.
  for (std::uint32_t index = 4; index < 16; ++index) device_->LightEnable(index, false);
  device_->SetRenderState(RenderState::Lighting, true);
  // With the lights off, no texture and the loop's material ambient of 1, this colour reaches the
  // screen unchanged: 0x40, 0x20, 0x10 at the pixel read below.
  device_->SetRenderState(RenderState::Ambient, 0xFF402010u);
  device_->SetTexture(0, nullptr);
  device_->SetTransform(TransformType::World, MatrixIdentity());
  ClearAll(0xFF000000u);
  ASSERT_EQ(device_->BeginScene(), Result::Ok);
  ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
  ASSERT_EQ(device_->EndScene(), Result::Ok);
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {0x40, 0x20, 0x10}));
}

}  // namespace
}  // namespace platform::gfx::testing
