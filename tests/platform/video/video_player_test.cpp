#include "platform/video/video_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/video/test_video_writer.h"
#include "tests/platform/video/video_test_files.h"

namespace platform::video {
namespace {

using testing::FrameColour;
using std::chrono::milliseconds;

constexpr std::int64_t kStep = kUnitsPerSecond / 15;

// A player over ten solid frames at 15 fps whose sink records the colour of every frame shown.
class VideoPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = files_.Path("video.avi");
    ASSERT_TRUE(testing::WriteTestVideo(path_, testing::TestVideo{}));
    ASSERT_TRUE(player_.Open(path_));
  }

  // The frame indexes shown so far, told by their colours.
  std::vector<int> Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Waits for the frame event as the script does: up to 1000 ms, or until the abort is set.
  bool WaitForFrame() { return WaitForAny({&player_.FrameEvent(), &abort_}, 1000) == 0; }
  // Waits until the player reports the end of the video.
  bool WaitForCompletion() {
    for (int n = 0; n < 500; ++n) {
      if (player_.TakeCompletion()) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  testing::ScratchFolder files_;
  std::string path_;
  std::mutex mutex_;
  std::vector<int> shown_;
  std::atomic<bool> accept_{true};
  Event abort_{Event::ResetMode::Manual};
  VideoPlayer player_{[this](const VideoFrame& frame) {
    std::lock_guard lock(mutex_);
    int index = -1;
    for (int k = 0; k < 10; ++k) {
      if (frame.pixels.at(0) == FrameColour(k)) index = k;
    }
    shown_.push_back(index);
    return accept_.load();
  }};
};

TEST_F(VideoPlayerTest, OpensStoppedWithTheVideosFacts) {
  EXPECT_TRUE(player_.IsOpen());
  EXPECT_EQ(player_.GetState(), VideoPlayer::State::Stopped);
  EXPECT_EQ(player_.Width(), 16);
  EXPECT_EQ(player_.Height(), 8);
  EXPECT_DOUBLE_EQ(player_.FrameRate(), 15.0);
  EXPECT_EQ(player_.CurrentPosition(), 0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(VideoPlayerTest, SeekingShowsTheFrameAndPauses) {
  // Whole truncated steps, forwards and back, land on whole frames.
  for (int k : {1, 2, 7, 3, 0}) {
    player_.FrameEvent().Reset();
    player_.Seek(k * kStep);
    ASSERT_TRUE(WaitForFrame()) << k;
    EXPECT_EQ(Shown().back(), k);
    EXPECT_EQ(player_.GetState(), VideoPlayer::State::Paused);
    EXPECT_GE(player_.CurrentPosition(), k * kStep);
    EXPECT_LT(player_.CurrentPosition(), (k + 1) * kStep);
  }
  // A paused player shows nothing more on its own.
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(Shown().size(), 5u);
}

TEST_F(VideoPlayerTest, PausingAStoppedPlayerShowsTheFrameAtItsPosition) {
  player_.Pause();
  EXPECT_EQ(Shown(), std::vector<int>{0});
  EXPECT_TRUE(player_.FrameEvent().IsSet());
  // Stopping keeps the position; pausing again shows that frame again.
  player_.Seek(4 * kStep);
  ASSERT_TRUE(WaitForFrame());
  player_.Stop();
  EXPECT_EQ(player_.GetState(), VideoPlayer::State::Stopped);
  player_.Pause();
  EXPECT_EQ(Shown(), (std::vector<int>{0, 4, 4}));
}

TEST_F(VideoPlayerTest, RunningShowsEveryFrameAtItsPaceAndReportsTheEndOnce) {
  const auto start = std::chrono::steady_clock::now();
  player_.Run();
  ASSERT_TRUE(WaitForCompletion());
  // The last frame shows 9/15 s after the first: never sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(590));
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(player_.GetState(), VideoPlayer::State::Running);
  EXPECT_FALSE(player_.TakeCompletion());
  // Seeking a running player plays on from there: the way a looping video restarts.
  player_.Seek(0);
  ASSERT_TRUE(WaitForCompletion());
  EXPECT_EQ(Shown().size(), 20u);
  EXPECT_EQ(Shown().back(), 9);
}

TEST_F(VideoPlayerTest, PausingHoldsTheFrameAndRunningGoesOnFromIt) {
  player_.Seek(5 * kStep);
  ASSERT_TRUE(WaitForFrame());
  player_.Run();
  player_.Pause();
  const std::vector<int> held = Shown();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(Shown(), held);
  player_.Run();
  ASSERT_TRUE(WaitForCompletion());
  EXPECT_EQ(Shown(), (std::vector<int>{5, 6, 7, 8, 9}));
  // Running again at the end reports the end again (so a looping video can restart).
  player_.Stop();
  player_.Run();
  EXPECT_TRUE(WaitForCompletion());
}

TEST_F(VideoPlayerTest, AFrameTheSinkRefusesDoesNotSignal) {
  accept_ = false;
  player_.Seek(2 * kStep);
  EXPECT_EQ(WaitForAny({&player_.FrameEvent()}, 300), -1);
  EXPECT_EQ(Shown(), std::vector<int>{2});
}

TEST_F(VideoPlayerTest, TheAbortEndsTheWaitForAFrame) {
  accept_ = false;
  abort_.Set();
  const auto start = std::chrono::steady_clock::now();
  player_.Seek(kStep);
  EXPECT_FALSE(WaitForFrame());
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(900));
}

TEST_F(VideoPlayerTest, ARunningPlayerEndsWhenDestroyed) {
  auto player = std::make_unique<VideoPlayer>([](const VideoFrame&) { return true; });
  ASSERT_TRUE(player->Open(path_));
  player->Run();
  player.reset();
}

TEST(VideoPlayerOpenTest, AFileThatDoesNotOpenLeavesAClosedPlayerThatIgnoresCommands) {
  int frames = 0;
  VideoPlayer player([&](const VideoFrame&) { return ++frames > 0; });
  std::string error;
  EXPECT_FALSE(player.Open("/nonexistent/video.avi", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(player.IsOpen());
  player.Run();
  player.Pause();
  player.Seek(kStep);
  player.Stop();
  EXPECT_EQ(player.GetState(), VideoPlayer::State::Stopped);
  EXPECT_EQ(player.CurrentPosition(), 0);
  EXPECT_EQ(player.Width(), 0);
  EXPECT_EQ(frames, 0);
}

}  // namespace
}  // namespace platform::video
