// Stencil shadows and environment maps as a frame shows them on a real device (under Xvfb): a
// floor, a blocker (a box or a sphere) between it and a light, and the floor's points inside and
// outside the shadow; a mirror ball (a mesh or a sphere) that reflects a red box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "interp/builtin_functions.h"
#include "mechanics/sphere.h"
#include "platform/gfx/matrices.h"
#include "scene/env_texture.h"
#include "scene/light.h"
#include "scene/mesh_vb.h"
#include "scene/polyhedron.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "tests/interp/execution_test_host.h"
#include "tests/scene/box_facets.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

namespace gfx = platform::gfx;

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;
constexpr std::uint32_t kAmbient = 0xFF303030;

// A solid drawn from its own polyhedron: twelve outward triangles of a box, or any closed mesh;
// a smooth one with the mesh's vertex normals, else with each face's own (so that a large flat
// face is lit evenly).
class TestSolid : public CMeshVB {
public:
  explicit TestSolid(const std::vector<MeshFacetRecord>& facets, bool smooth = false) : smooth_(smooth) {
    auto mesh = std::make_unique<CPolyhedron>();
    BuildFromFacets(*mesh, facets, nullptr);
    mesh->ComputeMassProperties();
    SetVertexCount(static_cast<std::uint32_t>(3 * mesh->Faces().size()));
    SetMesh(std::move(mesh));
  }
  std::wstring AsTypeName() override { return L"TestSolid"; }
  void BuildGeometry(DrawnVertex* out) override {
    const int faces = static_cast<int>(Mesh().Faces().size());
    Mesh().WriteFaceVertices(out, 0, faces);
    if (smooth_) return;
    for (int f = 0; f < faces; ++f) {
      const Vector3& n = Mesh().Faces()[static_cast<std::size_t>(f)].model.normal;
      for (int c = 0; c < 3; ++c)
        out[3 * f + c].normal = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
    }
  }
  void Draw(gfx::Device* device) override {
    if (!IsVisible()) return;
    PrepareDraw(device);
    if (texture) texture->ApplyTexture(device, 0, false);
    device->DrawPrimitive(gfx::PrimitiveType::TriangleList, BaseVertex(), VertexCount() / 3);
    if (texture) device->SetTexture(0, nullptr);
  }
  CTexture* texture = nullptr;

private:
  bool smooth_;
};

// A ball of radius r about the origin: a subdivided octahedron pushed onto the sphere.
std::vector<MeshFacetRecord> BallFacets(double r) {
  std::vector<std::array<Vector3, 3>> triangles;
  const Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1}) {
        std::array<Vector3, 3> t{x * sx, y * sy, z * sz};
        // Outward winding for the octant.
        if (sx * sy * sz < 0) std::swap(t[1], t[2]);
        triangles.push_back(t);
      }
  for (int level = 0; level < 3; ++level) {
    std::vector<std::array<Vector3, 3>> finer;
    auto mid = [](const Vector3& a, const Vector3& b) {
      Vector3 m = (a + b) * 0.5;
      return m * (1.0 / Vec3Length(m));
    };
    for (const auto& [a, b, c] : triangles) {
      const Vector3 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      finer.push_back({a, ab, ca});
      finer.push_back({ab, b, bc});
      finer.push_back({ca, bc, c});
      finer.push_back({ab, bc, ca});
    }
    triangles = std::move(finer);
  }
  std::vector<MeshFacetRecord> facets;
  for (const auto& [a, b, c] : triangles) {
    Vector3 n = Vec3Cross(b - a, c - a);
    n = n * (1.0 / Vec3Length(n));
    facets.push_back(MakeFacet(a * r, b * r, c * r, n));
  }
  return facets;
}

class ShadowDrawingTest : public ::testing::Test {
protected:
  ShadowDrawingTest() {
    CreateVertexBufferPool();
    scene_.Reset();
    view_.OnCreate();
    view_.OnSize(kWidth, kHeight);
    view_.OnStart();
    view_.SetScene(&scene_);
    value ignored;
    scene_.defaultLights(ignored, nullptr, {value(std::int32_t{0})});
    Set(&CScriptObject::SetAmbient, scene_, value(static_cast<std::int32_t>(kAmbient)));
    Set(&CScriptObject::SetBackColor, scene_, value(static_cast<std::int32_t>(0xFF000000)));
    Set(&CScriptObject::SetCamera, scene_, NumberArray({0, 80, -30}));
    Set(&CScriptObject::SetLookAt, scene_, NumberArray({0, 0, 0}));
  }
  ~ShadowDrawingTest() override {
    RemoveAll();
    view_.OnDestroy();
    scene_.Reset();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }

