// Lights and the scene object without a device: light indexes, the device light a light gives
// under a scaled and moved scene, the VRML node of a light, and the default-light settings.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "scene/light.h"
#include "scene/scene.h"
#include "scene/vb.h"
#include "tests/support/number_values.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "script/vector_builtins.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/fake_variable_tree.h"
#include "script/global_mutexes.h"

namespace {

namespace gfx = platform::gfx;

// Checks what lights, the scene and a body compute, export and refuse, using no device. Values go
// in through script-style setters and methods and come back through getters, built device lights,
// VRML text or error text. The scene's scale also reaches lights that were never added to it,
// because it is program-wide state. For that reason the fixture resets the scene on both sides of
// every test and restarts the light counter. The window tests add a fake render pane that logs the
// calls it receives.
class SceneObjectsTest : public ::testing::Test {
protected:
  SceneObjectsTest() {
    g_nextLightIndex = 4;
    scene_.Reset();
  }
  ~SceneObjectsTest() override {
    // The scale matrix and scale are program-wide: the next test starts from a reset scene.
    scene_.Reset();
  }

  static value Array(std::initializer_list<double> numbers) { return NumberArray(numbers); }
  static ValueList Numbers(std::initializer_list<double> numbers) { return NumberArguments(numbers); }
  value DefaultLights(const ValueList& args) {
    value result;
    scene_.defaultLights(result, &started_.root, args);
    return result;
  }
  // Takes the setter as a pointer to a member of the base class, so one helper serves the scene,
  // lights and bodies alike.
  void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object, const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }

  CStartedRoot started_;
  CScene scene_;
};

TEST_F(SceneObjectsTest, ARunsLightsTakeTheIndexesAfterTheFourDefaultLights) {
  int indexes[5];
  // Each light is a temporary that is gone before the next is made, yet the indexes run 4, 5, 6,
  // 7, 8: a destroyed light's index is not handed out again.
  for (int& index : indexes) index = CLight(ValueList{}).LightIndex();
  EXPECT_EQ(indexes[0], 4);
  EXPECT_EQ(indexes[4], 8);
}

// The direction turns with the scene, is neither moved nor lengthened by it; the position is
// scaled and moved.
TEST_F(SceneObjectsTest, ADirectionalLightUnderAScaledMovedSceneKeepsAUnitUntranslatedDirection) {
  Set(&CScriptObject::SetPosition, scene_, Array({10, 20, 30}));
  Set(&CScriptObject::SetScale, scene_, value(2.0));
  // The position (1, 0, 0) doubles to (2, 0, 0) and moves by (10, 20, 30) to (12, 20, 30). Zero
  // angles point the light along +z, and that direction must stay (0, 0, 1) rather than become (0,
  // 0, 2) or take on the scene's offset.
  CLight light(ValueList{Array({1, 0, 0}), Array({0, 0, 0})});
  value ignored;
  light.setType(ignored, &started_.root, ValueList{value(CLight::kLightDirectional)});
  const gfx::Light device = light.BuildDeviceLight();
  EXPECT_EQ(device.type, gfx::LightType::Directional);
  EXPECT_FLOAT_EQ(device.direction.x, 0.0f);
  EXPECT_FLOAT_EQ(device.direction.y, 0.0f);
  EXPECT_FLOAT_EQ(device.direction.z, 1.0f);
  EXPECT_FLOAT_EQ(device.position.x, 12.0f);
  EXPECT_FLOAT_EQ(device.position.y, 20.0f);
  EXPECT_FLOAT_EQ(device.position.z, 30.0f);
}

TEST_F(SceneObjectsTest, TheLinearAttenuationFallsWithTheSquareOfTheScale) {
  CLight light(ValueList{});
  Set(&CScriptObject::SetAttenuation, light, value(0.5));
  EXPECT_FLOAT_EQ(light.BuildDeviceLight().attenuation1, 0.5f);
  EXPECT_FLOAT_EQ(light.BuildDeviceLight().attenuation0, 0.0f);
  // The light was given its attenuation before the scale changed, so the new result shows that the
  // scale is read when the device light is built: 0.5 / (2 * 2) = 0.125.
  Set(&CScriptObject::SetScale, scene_, value(2.0));
  EXPECT_FLOAT_EQ(light.BuildDeviceLight().attenuation1, 0.125f);
  Set(&CScriptObject::SetAttenuation, light, value(0.0));
  // The constant term is 1 only when there is no linear one. With both at 0 the attenuation
  // divisor would be 0.
  EXPECT_FLOAT_EQ(light.BuildDeviceLight().attenuation0, 1.0f);
}

