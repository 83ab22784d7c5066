// What a frame shows on a real device (under Xvfb): the background, a drawn box lit only by the
// scene's ambient colour, an arrow seen from behind; the frame-wait handshake with its abort; and
// runs and replays of scripts whose WaitFrame has the view draw.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "interp/builtin_functions.h"
#include "interp/execution_control.h"
#include "scene/arrow.h"
#include "scene/mesh_vb.h"
#include "scene/render_view.h"
#include "scene/scene.h"
#include "script/global_mutexes.h"
#include "tests/interp/execution_test_host.h"
#include "tests/scene/box_facets.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"
#include "tests/support/temp_folder.h"

namespace {

namespace gfx = platform::gfx;
using namespace std::chrono_literals;

// Expected pixels below depend on this size: the centre is pixel (32, 24), and the arrow's radius
// in pixels is worked out for 48 rows.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// A box of half edge h drawn from the twelve triangles of its facets.
class TestBox : public CMeshVB {
public:
  // The count must equal what BuildGeometry writes. Corners are not shared between triangles, so
  // twelve facets take 3 * 12 = 36 vertices.
  explicit TestBox(double h) : facets_(BoxFacets({-h, -h, -h}, {h, h, h})) {
    SetVertexCount(static_cast<std::uint32_t>(3 * facets_.size()));
  }
  std::wstring AsTypeName() override { return L"TestBox"; }
  // Fills exactly the vertices announced in the constructor, in facet order. All three corners of
  // a triangle carry the facet's own normal, so each face is flat and edges are not smoothed.
  void BuildGeometry(DrawnVertex* out) override {
    for (const MeshFacetRecord& facet : facets_) {
      for (const auto& v : facet.vertex) {
        *out++ = {{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)},
                  {static_cast<float>(facet.nx), static_cast<float>(facet.ny), static_cast<float>(facet.nz)}};
      }
    }
  }
  void Draw(gfx::Device* device) override {
    if (!IsVisible()) return;
    PrepareDraw(device);
    // The last argument counts triangles, not vertices: 12 for the 36 vertices that start at
    // BaseVertex().
    device->DrawPrimitive(gfx::PrimitiveType::TriangleList, BaseVertex(), static_cast<std::uint32_t>(facets_.size()));
  }

private:
  std::vector<MeshFacetRecord> facets_;
};

class FrameDrawingTest : public ::testing::Test {
protected:
  // The vertex buffer pool is made before the view starts, and the view has its size before
  // OnStart. The destructor goes the other way: view first, pool last.
  FrameDrawingTest() {
    CreateVertexBufferPool();
    scene_.Reset();
    view_.OnCreate();
    view_.OnSize(kWidth, kHeight);
    view_.OnStart();
    view_.SetScene(&scene_);
  }
  // Some tests have already called OnDestroy on the view themselves, so it has to bear a second
  // call here.
  ~FrameDrawingTest() override {
    view_.OnDestroy();
    scene_.Reset();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }

  // The view is given a bare pointer to an object that is local to the test. Each test must
  // therefore call Remove, or destroy the view, before that object goes out of scope.
  void Add(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.AddObject(&object);
  }
  void Remove(CGraphicObject& object) {
    CMutexLock lock(g_renderViewMutex);
    view_.RemoveObject(&object);
  }
  void Set(value& (CScriptObject::*setter)(value&, const value&, bool), CScriptObject& object, const value& v) {
    value ignored;
    (object.*setter)(ignored, v, false);
  }
  // With the lights off, only the ambient term colours a surface, which lets tests compare pixels
  // exactly instead of within a tolerance.
  void DefaultLightsOff() {
    value ignored;
    scene_.defaultLights(ignored, nullptr, {value(std::int32_t{0})});
  }
  // The picture of a frame drawn after everything set so far.
  platform::Image Frame() {
    CMutexLock lock(g_renderViewMutex);
    // The wait has to come first: the image read next is the presented one, so without a new frame
    // it would show the state before the latest changes.
    view_.WaitFrame(false);
    return view_.GetPresentedImage();
  }
  // Packs the bytes as red, green, blue under a full alpha, whatever the picture's own alpha is:
  // 0x30, 0x60, 0x90 give 0xFF306090, directly comparable with a script colour.
  static std::uint32_t Argb(const platform::Image& picture, int x, int y) {
    const std::uint8_t* p = picture.Pixel(x, y);
    return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
  }

  FakeMainFrame frame_;
  // Members are built in this order and destroyed in reverse, so the main frame is in place for
  // the whole life of the scene and the view.
  ScopedMainFrame scopedFrame_{frame_};
  // Vector values are arrays of a run.
  CStartedRoot started_;
  CScene scene_;
  CRenderView view_;
};

