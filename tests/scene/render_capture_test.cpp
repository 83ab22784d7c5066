// AVI capture at a real render view (under Xvfb): the recorded size in the frame's title, the
// frame messages at a capture's start and end, a second start that closes the first file, and a
// full disk that shows its errno and leaves no capture running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scene/render_view.h"
#include "script/global_mutexes.h"
#include "script/source_position.h"
#include "tests/platform/avi/riff_reader.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

class RenderCaptureTest : public ::testing::Test {
protected:
  void Open(std::uint32_t width, std::uint32_t height) {
    view_.OnCreate();
    view_.OnSize(width, height);
    view_.OnStart();
    ASSERT_EQ(view_.GetDeviceState(), platform::gfx::Result::Ok);
    view_.SetTitleHandler([this](const std::wstring& title) { titles_.push_back(title); });
    view_.SetCaptureStateHandler([this](int state) { states_.push_back(state); });
  }
  void TearDown() override {
    view_.OnDestroy();
    SetSourcePosition(-1, -1, -1);
  }

  // A script's frames, asked as WaitFrame asks them; this thread plays the user-interface thread.
  void WaitFrames(int count) {
    for (int i = 0; i < count; ++i) {
      CMutexLock viewLock(g_renderViewMutex);
      view_.WaitFrame(true);
    }
  }
  std::size_t FramesIn(const std::wstring& file) {
    std::string error;
    const auto riff = platform::test::ReadRiff(platform::test::ReadFileBytes(platform::WideToUtf8(file)), &error);
    EXPECT_TRUE(riff) << error;
    const platform::test::RiffChunk* movi = riff ? riff->Find("movi") : nullptr;
    return movi ? movi->children.size() : 0;
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  CTempFolder folder_;
  CRenderView view_;
  std::vector<std::wstring> titles_;
  std::vector<int> states_;
};

// Ten frames of 640 x 480 x 4 bytes are 11.7 MiB: the title says 11.
TEST_F(RenderCaptureTest, TheTitleShowsTheWholeMegabytesWrittenAndReturnsWhenTheCaptureCloses) {
  Open(640, 480);
  view_.RecordToFile(folder_.PathOf("ten.avi"), 15);
  ASSERT_TRUE(view_.IsCapturing());
  EXPECT_EQ(titles_.back(), L"Render output: Recording 0 Mb");
  EXPECT_EQ(states_.back(), 0);
  WaitFrames(10);
  EXPECT_EQ(view_.CaptureTitle(), L"Render output: Recording 11 Mb");
  view_.CloseCapture();
  EXPECT_FALSE(view_.IsCapturing());
  EXPECT_EQ(titles_.back(), L"Render output");
  EXPECT_EQ(states_.back(), 1);
  EXPECT_EQ(FramesIn(folder_.PathOf("ten.avi")), 10u);
  EXPECT_TRUE(frame_.MessageBoxes().empty());
}

TEST_F(RenderCaptureTest, AStartWhileCapturingClosesTheFirstFileWhole) {
  Open(32, 24);
  view_.RecordToFile(folder_.PathOf("first.avi"), 15);
  WaitFrames(2);
  view_.RecordToFile(folder_.PathOf("second.avi"), 30);
  WaitFrames(3);
  view_.CloseCapture();
  EXPECT_EQ(FramesIn(folder_.PathOf("first.avi")), 2u);
  EXPECT_EQ(FramesIn(folder_.PathOf("second.avi")), 3u);
}

TEST_F(RenderCaptureTest, AFullDiskShowsTheErrnoInHexAndLeavesNoCaptureRunning) {
  Open(32, 24);
  view_.RecordToFile(L"/dev/full", 15);
  WaitFrames(1);
  EXPECT_FALSE(view_.IsCapturing());
  const auto boxes = frame_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Capture error");
  // ENOSPC is 28.
  EXPECT_NE(boxes[0].text.find(L"error code = 1c"), std::wstring::npos) << boxes[0].text;
  EXPECT_EQ(titles_.back(), L"Render output");
}

// A capture that cannot start names the record call that asked for it, wherever the script is
// when the start runs.
TEST_F(RenderCaptureTest, AFailedStartNamesTheRecordCall) {
  Open(32, 24);
  const std::wstring missing = folder_.PathOf("missing/x.avi");
  const std::int32_t script = frame_.GetFileIndex(L"rec.orx");
  // The start is posted, as from the script thread, and runs after the script has moved on.
  std::thread([&] {
    SetSourcePosition(script, 3, 7);
    view_.RecordToFile(missing, 15);
    SetSourcePosition(script, 4, 1);
  }).join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (frame_.MessageBoxes().empty() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
  }
  const auto boxes = frame_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // ENOENT is 2.
  EXPECT_EQ(boxes[0].text, L"rec.orx (3, 7): E202: Failed to create file: error code = 2");
  EXPECT_FALSE(view_.IsCapturing());
}

// RIFF sizes are 32-bit: before a frame would take the file past its limit (2 GiB; here two frames
// past the headers) the capture closes with E205, and the file stays whole and readable.
TEST_F(RenderCaptureTest, AFrameThatWouldPassTheSizeLimitClosesTheCaptureAsAWriteError) {
  Open(32, 24);
  const std::wstring probe = folder_.PathOf("probe.avi");
  view_.RecordToFile(probe, 15);
  view_.CloseCapture();
  // The capture takes its name when it closes: without frames it is the headers and an empty
  // index list (8 bytes).
  const std::uint64_t headers = std::filesystem::file_size(platform::WideToUtf8(probe)) - 8;
  constexpr std::uint64_t kFrameChunk = 8 + 32 * 24 * 4;
  constexpr std::uint64_t kIndexEntry = 16;
  view_.SetCaptureSizeLimit(headers + 2 * (kFrameChunk + kIndexEntry) + 8 + kFrameChunk / 2);
  const std::wstring file = folder_.PathOf("limited.avi");
  // The record call's position, and the script gone on elsewhere before the failing frame.
  const std::int32_t script = frame_.GetFileIndex(L"rec.orx");
  SetSourcePosition(script, 2, 9);
  view_.RecordToFile(file, 15);
  SetSourcePosition(script, 5, 1);
  WaitFrames(2);
  EXPECT_TRUE(view_.IsCapturing());
  EXPECT_TRUE(frame_.MessageBoxes().empty());
  WaitFrames(1);
  EXPECT_FALSE(view_.IsCapturing());
  const auto boxes = frame_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Capture error");
  // EFBIG is 27.
  EXPECT_EQ(boxes[0].text, L"rec.orx (2, 9): E205: Writing to AVI file failed: error code = 1b");
  EXPECT_EQ(FramesIn(file), 2u);
  EXPECT_LE(std::filesystem::file_size(platform::WideToUtf8(file)), headers + 2 * (kFrameChunk + kIndexEntry) + 8 + kFrameChunk / 2);
}

// A script's record comes from the script thread holding g_renderViewMutex, which the
// user-interface thread may be waiting for (a resize does): the start is posted, not waited for,
// and the frame the script asked for meanwhile still goes into the new file.
TEST_F(RenderCaptureTest, AScriptsRecordDoesNotWaitForTheUserInterfaceThread) {
  Open(32, 24);
  const std::wstring file = folder_.PathOf("script.avi");
  platform::Event holding(platform::Event::ResetMode::Manual);
  std::atomic<bool> scriptDone{false};
  std::thread script([&] {
    CMutexLock viewLock(g_renderViewMutex);
    holding.Set();
    view_.RecordToFile(file, 15);
    view_.WaitFrame(true);
    scriptDone = true;
  });
  ASSERT_EQ(holding.Wait(10000), platform::WaitResult::Signalled);
  const platform::WaitResult viewMutex = g_renderViewMutex.Wait(10000);
  if (viewMutex == platform::WaitResult::Signalled) g_renderViewMutex.Release();
  EXPECT_EQ(viewMutex, platform::WaitResult::Signalled) << "the script thread waited for this thread";
  // A script thread that waits anyway gets its answer here, so the test ends.
  while (!scriptDone) QCoreApplication::processEvents();
  script.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_.IsCapturing());
  view_.CloseCapture();
  EXPECT_EQ(FramesIn(file), 1u);
  EXPECT_TRUE(frame_.MessageBoxes().empty());
}

// The handler may ask the user for a name for as long as it likes: the render thread must be able
// to copy the next frame meanwhile, so the capture mutex is free while it runs.
TEST_F(RenderCaptureTest, TheSnapshotHandlerRunsWithTheCaptureMutexFree) {
  Open(32, 24);
  bool handled = false;
  platform::WaitResult otherThread = platform::WaitResult::TimedOut;
  platform::Image picture;
  ASSERT_TRUE(view_.RequestSnapshot([&](const platform::Image& image) {
    picture = image;
    std::thread([&] {
      otherThread = g_captureMutex.Wait(1000);
      if (otherThread == platform::WaitResult::Signalled) g_captureMutex.Release();
    }).join();
    handled = true;
  }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!handled && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(handled);
  EXPECT_EQ(otherThread, platform::WaitResult::Signalled);
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 24);
  EXPECT_EQ(picture.Pixel(0, 0)[0], 0xC0);  // the default background, alpha 255
  EXPECT_EQ(picture.Pixel(31, 23)[3], 0xFF);
}

}  // namespace