  // The derived fixtures remove their objects before those go.
  void RemoveAll() {
    CMutexLock lock(g_renderViewMutex);
    for (CGraphicObject* object : added_) view_.RemoveObject(object);
    added_.clear();
  }
  // A light that lives as long as the test.
  CLight& AddLight(const ValueList& args) {
    lights_.push_back(std::make_unique<CLight>(args));
    return *lights_.back();
  }
  void Add(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.AddObject(&object);
    added_.push_back(&object);
  }
  static void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object,
                  const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }
  // The count of clearly red pixels on a ball's right and left halves.
  static std::pair<int, int> RedRightAndLeft(const platform::Image& picture) {
    int right = 0, left = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        const std::uint8_t* p = picture.Pixel(x, y);
        if (p[0] < 128 || p[1] > 60 || p[2] > 60) continue;
        // Only a ball's disc (radius 10 at the origin, seen from -z) counts, not the red box itself.
        const int dx = x - static_cast<int>(kWidth) / 2, dy = y - static_cast<int>(kHeight) / 2;
        if (dx * dx + dy * dy > 20 * 20) continue;
        (dx > 0 ? right : left) += 1;
      }
    }
    return {right, left};
  }
  platform::Image Frame() {
    CMutexLock lock(g_renderViewMutex);
    view_.WaitFrame(false);
    return view_.GetPresentedImage();
  }
  // The colour of the pixel where the world point appears in the last frame's camera.
  std::uint32_t At(const platform::Image& picture, const Vector3& p) {
    const CRenderCamera camera = view_.GetCamera();
    const gfx::Vec3 ndc = gfx::Vec3TransformCoord({static_cast<float>(p.x), static_cast<float>(p.y),
                                                   static_cast<float>(p.z)},
                                                  gfx::MatrixMultiply(camera.view, camera.projection));
    const int x = static_cast<int>((ndc.x + 1.0f) * 0.5f * kWidth);
    const int y = static_cast<int>((1.0f - ndc.y) * 0.5f * kHeight);
    const std::uint8_t* px = picture.Pixel(x, y);
    return 0xFF000000u | px[0] << 16 | px[1] << 8 | px[2];
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CStartedRoot started_;
  std::vector<std::unique_ptr<CLight>> lights_;
  CScene scene_;
  CRenderView view_;
  std::vector<CGraphicObject*> added_;
};

// The floor, the blocker at +x and the two floor points: one in the shadow of a light straight
// above the origin, its mirror image at -x in the open.
class FloorAndBlocker : public ShadowDrawingTest {
protected:
  FloorAndBlocker() {
    Set(&CScriptObject::SetDiffuse, floor_, NumberArray({255, 255, 255}));
    Add(floor_);
    Set(&CScriptObject::SetPosition, blocker_, NumberArray({10, 0, 0}));
    Add(blocker_);
  }
  ~FloorAndBlocker() override { RemoveAll(); }
  // The shadowed and the open floor point's colours in a new frame.
  std::pair<std::uint32_t, std::uint32_t> ShadowedAndOpen() {
    const platform::Image picture = Frame();
    return {At(picture, kShadowed), At(picture, kOpen)};
  }
  static bool Brighter(std::uint32_t colour, std::uint32_t than) { return (colour & 0xFF) > (than & 0xFF) + 40; }

  const Vector3 kShadowed{14, -10, -1};
  const Vector3 kOpen{-14, -10, -1};
  TestSolid floor_{BoxFacets({-25, -12, -25}, {25, -10, 25})};
  TestSolid blocker_{BoxFacets({-2, -2, -2}, {2, 2, 2})};
};

TEST_F(FloorAndBlocker, PointLightLeavesOnlyTheAmbientColourInTheBlockersShadow) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  ASSERT_TRUE(view_.IsStencilAvailable());
  CLight& light = AddLight(ValueList{NumberArray({0, 50, 0})});
  Add(light);
  view_.SetShadowCheckState(1);
  const auto [shadowed, open] = ShadowedAndOpen();
  EXPECT_EQ(shadowed, kAmbient);
  EXPECT_TRUE(Brighter(open, kAmbient)) << std::hex << open;
}