TEST_F(FrameDrawingTest, WithoutObjectsTheFrameIsTheBackgroundColour) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  Set(&CScriptObject::SetBackColor, scene_, value(static_cast<std::int32_t>(0xFF306090)));
  const platform::Image picture = Frame();
  // Nine samples: columns 0, 32 and 63 on rows 0, 24 and 47, which covers the corners, the edge
  // middles and the centre.
  for (int y : {0, static_cast<int>(kHeight) / 2, static_cast<int>(kHeight) - 1})
    for (int x : {0, static_cast<int>(kWidth) / 2, static_cast<int>(kWidth) - 1})
      EXPECT_EQ(Argb(picture, x, y), 0xFF306090u) << x << ", " << y;
}

TEST_F(FrameDrawingTest, ABoxWithoutLightsShowsExactlyTheAmbientColourAmidTheBackground) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  DefaultLightsOff();
  // The box keeps its default material, so the test also relies on that material's ambient being
  // white; any other value would scale the 0xFF336699 expected at the centre.
  Set(&CScriptObject::SetAmbient, scene_, value(static_cast<std::int32_t>(0xFF336699)));
  Set(&CScriptObject::SetBackColor, scene_, value(static_cast<std::int32_t>(0xFF000000)));
  TestBox box(10.0);
  Add(box);
  const platform::Image picture = Frame();
  EXPECT_EQ(Argb(picture, kWidth / 2, kHeight / 2), 0xFF336699u);
  EXPECT_EQ(Argb(picture, 0, 0), 0xFF000000u);
  EXPECT_EQ(Argb(picture, kWidth - 1, kHeight - 1), 0xFF000000u);
  // Moved out of sight by the script thread, it is gone from the next frame.
  Set(&CScriptObject::SetPosition, box, NumberArray({1000, 0, 0}));
  EXPECT_EQ(Argb(Frame(), kWidth / 2, kHeight / 2), 0xFF000000u);
  Remove(box);
}

TEST_F(FrameDrawingTest, AnArrowAlongZSeenFromBehindIsAFilledDisk) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  DefaultLightsOff();
  Set(&CScriptObject::SetAmbient, scene_, value(static_cast<std::int32_t>(0xFFFFFFFF)));
  Set(&CScriptObject::SetBackColor, scene_, value(static_cast<std::int32_t>(0xFF000000)));
  // The head is min(40 / 2, 2 * sqrt(200)) = 20 long, so its back ring lies at z 20, which is 120
  // from an eye at z -100. The tip at z 40 points away from the camera, and the shaft's cap at z 0
  // has radius 10 / 3.
  CArrow arrow(ValueList{NumberArray({10, 10, 40})});
  // Diffuse and ambient differ on purpose: with no lights the disk must be pure green, and any red
  // would mean that a light still reaches it.
  Set(&CScriptObject::SetDiffuse, arrow, NumberArray({255, 0, 0}));
  Set(&CScriptObject::SetAmbient, arrow, NumberArray({0, 255, 0}));
  Add(arrow);
  const platform::Image picture = Frame();
  // The head's rim, 10 from the axis at a distance of 120, is about 5 pixels from the centre on a
  // 48-pixel height; the shaft's cap nearer the camera fills the middle of the ring.
  const int cx = kWidth / 2;
  const int cy = kHeight / 2;
  // Samples keep clear of the rim at about 5 pixels: the inner ones are at most 3 away and the
  // outer ones 9, so rounding at the edge cannot decide the result.
  const std::vector<std::pair<int, int>> inside{{0, 0}, {1, 1}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}, {2, 2}};
  for (const auto& [dx, dy] : inside)
    EXPECT_EQ(Argb(picture, cx + dx, cy + dy), 0xFF00FF00u) << dx << ", " << dy;
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{9, 0}, {0, 9}, {-9, 0}, {0, -9}})
    EXPECT_EQ(Argb(picture, cx + dx, cy + dy), 0xFF000000u) << dx << ", " << dy;
  Remove(arrow);
}

// --- The frame-wait handshake ----------------------------------------------------------------------

TEST_F(FrameDrawingTest, TheFrameWaitIsOneWithAViewAndZeroWithout) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  const std::uint64_t before = view_.PresentedFrames();
  EXPECT_EQ(WaitRenderFrame(true), 1);
  EXPECT_GT(view_.PresentedFrames(), before);
  // A script's wait leaves the view's rendering switched off; the replay test below finds it on
  // again once a replay has ended.
  EXPECT_FALSE(view_.IsRenderingEnabled());
  view_.OnDestroy();
  EXPECT_EQ(WaitRenderFrame(true), 0);
}

