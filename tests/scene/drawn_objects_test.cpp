// Drawn objects without a device: the visual body's colours, size and their records, textures on
// parts, the arrow's geometry, the trace's trail and construction errors, the contact searches of
// mesh shapes, the camera's mathematics, and the placement read by another thread while a script
// thread moves the object.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "scene/arrow.h"
#include "scene/contact_point_set.h"
#include "scene/mesh_vb.h"
#include "scene/render_camera.h"
#include "scene/scene.h"
#include "scene/state_records.h"
#include "scene/texture.h"
#include "scene/trace.h"
#include "script/root_context.h"
#include "tests/scene/box_facets.h"
#include "tests/scene/contact_points.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"
#include "tests/support/number_values.h"

namespace {

namespace gfx = platform::gfx;

class DrawnObjectsTest : public ::testing::Test {
protected:
  static value Array(std::initializer_list<double> numbers) { return NumberArray(numbers); }
  static void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object,
                  const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }
  static std::int32_t Get(value& (CScriptObject::*getter)(value&), CScriptObject& object) {
    value v;
    return (object.*getter)(v).ToInt();
  }
  // The records one recorded frame takes of the object.
  static std::vector<std::unique_ptr<CStateRecord>> Record(CScriptObject& object) {
    RecordedFrame frame;
    object.RecordChanges(frame);
    return std::move(frame.records);
  }

  CStartedRoot started_;
};

// --- Colours, sharpness, size ----------------------------------------------------------------------

TEST_F(DrawnObjectsTest, ColoursReadBackAsWrittenWhateverTheirForm) {
  CVB body;
  struct Case {
    value written;
    std::uint32_t read;
  };
  const Case cases[] = {
      {Array({255, 0, 0}), 0xFFFF0000u},
      {Array({1, 2, 3, 4}), 0x04010203u},
      // A number is the whole colour: this one has alpha 0.
      {value(std::int32_t{0xFF0000}), 0x00FF0000u},
  };
  for (const Case& c : cases) {
    Set(&CScriptObject::SetDiffuse, body, c.written);
    EXPECT_EQ(static_cast<std::uint32_t>(Get(&CScriptObject::GetDiffuse, body)), c.read);
  }
  // Every byte survives the division by 255 and the truncating multiplication back.
  for (std::uint32_t k = 0; k < 256; ++k) {
    const std::uint32_t argb = k << 24 | k << 16 | (255 - k) << 8 | k;
    Set(&CScriptObject::SetEmissive, body, value(static_cast<std::int32_t>(argb)));
    ASSERT_EQ(static_cast<std::uint32_t>(Get(&CScriptObject::GetEmissive, body)), argb) << k;
  }
  // Each colour goes to its own field of the material.
  Set(&CScriptObject::SetAmbient, body, Array({0, 0, 255}));
  Set(&CScriptObject::SetSpecular, body, Array({0, 255, 0}));
  const gfx::Material material = body.MaterialCopy();
  EXPECT_FLOAT_EQ(material.ambient.b, 1.0f);
  EXPECT_FLOAT_EQ(material.ambient.r, 0.0f);
  EXPECT_FLOAT_EQ(material.specular.g, 1.0f);
  EXPECT_FLOAT_EQ(material.diffuse.r, 1.0f);
}

TEST_F(DrawnObjectsTest, ANegativeSharpnessIsRefusedAndChangesNothing) {
  CVB body;
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetSharpness, body, value(-1.0)); }),
            L"E117: sharpness should be positive");
  EXPECT_EQ(body.changeBits, 0);
  Set(&CScriptObject::SetSharpness, body, value(0.0));
  Set(&CScriptObject::SetSharpness, body, value(12.5));
  EXPECT_FLOAT_EQ(body.MaterialCopy().power, 12.5f);
}