// VRML is right-handed and unscaled, like every other exported node.
TEST_F(SceneObjectsTest, LightVrmlStandsAtTheWorldPlaceWithZNegatedAndUnscaled) {
  // Scale and offset are set so that a leak into the export would show: the device position of
  // this light would be (7, 9, 11), while the node must say 1 2 -3. The attenuation likewise stays
  // 0.5 instead of 0.125.
  Set(&CScriptObject::SetScale, scene_, value(2.0));
  Set(&CScriptObject::SetPosition, scene_, Array({5, 5, 5}));
  CLight spot(ValueList{Array({1, 2, 3}), Array({0, 0, 0})});
  value ignored;
  spot.setType(ignored, &started_.root, ValueList{value(CLight::kLightSpot)});
  Set(&CScriptObject::SetAttenuation, spot, value(0.5));
  ObjectIdSet written;
  std::ostringstream out;
  // The second argument is the indent depth: 1 puts one tab before the node and two before its
  // fields, and the 0 used for the point light below puts none before the node.
  spot.WriteVrml(out, 1, written, spot.ownerScopeId);
  EXPECT_EQ(out.str(),
            "\tSpotLight {\n"
            "\t\tcolor 1 1 1\n"
            "\t\tdirection 0 0 -1\n"
            "\t\tlocation 1 2 -3\n"
            "\t\tattenuation 0 0.5 0\n"
            "\t\tradius 200000}\n");
  // A point light without attenuation writes no attenuation line; a light of another scope nothing.
  CLight point(ValueList{Numbers({0, 1, 0})});
  std::ostringstream pointOut;
  ObjectIdSet pointWritten;
  point.WriteVrml(pointOut, 0, pointWritten, point.ownerScopeId);
  // The light keeps the type it was created with, which is a point light. Negating its z of 0
  // gives a negative zero, which the stream prints as -0.
  EXPECT_EQ(pointOut.str(), "PointLight {\n\tcolor 1 1 1\n\tlocation 0 1 -0\n\tradius 200000}\n");
  std::ostringstream otherScope;
  CLight other(ValueList{});
  ObjectIdSet otherWritten;
  // The scope id differs by one from the light's own, which is enough to leave the stream
  // untouched.
  other.WriteVrml(otherScope, 0, otherWritten, other.ownerScopeId + 1);
  EXPECT_EQ(otherScope.str(), "");
}

TEST_F(SceneObjectsTest, DefaultLightsKeepsTheShadowLightCountGivenWithAnIntensity) {
  // The arguments are the on switch, the shadow light count and the intensity; the call returns
  // the switch as a number. A count of 0 is a valid setting and must not be taken for a missing
  // argument.
  EXPECT_EQ(DefaultLights({value(1), value(0), value(0.5)}).ToInt(), 1);
  EXPECT_EQ(scene_.ShadowLightCount(), 0);
  EXPECT_FLOAT_EQ(scene_.LightIntensity(), 0.5f);
  // An intensity outside 0..1 is clamped, not refused: 7.0 becomes 1 here and -1.0 becomes 0
  // below. The count, in contrast, raises an error when out of range.
  DefaultLights({value(1), value(3), value(7.0)});
  EXPECT_EQ(scene_.ShadowLightCount(), 3);
  EXPECT_FLOAT_EQ(scene_.LightIntensity(), 1.0f);
  DefaultLights({value(1), value(2), value(-1.0)});
  EXPECT_FLOAT_EQ(scene_.LightIntensity(), 0.0f);
  // Without arguments the call switches the default lights off and returns 0.
  EXPECT_EQ(DefaultLights({}).ToInt(), 0);
  EXPECT_FALSE(scene_.DefaultLightsOn());
}

TEST_F(SceneObjectsTest, ARefusedDefaultLightsCallChangesNothing) {
  // The lights must start on, or the checks after the refused calls would prove nothing, since
  // both calls ask for them to be off.
  ASSERT_TRUE(scene_.DefaultLightsOn());
  EXPECT_EQ(ErrorText([&] { DefaultLights({value(0), value(4)}); }),
            L"E155: scene.defaultLights: argument 2 should be in range 0..3");
  EXPECT_TRUE(scene_.DefaultLightsOn());
  // 2 is the count after a reset, so the refused 4 was neither stored nor clamped to 3.
  EXPECT_EQ(scene_.ShadowLightCount(), 2);
  EXPECT_THROW(DefaultLights({value(0), value(-1)}), CError);
  EXPECT_TRUE(scene_.DefaultLightsOn());
}

