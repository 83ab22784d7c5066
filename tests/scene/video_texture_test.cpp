// Video textures at a real device (under Xvfb): what play, recording and replay leave in the
// texture's texels, with videos written by the program's own AVI writer; the run's abort ending
// the wait for a frame; and scripts that make and step a video in a run with a render view.
#include "scene/video_texture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "interp/execution_control.h"
#include "platform/sync/sync.h"
#include "platform/video/video_frame.h"
#include "scene/render_view.h"
#include "scene/vertex_buffer_pool.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "tests/interp/execution_test_host.h"
#include "tests/platform/video/test_video_writer.h"
#include "tests/platform/video/video_test_files.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

namespace gfx = platform::gfx;
using platform::video::testing::FrameColour;

constexpr int VT_STOP = 0, VT_PLAY = 1, VT_NEXT = 3, VT_PREV = 4, VT_REWIND = 5, VT_LOOP = 256;

// Lets the tests read the device texture.
class TestVideoTexture : public CVideoTexture {
public:
  using CVideoTexture::CVideoTexture;
  std::shared_ptr<gfx::Texture> DeviceTexture() {
    CMutexLock lock(g_renderListMutex);
    return texture_;
  }
};

class VideoTextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    gfx::PresentParameters params;
    params.backBufferWidth = 16;
    params.backBufferHeight = 16;
    device_ = gfx::Device::Create(params, gfx::CreateOptions{}, &error);
    ASSERT_TRUE(device_) << "no graphics device: " << error;
    path_ = files_.Path("video.avi");
    ASSERT_TRUE(platform::video::testing::WriteTestVideo(path_, {}));
  }
  void TearDown() override {
    for (TestVideoTexture* texture : textures_) texture->Destroy();
    if (device_) device_->ReleaseRenderThread();
  }

  // A video texture of the file, restored at the device as the render view does.
  TestVideoTexture& Make(const std::string& path) {
    auto* texture = new TestVideoTexture(std::wstring(path.begin(), path.end()), L"video.avi");
    textures_.push_back(texture);
    CMutexLock lock(g_renderListMutex);
    texture->RestoreDeviceObjects(device_.get());
    return *texture;
  }
  static value Play(CVideoTexture& texture, ValueList args) {
    value result;
    texture.play(result, nullptr, args);
    return result;
  }
  // The texel at (x, y) of the device texture. Read under the render list's mutex, as the render
  // thread does: the player's thread holds the texture locked while it copies a frame into it.
  static std::uint32_t Texel(TestVideoTexture& texture, int x = 0, int y = 0) {
    const auto device = texture.DeviceTexture();
    CMutexLock lock(g_renderListMutex);
    gfx::LockedRect locked;
    const gfx::Result result = device->LockRect(0, &locked);
    EXPECT_EQ(result, gfx::Result::Ok);
    if (result != gfx::Result::Ok) return 0;
    const auto* row = static_cast<const std::uint8_t*>(locked.bits) + static_cast<std::size_t>(y) * locked.pitch;
    const std::uint32_t texel = reinterpret_cast<const std::uint32_t*>(row)[x];
    device->UnlockRect(0);
    return texel;
  }
  static std::wstring ErrorOf(CVideoTexture& texture, ValueList args) {
    try {
      Play(texture, std::move(args));
    } catch (const CError& e) {
      return e.GetMessage();
    }
    return L"";
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  platform::video::testing::ScratchFolder files_;
  std::string path_;
  std::unique_ptr<gfx::Device> device_;
  std::vector<TestVideoTexture*> textures_;
};

constexpr double kStep = 1.0 / 15;

TEST_F(VideoTextureTest, PlayWithoutModeOrStepRaisesItsErrors) {
  TestVideoTexture& video = Make(path_);
  EXPECT_NE(ErrorOf(video, {}).find(L"E110: play: 1 or 2 arguments expected"), std::wstring::npos);
  EXPECT_NE(ErrorOf(video, {value(VT_NEXT)}).find(L"E303: Next step needs timestep as second argument"),
            std::wstring::npos);
  EXPECT_NE(ErrorOf(video, {value(VT_PREV)}).find(L"E304: Prev step needs timestep as second argument"),
            std::wstring::npos);
}