TEST_F(FloorAndBlocker, DirectionalLightShiningDownCastsItsShadowAlongItsDirection) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  // Placed far off to the side: its placed position must not decide where the shadow falls.
  CLight& light = AddLight(ValueList{NumberArray({-500, 3, 0}), NumberArray({std::numbers::pi / 2, 0, 0})});
  value type;
  light.setType(type, nullptr, {value(std::int32_t{CLight::kLightDirectional})});
  Vector3 direction;
  light.GetDirectionVector(direction);
  ASSERT_NEAR(direction.y, -1.0, 1e-9);
  Add(light);
  view_.SetShadowCheckState(1);
  // Straight down, the shadow lies under the blocker: at x 10 +- 2, seen beside it from the camera.
  const platform::Image picture = Frame();
  EXPECT_EQ(At(picture, {11, -10, -1.5}), kAmbient);
  EXPECT_TRUE(Brighter(At(picture, kShadowed), kAmbient));
  EXPECT_TRUE(Brighter(At(picture, kOpen), kAmbient));
}

TEST_F(FloorAndBlocker, ALightThatCastsNoShadowStillLightsTheFloorInLaterFrames) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  CLight& caster = AddLight(ValueList{NumberArray({0, 50, 0})});
  Add(caster);
  CLight& other = AddLight(ValueList{NumberArray({0, 60, -5})});
  Set(&CScriptObject::SetShadow, other, value(std::int32_t{0}));
  Add(other);
  view_.SetShadowCheckState(1);
  const auto [firstShadowed, firstOpen] = ShadowedAndOpen();
  // The second light reaches the shadowed point in the first frame and in every later one.
  EXPECT_TRUE(Brighter(firstShadowed, kAmbient)) << std::hex << firstShadowed;
  for (int frame = 0; frame < 2; ++frame) {
    const auto [shadowed, open] = ShadowedAndOpen();
    EXPECT_EQ(shadowed, firstShadowed) << "frame " << frame + 2;
    EXPECT_EQ(open, firstOpen) << "frame " << frame + 2;
  }
}

TEST_F(FloorAndBlocker, WithoutTheCheckBoxOrAStencilBufferThereIsNoShadow) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  CLight& light = AddLight(ValueList{NumberArray({0, 50, 0})});
  Add(light);
  struct Case {
    const char* what;
    int checkState;
    bool stencil;
  };
  for (const Case& c : {Case{"box unchecked", 0, true}, Case{"no frame window", -1, true},
                        Case{"no D24S8 depth-stencil", 1, false}}) {
    view_.SetShadowCheckState(c.checkState);
    view_.SetReportedDepthStencilFormat(c.stencil ? std::nullopt : std::optional(gfx::Format::X8R8G8B8));
    view_.CheckStencil();
    const auto [shadowed, open] = ShadowedAndOpen();
    EXPECT_TRUE(Brighter(shadowed, kAmbient)) << c.what;
    EXPECT_EQ(shadowed & 0xFF, open & 0xFF) << c.what;
  }
}

TEST_F(FloorAndBlocker, DefaultLightOneCastsItsShadowOnlyWithinTheSceneShadowLightCount) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  view_.SetShadowCheckState(1);
  // Default light 1 stands far out along (1, 1, -2): the blocker's centre falls on the floor at
  // (0, -10, 20).
  const Vector3 underLightOne{0, -10, 20};
  // A grey floor, so that four default lights together stay below white.
  Set(&CScriptObject::SetDiffuse, floor_, NumberArray({150, 150, 150}));
  auto brightness = [&](int shadowLights) {
    value ignored;
    scene_.defaultLights(ignored, nullptr, {value(std::int32_t{1}), value(std::int32_t{shadowLights})});
    return At(Frame(), underLightOne) & 0xFF;
  };
  const std::uint32_t withShadow = brightness(1);
  const std::uint32_t without = brightness(0);
  EXPECT_GT(without, withShadow + 15) << "count 0: no default light casts a shadow";
}

// A sphere as the blocker: its shadow volume is its silhouette circle, extruded.
class FloorAndSphere : public ShadowDrawingTest {
protected:
  FloorAndSphere() {
    Set(&CScriptObject::SetDiffuse, floor_, NumberArray({255, 255, 255}));
    Add(floor_);
    Add(sphere_);
  }
  ~FloorAndSphere() override { RemoveAll(); }

  TestSolid floor_{BoxFacets({-25, -12, -25}, {25, -10, 25})};
  CSphere sphere_{ValueList{value(3.0), NumberArray({10, 0, 0})}};
};

