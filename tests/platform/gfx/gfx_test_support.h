// A device with a small back buffer and helpers to draw hand-built primitives and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace platform::gfx::testing {

// The vertex every drawn object of the program uses (position, normal, one coordinate pair).
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
inline constexpr std::uint32_t kVertexFvf = kFvfXyz | kFvfNormal | kFvfTex1;

// A colour of three bytes.
struct Rgb {
  int r, g, b;
};

// The four corners of a quad as a triangle strip that appears clockwise (front-facing) to a
// viewer the normal points at: centre +- right +- up, texture coordinates (u0, v0) at the top left
// to (u1, v1) at the bottom right.
std::vector<Vertex> Quad(Vec3 centre, Vec3 right, Vec3 up, Vec3 normal, float u0 = 0, float v0 = 0, float u1 = 1,
                         float v1 = 1);
// A quad filling the viewport under identity transforms, at depth z, facing the camera.
std::vector<Vertex> ScreenQuad(float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

// Checks a pixel against an expected colour within +-2 per channel.
::testing::AssertionResult PixelNear(const Image& image, int x, int y, Rgb expected, int tolerance = 2);

class DeviceTest : public ::testing::Test {
protected:
  static constexpr std::uint32_t kSize = 64;

  void SetUp() override;
  void TearDown() override;

  // A managed buffer holding the vertices.
  std::shared_ptr<VertexBuffer> Buffer(const void* data, std::size_t bytes, std::uint32_t fvf);
  std::shared_ptr<VertexBuffer> Buffer(const std::vector<Vertex>& vertices);
  // Binds the vertices and draws them inside a scene.
  void Draw(const std::vector<Vertex>& vertices, PrimitiveType type = PrimitiveType::TriangleStrip);
  // Draws raw vertices of a format; inside a scene of its own unless one is already open.
  void DrawRaw(const void* data, std::size_t bytes, std::uint32_t fvf, PrimitiveType type, std::uint32_t primitives,
               bool sceneOpen = false);
  // Identity world, view and projection.
  void IdentityTransforms();
  // A material of one colour in one slot.
  static Material DiffuseMaterial(ColorValue diffuse);
  // Clears the target to a colour with depth 1 and stencil 0.
  void ClearAll(ArgbColor color);
  // The back buffer now.
  Image Frame();
  // The messages the device reported.
  std::vector<std::string> Messages();

  std::unique_ptr<Device> device_;

private:
  std::mutex messagesMutex_;
  std::vector<std::string> messages_;
};

// A device with identity transforms and lighting off: what is drawn shows its own colours.
class UnlitDeviceTest : public DeviceTest {
protected:
  void SetUp() override;
};

}  // namespace platform::gfx::testing
