// Drawing into cube faces and sampling them back by direction through the camera-space
// reflection vector.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx_test_support.h"

namespace platform::gfx::testing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The cube and the renderer share this edge, because the renderer refuses a cube of another size,
// as TheRendererChecksItsCube shows with half of it.
constexpr std::uint32_t kEdge = 64;

class CubeTargetTest : public DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the next line would use a null device.
    if (!device_) return;
    cube_ = device_->CreateCubeTexture(kEdge, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default);
    env_ = device_->CreateEnvMapRenderer(kEdge);
    ASSERT_TRUE(cube_);
    ASSERT_TRUE(env_);
  }
  void TearDown() override {
    // The cube and the renderer are let go first, so these members do not hold them past the
    // device that made them.
    cube_.reset();
    env_.reset();
    DeviceTest::TearDown();
  }

  // The colour the cube shows along a direction: a small mirror at the centre of the view whose
  // normal reflects the line of sight (0, 0, 1) into that direction.
  Rgb Sample(Vec3 direction) {
    const Vec3 sight{0, 0, 1};
    const Vec3 d = Vec3Normalize(direction);
    // Reflection turns a sight s into s - 2(s·n)n, so n has to lie along s - d. For d = (1, 0, 0),
    // s - d is (-1, 0, 1), n is about (-0.71, 0, 0.71), and the result is (1, 0, 0) again. When d
    // equals the sight, the difference is zero and has no direction; a normal at right angles to
    // the sight leaves it unbent.
    const Vec3 normal = Vec3Length(sight - d) < 1e-6f ? Vec3{1, 0, 0} : Vec3Normalize(sight - d);
    // With world and view both identity, camera space has the same axes as the cube, so the
    // reflected vector can be used as the cube direction unchanged.
    device_->SetTransform(TransformType::World, MatrixIdentity());
    device_->SetTransform(TransformType::View, MatrixIdentity());
    device_->SetTransform(TransformType::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f));
    // An unlit quad draws white, and the default Modulate stage then passes the cube's colour
    // through. A test may have left lighting on, so it is set here each time.
    device_->SetRenderState(RenderState::Lighting, false);
    device_->SetRenderState(RenderState::CullMode, Cull::None);
    device_->SetTexture(0, cube_);
    // The lookup coordinates are generated from position and normal, so the u and v stored in the
    // vertices play no part.
    device_->SetTextureStageState(0, TextureStageState::TexCoordIndex, TexCoordSource::CameraSpaceReflectionVector);
    device_->SetTextureStageState(0, TextureStageState::TextureTransformFlags, TextureTransform::Count3);
    device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    device_->SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp);
    ClearAll(0xFF000000u);
    // The quad stays flat to the camera and only its normal varies. At distance 5 with half size
    // 0.5 under a 90 degree view it reaches 0.1 of the way to each edge, about 3 pixels either
    // side of the centre, so pixel (32, 32) lies on it and its line of sight is nearly (0, 0, 1).
    Draw(Quad({0, 0, 5}, {0.5f, 0, 0}, {0, 0.5f, 0}, normal));
    const Image image = Frame();
    const std::uint8_t* p = image.Pixel(32, 32);
    return {p[0], p[1], p[2]};
  }

  std::shared_ptr<CubeTexture> cube_;
  std::shared_ptr<EnvMapRenderer> env_;
};

struct FaceCase {
  CubeFace face;
  ArgbColor color;
  Vec3 direction;
};
// Each face has a colour of its own and is looked up along its axis, so swapped faces or a flipped
// axis show up as a wrong colour.
const FaceCase kFaces[] = {
    {CubeFace::PositiveX, 0xFFFF0000u, {1, 0, 0}}, {CubeFace::NegativeX, 0xFF00FF00u, {-1, 0, 0}},
    {CubeFace::PositiveY, 0xFF0000FFu, {0, 1, 0}}, {CubeFace::NegativeY, 0xFFFFFF00u, {0, -1, 0}},
    {CubeFace::PositiveZ, 0xFFFF00FFu, {0, 0, 1}}, {CubeFace::NegativeZ, 0xFF00FFFFu, {0, 0, -1}},
};

::testing::AssertionResult SameColor(Rgb got, ArgbColor expected) {
  // The packed colour is split into channels and its alpha ignored: 0xFFFF00FF gives (255, 0,
  // 255).
  const Rgb want{static_cast<int>((expected >> 16) & 0xFF), static_cast<int>((expected >> 8) & 0xFF),
                 static_cast<int>(expected & 0xFF)};
  if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), expected ("
                                       << want.r << ", " << want.g << ", " << want.b << ")";
}

TEST_F(CubeTargetTest, EachFaceClearedToItsColourIsSampledBackByDirection) {
  ASSERT_EQ(env_->BeginCube(cube_), Result::Ok);
  for (const FaceCase& f : kFaces) {
    ASSERT_EQ(env_->Face(f.face, TextureFilter::None), Result::Ok);
    EXPECT_EQ(device_->GetViewport().width, kEdge);
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, f.color, 1.0f, 0), Result::Ok);
  }
  ASSERT_EQ(env_->End(TextureFilter::None), Result::Ok);
  EXPECT_EQ(device_->GetViewport().width, kSize);  // drawing is back on the back buffer
  // Sampling waits for End, because Sample clears and draws on the back buffer, and until then the
  // cube faces are the target.
  for (const FaceCase& f : kFaces) {
    EXPECT_TRUE(SameColor(Sample(f.direction), f.color)) << static_cast<int>(f.face);
  }
}