TEST_F(VideoTextureTest, SteppingShowsTheFrameAtEachTruncatedStep) {
  TestVideoTexture& video = Make(path_);
  ASSERT_TRUE(video.DeviceTexture());
  EXPECT_EQ(video.DeviceTexture()->Width(), 16u);
  struct Case {
    ValueList args;
    double seconds;  // the position play returns (the ten frames last 0.6666667 s)
    int frame;       // the frame the texture then shows
  };
  const std::vector<Case> cases = {
      {{value(VT_NEXT), value(kStep)}, 0.0666666, 1},
      {{value(VT_NEXT), value(kStep)}, 0.1333332, 2},
      {{value(VT_PREV), value(kStep)}, 0.0666666, 1},
      {{value(VT_PREV), value(1.0)}, 0.0, 0},                      // before the start: the start
      {{value(VT_PREV | VT_LOOP), value(kStep)}, 0.6000001, 9},    // looping: one step before the end
      {{value(VT_NEXT), value(kStep)}, 0.6000001, 9},              // past the end: stays
      {{value(VT_NEXT | VT_LOOP), value(kStep)}, 0.0, 0},          // looping: the start
      {{value(VT_NEXT), value(7 * kStep)}, 0.4666666, 7},
      {{value(VT_REWIND)}, 0.0, 0},
  };
  for (const Case& c : cases) {
    const value result = Play(video, c.args);
    EXPECT_LT(std::abs(result.ToDouble() - c.seconds), 1e-9) << c.seconds;
    EXPECT_EQ(Texel(video), FrameColour(c.frame)) << c.seconds;
  }
}

TEST_F(VideoTextureTest, StepsAreRecordedAndReplayShowsTheirFrames) {
  TestVideoTexture& video = Make(path_);
  std::vector<RecordedFrame> frames;
  auto record = [&] {
    frames.emplace_back();
    video.RecordChanges(frames.back());
  };
  Play(video, {value(VT_NEXT), value(kStep)});
  record();
  Play(video, {value(VT_NEXT), value(3 * kStep)});
  record();
  // A step past the end changes nothing and records nothing.
  Play(video, {value(VT_NEXT), value(100.0)});
  record();
  Play(video, {value(VT_REWIND)});
  record();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].records.size(), 1u);
  EXPECT_EQ(frames[1].records.size(), 1u);
  EXPECT_TRUE(frames[2].records.empty());
  ASSERT_EQ(frames[3].records.size(), 1u);

  // Replaying on a second texture of the same file shows the same frames.
  TestVideoTexture& replay = Make(path_);
  const int expected[] = {1, 4, -1, 0};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (const auto& r : frames[i].records) replay.ApplyRecord(*r);
    if (expected[i] >= 0) {
      EXPECT_EQ(Texel(replay), FrameColour(expected[i])) << i;
    }
  }
  EXPECT_EQ(replay.StreamPosition(), 0);
}

TEST_F(VideoTextureTest, TheTopOfTheVideoIsTheTopOfTheTexture) {
  platform::video::testing::TestVideo video;
  video.frames = 2;
  video.paint = [](int) {
    auto frame = platform::video::testing::SolidFrame(16, 8, 0xFF0000FFu);
    std::fill(frame.pixels.begin(), frame.pixels.begin() + 16 * 4, 0xFFFFFF00u);
    return frame;
  };
  const std::string path = files_.Path("halves.avi");
  ASSERT_TRUE(platform::video::testing::WriteTestVideo(path, video));
  TestVideoTexture& texture = Make(path);
  Play(texture, {value(VT_REWIND)});
  EXPECT_EQ(Texel(texture, 3, 0), 0xFFFFFF00u);
  EXPECT_EQ(Texel(texture, 3, 3), 0xFFFFFF00u);
  EXPECT_EQ(Texel(texture, 3, 4), 0xFF0000FFu);
  EXPECT_EQ(Texel(texture, 3, 7), 0xFF0000FFu);
}