// A drawable whose drawing takes until the test lets it finish.
class StuckDrawable : public CRenderObject {
public:
  std::wstring AsTypeName() override { return L"StuckDrawable"; }
  void Draw(gfx::Device*) override {
    // Tells the test that drawing has begun, then blocks the drawing thread. The ten-second limit
    // keeps a failed test from hanging forever.
    drawing.Set();
    finish.Wait(10000);
  }
  // Manual reset keeps both events set, so a signal sent before the wait is not lost and a later
  // Draw passes straight through.
  platform::Event drawing{platform::Event::ResetMode::Manual};
  platform::Event finish{platform::Event::ResetMode::Manual};
};

TEST_F(FrameDrawingTest, TheAbortEventEndsTheWaitForAFrame) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  StuckDrawable stuck;
  Add(stuck);
  platform::Event abort(platform::Event::ResetMode::Manual);
  view_.SetAbortEvent(&abort);
  std::atomic<bool> returned{false};
  // A plain int is enough: the test reads it only after join, which orders the write before the
  // read.
  int result = 0;
  std::thread script([&] {
    result = WaitRenderFrame(true);
    returned = true;
  });
  ASSERT_EQ(stuck.drawing.Wait(5000), platform::WaitResult::Signalled);
  // Gives a wait that wrongly ends early time to show itself; the frame cannot complete meanwhile,
  // as finish is not set yet.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned);
  const auto aborted = std::chrono::steady_clock::now();
  abort.Set();
  script.join();
  // At once, not at the five-second time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - aborted, 2s);
  // An aborted wait returns the same 1 as a presented frame, so a caller cannot tell them apart by
  // the result.
  EXPECT_EQ(result, 1);
  // Frees the blocked drawing before the view is destroyed. The view must then drop its pointer to
  // the local abort event, and be gone before stuck, which was never removed.
  stuck.finish.Set();
  view_.SetAbortEvent(nullptr);
  view_.OnDestroy();
}

// --- Runs and replays ------------------------------------------------------------------------------

class FrameRunTest : public ::testing::Test {
protected:
  FrameRunTest() {
    CreateVertexBufferPool();
    view_.OnCreate();
    view_.OnSize(kWidth, kHeight);
    view_.OnStart();
  }
  ~FrameRunTest() override {
    // Released by hand because members outlive the destructor's body: otherwise the execution
    // control would still exist when the view and the pool are gone.
    control_.reset();
    view_.OnDestroy();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }
  // Runs a script to its end, at most 30 seconds. It returns void because the ASSERT macros return
  // from the function they stand in.
  void Run(const std::wstring& script) {
    const std::int32_t document = host_.GetFileIndex(folder_.Write("run.orx", script));
    ASSERT_TRUE(control_->Start(document));
    ASSERT_TRUE(control_->WaitForRunEnd(30000));
  }

  CTempFolder folder_;
  // Declared before frame_ and control_, which both take the host when they are constructed.
  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CRenderView view_;
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

TEST_F(FrameRunTest, AScriptsWaitFrameIsZeroDrawsAFrameAndRecordsIt) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  const std::uint64_t before = view_.PresentedFrames();
  Run(L"var a = Arrow({1, 1, 4});\nvar t = Trace(a, {0, 0, 4}, 10);\n"
      L"print(WaitFrame(), newline);\na.move(1, 0, 0);\nWaitFrame(0);\n");
  // The printed result must stand alone on its line, so a 0 inside another number does not match.
  EXPECT_NE(host_.PaneText(kOutputPane).find(L"\r\n0\r\n"), std::wstring::npos) << host_.PaneText(kOutputPane);
  EXPECT_NE(host_.PaneText(kOutputPane).find(L"Evaluation of script ready."), std::wstring::npos);
  EXPECT_GE(view_.PresentedFrames(), before + 2);
  // Two waits drew, yet one frame is recorded: WaitFrame() records, WaitFrame(0) only draws.
  EXPECT_EQ(control_->GetRootContext().GetFrames().size(), 1u);
}

TEST_F(FrameRunTest, AReplayDrawsEachAppliedFrameAndHandsTheViewBackAtItsEnd) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  Run(L"var a = Arrow({1, 1, 4});\nvar t = Trace(a, {0, 0, 4}, 10);\n"
      L"for (var i = 0; i < 5; i++) { a.move(1, 0, 0); WaitFrame(); }\n");
  ASSERT_EQ(control_->GetRootContext().GetFrames().size(), 5u);
  // Counted after the run, so that the five frames the script itself drew do not pass for replayed
  // ones.
  const std::uint64_t before = view_.PresentedFrames();
  control_->SetReplaySpeed(1);
  ASSERT_TRUE(control_->StartReplay());
  ASSERT_TRUE(control_->WaitForReplayEnd(30000));
  EXPECT_GE(view_.PresentedFrames(), before + 5);
  EXPECT_TRUE(view_.IsRenderingEnabled());
}

}  // namespace