TEST_F(CubeTargetTest, AMirrorFacingTheCameraShowsTheFaceBehindTheViewer) {
  ASSERT_EQ(env_->BeginCube(cube_), Result::Ok);
  for (const FaceCase& f : kFaces) {
    env_->Face(f.face, TextureFilter::None);
    device_->Clear(kClearTarget, f.color, 1.0f, 0);
  }
  env_->End(TextureFilter::None);
  // The camera looks along +z at a quad whose normal points back at it.
  EXPECT_TRUE(SameColor(Sample({0, 0, -1}), 0xFF00FFFFu));
}

TEST_F(CubeTargetTest, FacesDrawnWithLookAtViewsAreSampledTheRightWayRound) {
  // Both tables are indexed by the number that is cast to CubeFace below, so their order must
  // follow that enum. Looking along +y or -y needs an up vector off that axis, hence the z
  // directions there.
  const Vec3 ahead[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const Vec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  constexpr ArgbColor kGrey = 0xFF808080u, kCeiling = 0xFFFF0000u, kWall = 0xFF00FF00u;
  // A red ceiling at y = 10 over z < 0, a green wall at x = 10 over z > 0; both wound to face the
  // origin, so the default culling of counter-clockwise triangles keeps them. The renderer has
  // begun the scene the faces are drawn in.
  const std::vector<Vertex> ceiling = Quad({0, 10, -25}, {-50, 0, 0}, {0, 0, 25}, {0, -1, 0});
  // The wall spans z from 0 to 50 and y from -50 to 50; the ceiling spans x from -50 to 50 and z
  // from -50 to 0.
  const std::vector<Vertex> wall = Quad({10, 0, 25}, {0, 0, -25}, {0, 50, 0}, {-1, 0, 0});
  Material ceilingMaterial;
  // No light is enabled and ambient light starts at 0, so the emissive term alone gives the
  // surface its exact colour.
  ceilingMaterial.emissive = {1, 0, 0, 1};
  Material wallMaterial;
  wallMaterial.emissive = {0, 1, 0, 1};
  device_->SetRenderState(RenderState::Lighting, true);
  device_->SetTransform(TransformType::World, MatrixIdentity());
  // A square view of 90 degrees covers exactly one cube face, so the six views meet without gap or
  // overlap.
  device_->SetTransform(TransformType::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 0.1f, 1000.0f));
  ASSERT_EQ(env_->BeginCube(cube_), Result::Ok);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(env_->Face(static_cast<CubeFace>(i), TextureFilter::None), Result::Ok);
    device_->SetTransform(TransformType::View, MatrixLookAtLH({0, 0, 0}, ahead[i], up[i]));
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0), Result::Ok);
    device_->SetMaterial(ceilingMaterial);
    // The final true keeps DrawRaw from calling BeginScene, which is refused while a scene is
    // open.
    DrawRaw(ceiling.data(), ceiling.size() * sizeof(Vertex), kVertexFvf, PrimitiveType::TriangleStrip, 2, true);
    device_->SetMaterial(wallMaterial);
    DrawRaw(wall.data(), wall.size() * sizeof(Vertex), kVertexFvf, PrimitiveType::TriangleStrip, 2, true);
  }
  ASSERT_EQ(env_->End(TextureFilter::None), Result::Ok);

  struct Case {
    Vec3 direction;
    ArgbColor expected;
  };
  // Each direction can be followed to the plane it hits. (1, 0.6, -0.3) reaches y = 10 at (16.7,
  // 10, -5), on the ceiling; (1, -0.3, 0.4) reaches x = 10 at (10, -3, 4), on the wall. Grey means
  // that the ray meets neither.
  const Case cases[] = {
      {{1, 0.6f, -0.3f}, kCeiling}, {{1, -0.6f, -0.3f}, kGrey},    // +x: up is up
      {{1, -0.3f, 0.4f}, kWall},    {{1, -0.3f, -0.4f}, kGrey},    // +x: +z lies to the left
      {{-1, 0.5f, -0.1f}, kCeiling}, {{-1, 0.5f, 0.1f}, kGrey},    // -x
      {{0.4f, 1, -0.4f}, kCeiling}, {{0.4f, 1, 0.4f}, kWall},      // +y
      {{0.5f, -1, 0.3f}, kWall},    {{-0.5f, -1, 0.3f}, kGrey},    // -y
      {{0.4f, 0.5f, 1}, kWall},     {{-0.4f, 0.5f, 1}, kGrey},     // +z
      {{0.3f, 0.5f, -1}, kCeiling}, {{0.3f, -0.5f, -1}, kGrey},    // -z
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameColor(Sample(c.direction), c.expected))
        << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
  }
}

TEST_F(CubeTargetTest, TheRendererChecksItsCube) {
  auto other = device_->CreateCubeTexture(kEdge / 2, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default);
  EXPECT_EQ(env_->BeginCube(other), Result::InvalidCall);
  // The refused BeginCube opened nothing, so there is no cube whose face could be chosen.
  EXPECT_EQ(env_->Face(CubeFace::PositiveX, TextureFilter::None), Result::InvalidCall);
  ASSERT_EQ(env_->BeginCube(cube_), Result::Ok);
  // A second BeginCube is refused while one is open, and the first stays open: the End below still
  // succeeds, even with no face drawn.
  EXPECT_EQ(env_->BeginCube(cube_), Result::InvalidCall);
  EXPECT_EQ(env_->End(TextureFilter::None), Result::Ok);
}

}  // namespace
}  // namespace platform::gfx::testing