TEST_F(VideoTextureTest, PlayingWithLoopStartsAgainAtTheEnd) {
  TestVideoTexture& video = Make(path_);
  Play(video, {value(VT_PLAY | VT_LOOP)});
  // Apply the texture as the render thread does each frame until the video has come round.
  bool sawLast = false;
  bool cameRound = false;
  for (int n = 0; n < 300 && !cameRound; ++n) {
    {
      CMutexLock lock(g_renderListMutex);
      video.ApplyTexture(device_.get(), 0, false);
    }
    const std::uint32_t texel = Texel(video);
    if (texel == FrameColour(9)) sawLast = true;
    if (sawLast && texel == FrameColour(0)) cameRound = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(cameRound);
  Play(video, {value(VT_STOP)});
}

TEST_F(VideoTextureTest, AVideoThatDoesNotPlayStaysWithoutTextureAndPlayDoesNothing) {
  std::vector<char> bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string truncated = files_.Path("truncated.avi");
  std::ofstream(truncated, std::ios::binary).write(bytes.data(), 200);
  for (const std::string& path : {truncated, std::string()}) {
    TestVideoTexture& video = Make(path);
    EXPECT_FALSE(video.HasDeviceTexture()) << path;
    EXPECT_EQ(Play(video, {value(VT_NEXT), value(kStep)}).GetType(), value::kEmpty) << path;
    EXPECT_EQ(Play(video, {value(VT_PLAY)}).GetType(), value::kEmpty) << path;
    RecordedFrame frame;
    video.RecordChanges(frame);
    EXPECT_TRUE(frame.records.empty()) << path;
  }
}

// --- In a render view ---------------------------------------------------------------------------

class VideoTextureViewTest : public ::testing::Test {
protected:
  VideoTextureViewTest() {
    CreateVertexBufferPool();
    view_.OnCreate();
    view_.OnSize(16, 16);
    view_.OnStart();
  }
  ~VideoTextureViewTest() override {
    view_.SetAbortEvent(nullptr);
    view_.OnDestroy();
    CVertexBufferPool::Delete(g_vertexBufferPool);
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  platform::video::testing::ScratchFolder files_;
  CRenderView view_;
};

// The frame a step shows is held back (the player's copy waits for g_renderListMutex, which the
// stepping thread holds), so only the view's abort event can end the wait before its 1000 ms.
TEST_F(VideoTextureViewTest, TheViewsAbortEventEndsTheWaitForAVideoFrame) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  const std::string path = files_.Path("video.avi");
  ASSERT_TRUE(platform::video::testing::WriteTestVideo(path, {}));
  platform::Event abort(platform::Event::ResetMode::Manual);
  enum class Given { BeforeAdding, AfterAdding, Withdrawn };
  for (Given given : {Given::BeforeAdding, Given::AfterAdding, Given::Withdrawn}) {
    SCOPED_TRACE(static_cast<int>(given));
    // Destroy deletes it.
    CVideoTexture& video = *new CVideoTexture(std::wstring(path.begin(), path.end()), L"video.avi");
    if (given == Given::BeforeAdding) view_.SetAbortEvent(&abort);
    {
      CMutexLock viewLock(g_renderViewMutex);
      view_.AddObject(&video);
    }
    if (given != Given::BeforeAdding) view_.SetAbortEvent(&abort);
    if (given == Given::Withdrawn) view_.SetAbortEvent(nullptr);
    value result;
    // The first step pauses the player on its frame; the second is the one held back. The abort
    // comes between them, so the player is idle when the second step starts.
    abort.Reset();
    video.play(result, nullptr, {value(VT_NEXT), value(kStep)});
    abort.Set();
    const auto start = std::chrono::steady_clock::now();
    {
      CMutexLock listLock(g_renderListMutex);
      video.play(result, nullptr, {value(VT_NEXT), value(kStep)});
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (given == Given::Withdrawn) {
      EXPECT_GE(waited, std::chrono::milliseconds(900));
    } else {
      EXPECT_LT(waited, std::chrono::milliseconds(500));
    }
    {
      CMutexLock viewLock(g_renderViewMutex);
      view_.RemoveObject(&video);
    }
    view_.SetAbortEvent(nullptr);
    video.Destroy();
  }
}

class VideoTextureRunTest : public VideoTextureViewTest {
protected:
  ~VideoTextureRunTest() override { control_.reset(); }
  // Runs the script beside the test video; the output pane's text.
  std::wstring Run(const std::wstring& script) {
    EXPECT_TRUE(platform::video::testing::WriteTestVideo((folder_.Path() / "video.avi").string(), {}));
    const std::int32_t document = host_.GetFileIndex(folder_.Write("run.orx", script));
    EXPECT_TRUE(control_->Start(document));
    EXPECT_TRUE(control_->WaitForRunEnd(30000));
    return host_.PaneText(kOutputPane);
  }
  // The run's video textures.
  std::vector<CVideoTexture*> VideoTextures() {
    std::vector<CVideoTexture*> found;
    const CRootContext& root = control_->GetRootContext();
    for (std::int32_t id = 1; id < 1000; ++id)
      if (auto* video = dynamic_cast<CVideoTexture*>(root.FindObject(id))) found.push_back(video);
    return found;
  }

  CTempFolder folder_;
  CTestExecutionHost host_;
  ScopedMainFrame hostFrame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

TEST_F(VideoTextureRunTest, AScriptStepsAVideoBesideItAndNeedsTheStepsLength) {
  ASSERT_NE(view_.GetDevice(), nullptr) << "a display is needed (xvfb-run)";
  const std::wstring output = Run(
      L"var v = VideoTexture(\"video.avi\");\n"
      L"var r = v.play(VT_NEXT, 1.0/15);\n"
      L"print(abs(r - 0.0666666) < 1e-9, newline);\n"
      L"v.play(VT_NEXT);\n");
  EXPECT_NE(output.find(L"\r\n1\r\n"), std::wstring::npos) << output;
  EXPECT_NE(output.find(L"(4, "), std::wstring::npos) << output;
  EXPECT_NE(output.find(L"E303: Next step needs timestep as second argument"), std::wstring::npos) << output;
  // The view took the video as a resource and the first restore opened it.
  const std::vector<CVideoTexture*> videos = VideoTextures();
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_TRUE(videos[0]->HasDeviceTexture());
  EXPECT_EQ(videos[0]->StreamPosition(), 666666);
}

}  // namespace