TEST_F(DrawnObjectsTest, ASizeThatIsNoVectorOfThreeNumbersBecomesZero) {
  CVB body;
  Set(&CScriptObject::SetSize, body, value(std::int32_t{7}));
  const Vector3 size = body.SizeCopy();
  EXPECT_EQ(size.x + size.y + size.z, 0.0);
  Set(&CScriptObject::SetSize, body, Array({1, 2, 3}));
  EXPECT_EQ(body.SizeCopy().z, 3.0);
}

TEST_F(DrawnObjectsTest, AColourChangeRecordsOneMaterialRecordAndASizeChangeOneSizeRecord) {
  CVB body;
  body.changeBits = 0;
  Set(&CScriptObject::SetDiffuse, body, Array({10, 20, 30}));
  Set(&CScriptObject::SetSpecular, body, Array({1, 2, 3}));
  auto records = Record(body);
  ASSERT_EQ(records.size(), 1u);
  gfx::Material material;
  EXPECT_TRUE(records[0]->ReadMaterial(material));
  Placement placement;
  EXPECT_FALSE(records[0]->ReadPlacement(placement));

  // A size change also carries the placement and visibility: no separate placement record.
  Set(&CScriptObject::SetPosition, body, Array({1, 2, 3}));
  Set(&CScriptObject::SetSize, body, Array({4, 5, 6}));
  records = Record(body);
  ASSERT_EQ(records.size(), 1u);
  Vector3 size;
  ASSERT_TRUE(records[0]->ReadSize(size));
  EXPECT_EQ(size.y, 5.0);
  ASSERT_TRUE(records[0]->ReadPlacement(placement));
  EXPECT_EQ(placement.position.z, 3.0);
  EXPECT_TRUE(Record(body).empty());

  // Replayed into another body, the records give it the same colours and size.
  CVB copy;
  Set(&CScriptObject::SetDiffuse, body, Array({7, 8, 9}));
  for (const auto& record : Record(body)) copy.ApplyRecord(*record);
  copy.ApplyRecord(*records[0]);
  EXPECT_EQ(Get(&CScriptObject::GetDiffuse, copy), Get(&CScriptObject::GetDiffuse, body));
  EXPECT_EQ(copy.SizeCopy().x, 4.0);
}

TEST_F(DrawnObjectsTest, ConstructionTakesASizeAndAPositionOrRefusesALonePosition) {
  CVB body(ValueList{Array({1, 2, 3}), Array({4, 5, 6})});
  EXPECT_EQ(body.SizeCopy().y, 2.0);
  EXPECT_EQ(body.Position().z, 6.0);
  EXPECT_EQ(ErrorText([] { CArrow(ValueList{value(L"no"), Array({4, 5, 6})}); }),
            L"E112: CVB: argument 1 should be an 3 element vector");
  // Arguments that give no vector at all leave the defaults.
  CArrow plain(ValueList{value(L"no")});
  EXPECT_EQ(plain.SizeCopy().x, 1.0);
}

TEST_F(DrawnObjectsTest, TheInspectPaneShowsTheColoursAndTheDimensions) {
  CArrow arrow(ValueList{Array({1, 2, 3}), Array({4, 5, 6})});
  Set(&CScriptObject::SetDiffuse, arrow, Array({255, 0, 0}));
  arrow.RotateEuler(0.0, 0.0, 1.0);
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  const InspectItem item = arrow.AddInspectItems(tree, 0, L"a", expanding, 0, false);
  EXPECT_EQ(tree.At(item).text, L"a = Arrow");
  EXPECT_EQ(tree.ChildTexts(item), (std::vector<std::wstring>{L"color", L"dimension"}));
  EXPECT_EQ(tree.ChildTexts(item + 1),
            (std::vector<std::wstring>{L"ambient = FFFFFFFF", L"diffuse = FFFF0000", L"emissive = 00000000",
                                       L"specular = 00000000", L"sharpness = 0", L"visible = true"}));
  EXPECT_EQ(tree.ChildTexts(item + 8), (std::vector<std::wstring>{L"size = {1, 2, 3}", L"position = {4, 5, 6}",
                                                                  L"orientation = {0, 0, 1}@ 1"}));
  // Other passes of the pane add nothing.
  EXPECT_EQ(arrow.AddInspectItems(tree, 0, L"a", expanding, 1, false), 0u);
}