TEST_F(FloorAndSphere, APointLightAboveLeavesOnlyTheAmbientColourUnderTheSphere) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  ASSERT_TRUE(view_.IsStencilAvailable());
  CLight& light = AddLight(ValueList{NumberArray({0, 50, 0})});
  Add(light);
  view_.SetShadowCheckState(1);
  // The silhouette circle, extruded away from the light at y 50, meets the floor about (12, 0)
  // with its radius of 3; the camera sees the floor's part with z below 1 beside the ball.
  const platform::Image picture = Frame();
  EXPECT_EQ(At(picture, {14, -10, -1}), kAmbient);
  EXPECT_EQ(At(picture, {12, -10, -2}), kAmbient);
  const std::uint32_t open = At(picture, {-14, -10, -1});
  EXPECT_GT(open & 0xFF, (kAmbient & 0xFF) + 40) << std::hex << open;
  // Beside the shadow the floor is lit too.
  EXPECT_GT(At(picture, {20, -10, -1}) & 0xFF, (kAmbient & 0xFF) + 40);
}

// --- Environment maps ------------------------------------------------------------------------------

class Reflection : public ShadowDrawingTest {
protected:
  Reflection() {
    // Seen from -z, straight on.
    Set(&CScriptObject::SetCamera, scene_, NumberArray({0, 0, -60}));
    Set(&CScriptObject::SetAmbient, scene_, value(static_cast<std::int32_t>(0xFFFFFFFF)));
    Set(&CScriptObject::SetDiffuse, red_, NumberArray({255, 0, 0}));
    Set(&CScriptObject::SetAmbient, red_, NumberArray({255, 0, 0}));
    Add(env_);
    env_.SetAttachedObject(&ball_);
    ball_.texture = &env_;
    Add(ball_);
  }
  ~Reflection() override {
    env_.SetAttachedObject(nullptr);
    RemoveAll();
  }

  CEnvTexture env_;
  TestSolid ball_{BallFacets(10), true};
  TestSolid red_{BoxFacets({-3, -3, -3}, {3, 3, 3})};
};

TEST_F(Reflection, ABoxAtPlusXIsReflectedOnTheRightOfTheBall) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  // The faces are drawn from the ball's centre: were the ball itself drawn into them, it would
  // hide the box from every face.
  Set(&CScriptObject::SetPosition, red_, NumberArray({30, 0, 0}));
  Add(red_);
  const auto [right, left] = RedRightAndLeft(Frame());
  EXPECT_GT(right, 5);
  EXPECT_EQ(left, 0);
}

TEST_F(Reflection, ABoxOutsideTheCamerasFieldButInsideTheFaceIsReflected) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  // 40 degrees above the +x axis: beyond a 45-degree field's half angle, within a face's 45.
  const double a = 40.0 * std::numbers::pi / 180.0;
  Set(&CScriptObject::SetPosition, red_, NumberArray({40 * std::cos(a), 40 * std::sin(a), 0}));
  Add(red_);
  const auto [right, left] = RedRightAndLeft(Frame());
  EXPECT_GT(right, 0);
  EXPECT_EQ(left, 0);
}

// A sphere carrying the environment texture: the texture attaches to it through useTexture's
// path, and the cube faces are drawn from its centre.
class SphereReflection : public ShadowDrawingTest {
protected:
  SphereReflection() {
    Set(&CScriptObject::SetCamera, scene_, NumberArray({0, 0, -60}));
    Set(&CScriptObject::SetAmbient, scene_, value(static_cast<std::int32_t>(0xFFFFFFFF)));
    Set(&CScriptObject::SetDiffuse, red_, NumberArray({255, 0, 0}));
    Set(&CScriptObject::SetAmbient, red_, NumberArray({255, 0, 0}));
    Set(&CScriptObject::SetPosition, red_, NumberArray({30, 0, 0}));
    Add(env_);
    EXPECT_TRUE(ball_.SetPartTexture(&env_, 0, 0, 1.0f, 1.0f));
    Add(ball_);
    Add(red_);
  }
  ~SphereReflection() override {
    ball_.SetPartTexture(nullptr, 0, 0, 1.0f, 1.0f);
    RemoveAll();
  }

  CEnvTexture env_;
  CSphere ball_{ValueList{value(10.0)}};
  TestSolid red_{BoxFacets({-3, -3, -3}, {3, 3, 3})};
};

TEST_F(SphereReflection, ARedBoxAtPlusXIsReflectedOnTheRightOfTheSphere) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  EXPECT_EQ(env_.GetAttachedObject(), static_cast<CScriptObject*>(&ball_));
  const auto [right, left] = RedRightAndLeft(Frame());
  EXPECT_GT(right, 5);
  EXPECT_EQ(left, 0);
}

}  // namespace
