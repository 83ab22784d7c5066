/*
 * Builds a small device for each test and carries hand-made vertices through it to pixels that can
 * be compared. Draw works out the primitive count and hands over to DrawRaw, which copies the
 * vertices into a managed buffer, binds it and draws; Frame then reads the result back for
 * PixelNear. A test clears first, since drawing does not. Messages from the device gather in a
 * list under a mutex, and TearDown destroys the device while that list still exists.
 */
#include "gfx_test_support.h"

#include <cstdlib>
#include <cstring>

namespace platform::gfx::testing {

std::vector<Vertex> Quad(Vec3 c, Vec3 r, Vec3 u, Vec3 n, float u0, float v0, float u1, float v1) {
  // r and u reach from the centre to the edges, so the quad is twice as wide and high as they are
  // long. The order bottom left, top left, bottom right, top right makes the strip's first
  // triangle clockwise; v0 goes to the top because v runs downwards.
  const Vec3 bl = c - r - u, tl = c - r + u, br = c + r - u, tr = c + r + u;
  return {{bl.x, bl.y, bl.z, n.x, n.y, n.z, u0, v1},
          {tl.x, tl.y, tl.z, n.x, n.y, n.z, u0, v0},
          {br.x, br.y, br.z, n.x, n.y, n.z, u1, v1},
          {tr.x, tr.y, tr.z, n.x, n.y, n.z, u1, v0}};
}

std::vector<Vertex> ScreenQuad(float z, float u0, float v0, float u1, float v1) {
  // Identity transforms leave positions in clip space, where -1 to 1 spans the viewport on both
  // axes.
  return Quad({0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, u0, v0, u1, v1);
}

::testing::AssertionResult PixelNear(const Image& image, int x, int y, Rgb expected, int tolerance) {
  // Checked before the pixel is fetched, so a wrong coordinate fails the test instead of reading
  // outside the image.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") lies outside the image";
  }
  const std::uint8_t* p = image.Pixel(x, y);
  const Rgb got{p[0], p[1], p[2]};
  if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
      std::abs(got.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", "
                                       << got.b << "), expected (" << expected.r << ", " << expected.g << ", "
                                       << expected.b << ")";
}

void DeviceTest::SetUp() {
  std::string error;
  PresentParameters params;
  params.backBufferWidth = kSize;
  params.backBufferHeight = kSize;
  device_ = Device::Create(params, CreateOptions{}, &error);
  // A failure here ends only this function, so a derived SetUp has to test device_ before going
  // on.
  ASSERT_TRUE(device_) << "no graphics device: " << error;
  device_->SetMessageHandler([this](const std::string& message) {
    std::lock_guard lock(messagesMutex_);
    messages_.push_back(message);
  });
}

void DeviceTest::TearDown() {
  // GoogleTest runs TearDown even when SetUp failed, and then there may be no device.
  if (!device_) return;
  device_->ReleaseRenderThread();
  // Members are destroyed in reverse order, which would take the message list and its mutex before
  // the device. Resetting it here keeps both alive for any message it still sends through the
  // handler.
  device_.reset();
}

std::shared_ptr<VertexBuffer> DeviceTest::Buffer(const void* data, std::size_t bytes, std::uint32_t fvf) {
  auto buffer = device_->CreateVertexBuffer(static_cast<std::uint32_t>(bytes), kUsageWriteOnly, fvf, Pool::Managed);
  EXPECT_TRUE(buffer);
  if (!buffer) return nullptr;
  void* target = nullptr;
  // Lock(0, 0) maps the whole buffer, which was created with exactly the number of bytes copied.
  EXPECT_EQ(buffer->Lock(0, 0, &target), Result::Ok);
  std::memcpy(target, data, bytes);
  EXPECT_EQ(buffer->Unlock(), Result::Ok);
  return buffer;
}

std::shared_ptr<VertexBuffer> DeviceTest::Buffer(const std::vector<Vertex>& vertices) {
  return Buffer(vertices.data(), vertices.size() * sizeof(Vertex), kVertexFvf);
}

void DeviceTest::DrawRaw(const void* data, std::size_t bytes, std::uint32_t fvf, PrimitiveType type,
                         std::uint32_t primitives, bool sceneOpen) {
  auto buffer = Buffer(data, bytes, fvf);
  // The stride comes from the format, so the bytes must be laid out as fvf says, without padding.
  ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, FvfStride(fvf)), Result::Ok);
  ASSERT_EQ(device_->SetFVF(fvf), Result::Ok);
  if (!sceneOpen) {
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
  }
  EXPECT_EQ(device_->DrawPrimitive(type, 0, primitives), Result::Ok);
  if (!sceneOpen) {
    ASSERT_EQ(device_->EndScene(), Result::Ok);
  }
}

// Turns a vertex count into a primitive count: four vertices make two triangles as a strip, six
// make two as a list. The count is unsigned, so a strip or fan needs at least two vertices and a
// line strip at least one, or the subtraction wraps.
void DeviceTest::Draw(const std::vector<Vertex>& vertices, PrimitiveType type) {
  const auto count = static_cast<std::uint32_t>(vertices.size());
  std::uint32_t primitives = 0;
  switch (type) {
    case PrimitiveType::LineList: primitives = count / 2; break;
    case PrimitiveType::LineStrip: primitives = count - 1; break;
    case PrimitiveType::TriangleList: primitives = count / 3; break;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: primitives = count - 2; break;
  }
  DrawRaw(vertices.data(), vertices.size() * sizeof(Vertex), kVertexFvf, type, primitives);
}

void DeviceTest::IdentityTransforms() {
  device_->SetTransform(TransformType::World, MatrixIdentity());
  device_->SetTransform(TransformType::View, MatrixIdentity());
  device_->SetTransform(TransformType::Projection, MatrixIdentity());
}

Material DeviceTest::DiffuseMaterial(ColorValue diffuse) {
  Material material;
  material.diffuse = diffuse;
  return material;
}

void DeviceTest::ClearAll(ArgbColor color) {
  ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer | kClearStencil, color, 1.0f, 0), Result::Ok);
}

Image DeviceTest::Frame() {
  Image image;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(device_->GetBackBufferImage(&image), Result::Ok);
  return image;
}

std::vector<std::string> DeviceTest::Messages() {
  // The copy to return is made while the lock is held, so a message arriving meanwhile cannot
  // disturb it.
  std::lock_guard lock(messagesMutex_);
  return messages_;
}

void UnlitDeviceTest::SetUp() {
  DeviceTest::SetUp();
  if (!device_) return;
  IdentityTransforms();
  device_->SetRenderState(RenderState::Lighting, false);
}

}  // namespace platform::gfx::testing