// --- Textures on parts -----------------------------------------------------------------------------

class TexturedArrowTest : public DrawnObjectsTest {
protected:
  TexturedArrowTest() { texture_.AddRef(); }
  ~TexturedArrowTest() override { arrow_.useTexture(ignored_, nullptr, {}); }

  void Use(const ValueList& args) { arrow_.useTexture(ignored_, nullptr, args); }
  std::vector<bool> Textured() {
    std::vector<bool> parts;
    for (int part = 0; part < CArrow::kPartCount; ++part) parts.push_back(arrow_.GetPartTexture(part) != nullptr);
    return parts;
  }

  value ignored_;
  CTexture texture_{L"t.png", L"t.png"};
  CArrow arrow_{ValueList{}};
};

TEST_F(TexturedArrowTest, TheFlagsChooseThePartsAndTheMapping) {
  value texture(static_cast<CScriptObject*>(&texture_));
  const std::int32_t held = texture_.GetRefCount();
  Use({texture, value(std::int32_t{5})});
  EXPECT_EQ(Textured(), (std::vector<bool>{true, false, true, false}));
  // No part bits: every part, with the mapping bits.
  Use({texture, value(std::int32_t{0x4000})});
  EXPECT_EQ(Textured(), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(arrow_.PartMapping(3).mirror);
  EXPECT_FALSE(arrow_.PartMapping(3).flipU);
  // A bit beyond the parts selects nothing and changes nothing.
  Use({});
  Use({texture, value(std::int32_t{0x40})});
  EXPECT_EQ(Textured(), (std::vector<bool>{false, false, false, false}));
  // The texture is held by every part that has it.
  Use({texture, value(std::int32_t{3})});
  EXPECT_EQ(texture_.GetRefCount(), held + 2);
  Use({});
  EXPECT_EQ(texture_.GetRefCount(), held);
}

TEST_F(TexturedArrowTest, OnlyATextureCanBeUsed) {
  EXPECT_EQ(ErrorText([&] { Use({value(std::int32_t{3})}); }), L"E115: useTexture: argument 1 should be a texture");
}

// --- Arrow geometry --------------------------------------------------------------------------------

TEST_F(DrawnObjectsTest, TheArrowHeadIsHalfTheLengthAtMostTwiceTheBaseRadius) {
  EXPECT_NEAR(CArrow::HeadLength({1, 1, 10}), 2.0 * std::sqrt(2.0), 1e-12);
  EXPECT_EQ(CArrow::HeadLength({1, 1, 2}), 1.0);
}

TEST_F(DrawnObjectsTest, TheArrowsEightyVerticesFormItsFourSections) {
  CArrow arrow(ValueList{Array({1, 1, 2})});
  ASSERT_EQ(arrow.VertexCount(), 80u);
  std::vector<DrawnVertex> v(80);
  arrow.BuildGeometry(v.data());
  constexpr int n = CArrow::kSegments;
  // Shaft: from the head's base (z 1) down to 0 at a third of the radius.
  EXPECT_FLOAT_EQ(v[0].position.z, 1.0f);
  EXPECT_FLOAT_EQ(v[1].position.z, 0.0f);
  EXPECT_NEAR(v[0].position.y, 1.0f / 3.0f, 1e-6f);
  // Head's back ring at z0 facing -z: inner then outer rim.
  EXPECT_NEAR(v[2 * n + 3].position.y, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v[2 * n + 3].normal.z, -1.0f);
  // The cone's tip, then the rim; the bottom cap's centre.
  EXPECT_FLOAT_EQ(v[4 * n + 4].position.z, 2.0f);
  EXPECT_FLOAT_EQ(v[4 * n + 4].normal.z, 1.0f);
  EXPECT_FLOAT_EQ(v[5 * n + 6].position.z, 0.0f);
  EXPECT_FLOAT_EQ(v[5 * n + 6].normal.z, -1.0f);
  // Each ring closes on itself.
  EXPECT_NEAR(v[5 * n + 6 + 1].position.x, v[5 * n + 6 + n + 1].position.x, 1e-6f);
}

// --- Trace -----------------------------------------------------------------------------------------

TEST_F(DrawnObjectsTest, TraceConstructionErrors) {
  CArrow arrow(ValueList{});
  value target(static_cast<CScriptObject*>(&arrow));
  const value offset = Array({0, 0, 0});
  struct Case {
    ValueList args;
    std::wstring error;
  };
  const Case cases[] = {
      {{target, offset}, L"E107: Trace: 3 arguments expected"},
      {{value(std::int32_t{1}), offset, value(std::int32_t{10})}, L"E124: Trace: argument 1 should be an object"},
      {{target, value(std::int32_t{1}), value(std::int32_t{10})},
       L"E112: Trace: argument 2 should be an 3 element vector"},
      {{target, offset, value(std::int32_t{501})}, L"E144: Trace should have a length between 1 and 500"},
      {{target, offset, value(std::int32_t{0})}, L"E144: Trace should have a length between 1 and 500"},
  };
  const std::int32_t held = arrow.GetRefCount();
  for (const Case& c : cases) EXPECT_EQ(ErrorText([&] { CTrace trace(c.args); }), c.error);
  // A refused length had taken the object already; the trace gave it back.
  EXPECT_EQ(arrow.GetRefCount(), held);
}

TEST_F(DrawnObjectsTest, ATraceKeepsLengthPlusOnePointsOfTheOffsetInTheWorld) {
  CArrow arrow(ValueList{});
  CArrow* target = &arrow;
  value held(static_cast<CScriptObject*>(target));
  CTrace trace(ValueList{held, Array({0, 0, 1}), value(std::int32_t{500})});
  ASSERT_EQ(trace.VertexCount(), 501u);
  // One frame gives one point, too few for a line.
  trace.OnFrame(false);
  EXPECT_EQ(trace.TrailCopy().size(), 1u);
  for (int frame = 0; frame < 600; ++frame) {
    Set(&CScriptObject::SetPosition, *target, Array({static_cast<double>(frame), 0, 0}));
    trace.OnFrame(false);
  }
  const std::vector<Vector3> trail = trace.TrailCopy();
  ASSERT_EQ(trail.size(), 501u);
  EXPECT_EQ(trail.front().x, 99.0);
  EXPECT_EQ(trail.back().x, 599.0);
  EXPECT_EQ(trail.back().z, 1.0);
  // A replay starts it empty; resetting the trace lets the object go.
  trace.OnFrame(true);
  EXPECT_TRUE(trace.TrailCopy().empty());
  trace.Reset();
  EXPECT_EQ(target->GetRefCount(), 1);
  trace.OnFrame(false);
  EXPECT_TRUE(trace.TrailCopy().empty());
}

// --- Contacts of mesh shapes -----------------------------------------------------------------------

// A cube of half edge h on the full mesh model, which answers the point tests as a solid does: a
// point is on a face when it lies within the other faces' planes.
class TestCube : public CMeshVB {
public:
  explicit TestCube(double h) {
    auto model = std::make_unique<CPolyhedron>();
    BuildFromFacets(*model, BoxFacets({-h, -h, -h}, {h, h, h}), nullptr);
    SetMesh(std::move(model));
    SetSizeVector({h, h, h});
  }
  bool ContainsWorldPoint(const Vector3& p, const MeshFace* face) override {
    for (const MeshFace& f : Mesh().Faces()) {
      const double d = Vec3Dot(f.world.normal, p) + f.world.w;
      if (&f != face && d > 1e-9) return false;
    }
    return true;
  }
};

TEST_F(DrawnObjectsTest, AMeshShapeFindsTheVerticesInsideItAndTheEdgesCrossingItsFaces) {
  TestCube big(1.0);
  TestCube small(0.25);
  // The small cube's corner at (1.05, 1.05, 1.05) stays outside; the one at (0.55, ...) is inside.
  Set(&CScriptObject::SetPosition, small, Array({0.8, 0.8, 0.8}));
  ContactPointSet contacts;
  big.CollideMeshVB(small, contacts, nullptr);
  EXPECT_EQ(contacts.degenerate, 0);
  contacts.Finish();
  const std::set<Vector3, PositionLess> points = DistinctPositions(contacts);
  int inside = 0;
  for (const Vector3& p : points)
    if (p.x < 1.0 - 1e-9 && p.y < 1.0 - 1e-9 && p.z < 1.0 - 1e-9) ++inside;
  EXPECT_EQ(inside, 1);
  // Every crossing lies on one of the big cube's faces.
  for (const Vector3& p : points) {
    const bool onFace = std::fabs(p.x - 1.0) < 1e-9 || std::fabs(p.y - 1.0) < 1e-9 || std::fabs(p.z - 1.0) < 1e-9;
    EXPECT_TRUE(onFace || (p.x < 1.0 && p.y < 1.0 && p.z < 1.0));
  }
  EXPECT_GT(points.size(), 1u);

  // A flat shape reports only the degenerate flag.
  Set(&CScriptObject::SetSize, big, Array({1, 0, 1}));
  ContactPointSet flat;
  big.CollideMeshVB(small, flat, nullptr);
  EXPECT_EQ(flat.degenerate, 1);
  EXPECT_TRUE(flat.Empty());
}

TEST_F(DrawnObjectsTest, ASphereCentredOnAFaceGivesTheDeepestPointAndTheCirclePointsOnIt) {
  TestCube cube(1.0);
  ContactPointSet contacts;
  cube.UpdateWorldMesh();
  cube.CollideSphere({0.0, 1.0, 0.0}, 0.5, contacts);
  contacts.Finish();
  // The top (two triangles of this model): the deepest point and all eight circle points lie on
  // it, and no other face is cut.
  const std::set<Vector3, PositionLess> points = DistinctPositions(contacts);
  EXPECT_EQ(points.size(), 9u);
  EXPECT_EQ(points.count(Vector3{0.0, 0.5, 0.0}), 1u);
  EXPECT_EQ(contacts.Faces().size(), 2u);
  // Touching from outside without cutting gives nothing.
  ContactPointSet touching;
  cube.CollideSphere({0.0, 1.5, 0.0}, 0.5, touching);
  EXPECT_EQ(touching.pointCount, 0);
}

// --- The camera ------------------------------------------------------------------------------------

class CameraTest : public DrawnObjectsTest {
protected:
  CameraTest() { scene_.Reset(); }
  ~CameraTest() override { scene_.Reset(); }
  CScene scene_;
  CRenderCamera camera_;
};

TEST_F(CameraTest, AScriptCameraSetsTheAnglesAndDistance) {
  struct Case {
    std::initializer_list<double> camera;
    int elevation;
    int azimuth;
    float distance;
  };
  const Case cases[] = {
      {{0, 0, -10}, 0, 0, 10.0f},
      {{10, 0, 0}, 0, -90, 10.0f},
      {{-10, 0, 0}, 0, 90, 10.0f},
      {{0, 0, 10}, 0, 180, 10.0f},
      {{0, 10, -10}, 45, 0, 14.142136f},
      // Straight above: elevation 90, the azimuth stays the previous case's.
      {{0, 10, 0}, 90, 0, 10.0f},
  };
  for (const Case& c : cases) {
    Set(&CScriptObject::SetCamera, scene_, Array(c.camera));
    camera_.mode = CRenderCamera::kRotate;
    camera_.Update(&scene_, 64, 48);
    EXPECT_EQ(camera_.elevation, c.elevation);
    EXPECT_EQ(camera_.azimuth, c.azimuth);
    EXPECT_FLOAT_EQ(camera_.distance, c.distance);
    EXPECT_EQ(camera_.mode, CRenderCamera::kStatic);
  }
}

// The first frame after the camera is put straight above the look-at point builds a usable view:
// its up vector comes from the new elevation, not the old one along the line of sight.
TEST_F(CameraTest, ACameraStraightAboveSeesThePointBelowIt) {
  Set(&CScriptObject::SetCamera, scene_, Array({0, 10, 0}));
  camera_.Update(&scene_, 64, 48);
  for (float m : camera_.view.m) ASSERT_TRUE(std::isfinite(m));
  const gfx::Vec3 below = gfx::Vec3TransformCoord({1.0f, 0.0f, 0.0f}, camera_.view);
  EXPECT_NEAR(below.z, 10.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(below.x) + std::fabs(below.y), 1.0f, 1e-4f);
}

TEST_F(CameraTest, TheProjectionTakesTheAspectOfTheBackBuffer) {
  camera_.Update(nullptr, 3, 2);
  EXPECT_NEAR(camera_.projection.At(1, 1) / camera_.projection.At(0, 0), 1.5f, 1e-6f);
  // The view keeps its own camera without a scene: eye 100 in front of the look-at point.
  EXPECT_NEAR(camera_.eye.z, -100.0f, 1e-4f);
}

TEST_F(CameraTest, TheAnimatedModesMoveTheEyeAroundTheLookAtPoint) {
  camera_.distance = 10.0f;
  camera_.mode = CRenderCamera::kRotate;
  camera_.frameCounter = 90;
  camera_.Update(nullptr, 64, 48);
  // A quarter turn at one degree a frame.
  EXPECT_NEAR(camera_.eye.x, -10.0f, 1e-4f);
  EXPECT_NEAR(camera_.eye.z, 0.0f, 1e-4f);
  camera_.mode = CRenderCamera::kWobble;
  for (int frame : {0, 90, 359}) {
    camera_.frameCounter = frame;
    camera_.Update(nullptr, 64, 48);
    // The eye stays on a 20-degree cone around the view axis.
    EXPECT_NEAR(camera_.eye.z, -10.0f * std::cos(0.3490658f), 1e-4f);
    EXPECT_NEAR(std::hypot(camera_.eye.x, camera_.eye.y), 10.0f * std::sin(0.3490658f), 1e-4f);
  }
  camera_.frameCounter = 359;
  camera_.AdvanceFrame();
  EXPECT_EQ(camera_.frameCounter, 0);
}

TEST_F(CameraTest, ADragAcrossTheWholeWidthTurnsHalfAround) {
  camera_.rotateDx = 1.0f;
  camera_.Update(nullptr, 64, 48);
  EXPECT_EQ(camera_.azimuth, 180);
  camera_.rotateDy = 1.0f / 360.0f;  // half a degree rounds to a whole one
  camera_.Update(nullptr, 64, 48);
  EXPECT_EQ(camera_.elevation, 1);
}

// --- Threads ---------------------------------------------------------------------------------------

// The render thread reads the placement and the world matrix while a script thread moves and
// turns the object and changes its colour; every read sees one whole placement.
TEST_F(DrawnObjectsTest, ARenderThreadReadsWholePlacementsWhileAScriptThreadMovesTheObject) {
  CArrow arrow(ValueList{});
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      const Matrix4 world = arrow.WorldMatrixCopy();
      Vector3 p;
      arrow.GetPositionVector(p);
      // Moved along the diagonal only: every whole placement has x == y.
      ASSERT_EQ(world.m[12], world.m[13]);
      ASSERT_EQ(p.x, p.y);
      ASSERT_LE(arrow.MaterialCopy().diffuse.r, 1.0f);
      (void)arrow.IsVisible();
    }
  });
  for (int i = 0; i < 20000; ++i) {
    arrow.Translate({1.0, 1.0, 0.0}, false);
    arrow.RotateEuler(0.0, 0.001, 0.0);
    Set(&CScriptObject::SetDiffuse, arrow, value(static_cast<std::int32_t>(0xFF000000u | (i & 0xFF))));
    Set(&CScriptObject::SetVisible, arrow, value(std::int32_t{i & 1}));
  }
  stop = true;
  reader.join();
}

}  // namespace