// Gravity starts from a single-precision constant; a run's reset makes it exact.
TEST_F(SceneObjectsTest, GravityIsFloatBeforeTheFirstResetAndExactAfterIt) {
  // The fixture's own scene has already been reset, so the starting value can only be seen on a
  // new one. The comparisons are exact: the float nearest to -9.81, widened to double, is not the
  // double -9.81.
  CScene fresh;
  EXPECT_EQ(fresh.GetGravityVector().y, static_cast<double>(-9.81f));
  fresh.Reset();
  EXPECT_EQ(fresh.GetGravityVector().y, -9.81);
}

// The scale, a light's attenuation and a body's sharpness are kept in single precision: a value
// that becomes 0 there where 0 is refused, or infinite, or is no number, is refused with the
// setter's usual error and leaves the member as it was; the ends of the float range are kept.
TEST_F(SceneObjectsTest, AValueThatSinglePrecisionTurnsIntoZeroOrInfinityIsRefused) {
  using Setter = value& (CScriptObject::*)(value&, const value&, bool);
  using Getter = value& (CScriptObject::*)(value&);
  CLight light(ValueList{});
  CVB body;
  // One row per property, so the same loops cover all three. The values in before (2, 0.5 and
  // 12.5) are exact in single precision, which lets the read-back be compared with EXPECT_EQ.
  struct Member {
    CScriptObject& object;
    Setter set;
    Getter get;
    double before;
    const wchar_t* error;
  };
  const Member scale{scene_, &CScriptObject::SetScale, &CScriptObject::GetScale, 2.0,
                     L"E117: scale should be positive"};
  const Member attenuation{light, &CScriptObject::SetAttenuation, &CScriptObject::GetAttenuation, 0.5,
                           L"E117: attentuation should be positive"};
  const Member sharpness{body, &CScriptObject::SetSharpness, &CScriptObject::GetSharpness, 12.5,
                         L"E117: sharpness should be positive"};
  const auto read = [](const Member& m) {
    value result;
    return (m.object.*m.get)(result).ToDouble();
  };
  // 1e-300 and 1e-46 are positive doubles that round to 0 as floats, the smallest positive float
  // being about 1.4e-45. 1e39 and 1e300 exceed the largest float, about 3.4e38, and become
  // infinite. A check made on the double alone would let them through. NaN fails every ordered
  // comparison, so a plain test for being below 0 would miss it.
  const struct {
    const Member& member;
    double written;
  } refused[] = {
      {scale, 1e-300},      {scale, 1e-46},                {scale, 1e300},
      {attenuation, 1e300}, {attenuation, std::nan("")}, {sharpness, 1e39}, {sharpness, std::nan("")},
  };
  for (const auto& c : refused) {
    // The known value is written again for each case, so no case depends on what the one before it
    // left behind.
    Set(c.member.set, c.member.object, value(c.member.before));
    EXPECT_EQ(ErrorText([&] { Set(c.member.set, c.member.object, value(c.written)); }), c.member.error)
        << c.written;
    EXPECT_EQ(read(c.member), c.member.before) << c.written;
  }
  // 1e-38 lies below the smallest normal float, about 1.18e-38, but is still held as a subnormal,
  // and 3e38 is just under the upper end. What is read back is the float's value widened to
  // double, not the double that was written.
  const struct {
    const Member& member;
    double written;
    double read;
  } kept[] = {
      {scale, 1e-38, static_cast<double>(1e-38f)},
      {scale, 3e38, static_cast<double>(3e38f)},
      // 0 is an attenuation and a sharpness: a value too small for single precision becomes it.
      {attenuation, 1e-300, 0.0},
      {sharpness, 1e-300, 0.0},
  };
  for (const auto& c : kept) {
    Set(c.member.set, c.member.object, value(c.written));
    EXPECT_EQ(read(c.member), c.read) << c.written;
  }
}

// The render window as the main frame's Render pane reports it, and what it was asked to do.
class FakeRenderPane : public IRenderPane {
public:
  // Left and top are not 0 and the sides differ, so swapped coordinates, or a right edge taken for
  // a width, would show in the results. The size is 330 - 10 = 320 by 260 - 20 = 240.
  bool GetClientRect(int& left, int& top, int& right, int& bottom) override {
    left = 10, top = 20, right = 330, bottom = 260;
    return true;
  }
  void MoveTo(int x, int y) override { calls.push_back(L"move " + std::to_wstring(x) + L" " + std::to_wstring(y)); }
  void ResizeClient(int width, int height) override {
    calls.push_back(L"size " + std::to_wstring(width) + L" " + std::to_wstring(height));
  }
  void StartCapture(const std::wstring& file, int framesPerSecond) override {
    calls.push_back(L"record " + file + L" " + std::to_wstring(framesPerSecond));
  }
  void StopCapture() override { calls.push_back(L"stop"); }
  // One log for all kinds of calls, so a test can check their order as well as their arguments.
  std::vector<std::wstring> calls;
};

class SceneWindowTest : public SceneObjectsTest {
protected:
  SceneWindowTest() {
    CMutexLock lock(g_renderViewMutex);
    // The pointer is program-wide and shared under the render view mutex. The destructor clears it
    // before pane_ is destroyed and before the base fixture resets the scene, so it does not
    // dangle during that reset.
    g_renderPane = &pane_;
  }
  ~SceneWindowTest() override {
    CMutexLock lock(g_renderViewMutex);
    g_renderPane = nullptr;
  }
  std::wstring Get(value& (CScriptObject::*getter)(value&)) {
    value result;
    (scene_.*getter)(result);
    return result.ToString();
  }
  FakeRenderPane pane_;
};

// The getters answer in the order the setters take: x (left) before y (top).
TEST_F(SceneWindowTest, WindowGettersAnswerInTheSettersOrder) {
  EXPECT_EQ(Get(&CScriptObject::GetWindowPos), L"{10, 20}");
  EXPECT_EQ(Get(&CScriptObject::GetWindowRect), L"{10, 20, 330, 260}");
  EXPECT_EQ(Get(&CScriptObject::GetWindowSize), L"{320, 240}");
  // Setting the rectangle reaches the pane as two calls, a move to the left top corner and then a
  // resize to 320 by 240; setting the position alone gives just a move.
  Set(&CScriptObject::SetWindowRect, scene_, Array({10, 20, 330, 260}));
  Set(&CScriptObject::SetWindowPos, scene_, Array({5, 6}));
  EXPECT_EQ(pane_.calls, (std::vector<std::wstring>{L"move 10 20", L"size 320 240", L"move 5 6"}));
}

TEST_F(SceneWindowTest, BadWindowPlacementsAndFrameRatesAreRefusedBeforeAnythingMoves) {
  // The right edge 5 lies left of the left edge 10, a width of -5. The move half of the placement
  // would be valid by itself, so the width has to be checked before the pane is moved.
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetWindowRect, scene_, Array({10, 20, 5, 260})); }),
            L"E117: windowRect should be positive");
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetWindowSize, scene_, Array({0, 20})); }),
            L"E117: windowSize should be positive");
  EXPECT_EQ(ErrorText([&] { Set(&CScriptObject::SetWindowPos, scene_, Array({1, 2, 3})); }),
            L"E137: windowPos: vector of 3 elements expected");
  value ignored;
  EXPECT_EQ(ErrorText([&] { scene_.record(ignored, &started_.root, {value(L"a.avi"), value(0)}); }),
            L"E116: record: argument 2: frames per second should be positive");
  // The log covers all four refused calls: no move, no resize and no capture came through.
  EXPECT_TRUE(pane_.calls.empty());
  // With a file name alone the recording runs at 15 frames per second, and a call without
  // arguments stops it.
  scene_.record(ignored, &started_.root, {value(L"a.avi")});
  scene_.record(ignored, &started_.root, {});
  EXPECT_EQ(pane_.calls, (std::vector<std::wstring>{L"record a.avi 15", L"stop"}));
}

TEST_F(SceneObjectsTest, InspectShowsTheSceneItemWithItsLines) {
  FakeInspectTree tree;
  std::vector<CScriptObject*> expanding;
  const InspectItem item = scene_.AddInspectItems(tree, 0, L"", expanding, 0, true);
  // The fixture has reset the scene and this test changes nothing, so the lines show the reset
  // values, including the exact -9.81 for gravity. The list comparison fixes the order and number
  // of the lines as well as their text; colours appear as eight hex digits.
  EXPECT_EQ(tree.At(item).text, L"scene");
  EXPECT_EQ(tree.ChildTexts(item),
            (std::vector<std::wstring>{L"backColor = FFC0C0C0", L"ambientColor = 00000000", L"camera = {0, 0, 0}",
                                       L"lookAt = {0, 0, 0}", L"gravity = {0, -9.81, 0}", L"scale = 1"}));
}

}  // namespace
