// Plays a video file on a thread of its own: the thread decodes frames and hands each one it shows
// to a sink, which copies it into a texture. The player runs, pauses and stops like a media graph,
// and seeks by showing the frame at a position.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/sync/sync.h"
#include "platform/video/video_decoder.h"

namespace platform::video {

class VideoPlayer {
public:
  // Stopped shows nothing, paused holds the last frame shown, running shows frames at their pace.
  enum class State { Stopped, Paused, Running };
  // Called on the player's thread with each frame to show, never under the player's own lock;
  // returns whether the frame event is to be signalled.
  using FrameSink = std::function<bool(const VideoFrame&)>;

  explicit VideoPlayer(FrameSink sink);
  // Ends the thread: the sink must not be waiting for something the destroying thread holds.
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // --- Opening --------------------------------------------------------------------------------

  // Opens the file and starts the thread, stopped at the start. False with the reason in error;
  // the player then stays closed and every command does nothing.
  bool Open(const std::string& path, std::string* error = nullptr);
  bool IsOpen() const { return thread_.joinable(); }
  // The video's facts (0 while closed).
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::int64_t Duration() const { return duration_; }
  double FrameRate() const { return frameRate_; }

  // --- Commands -------------------------------------------------------------------------------

  // Plays from the current position at the video's pace; at the end the player stays running
  // and reports the completion once. Returns when the thread has taken the command.
  void Run();
  // Holds the current frame; from stopped, first shows the frame at the current position.
  // Returns when that frame has been handed to the sink.
  void Pause();
  // Stops showing frames; the position stays.
  void Stop();
  // Shows the first frame at or after position (100 ns units; the last frame past the end).
  // Running, the player goes on playing from there; otherwise it pauses on that frame. Returns at
  // once: wait for the frame event to know the frame was copied.
  void Seek(std::int64_t position);

  // --- State ----------------------------------------------------------------------------------

  State GetState() const;
  // The position of the frame shown last, or of the seek under way (100 ns units).
  std::int64_t CurrentPosition() const;
  // True once for each time running playback reached the end of the video.
  bool TakeCompletion();
  // Auto-reset; set after each frame the sink accepted.
  Event& FrameEvent() { return frameEvent_; }

private:
  struct Command {
    enum class Kind { Run, Pause, Stop, Seek } kind;
    std::int64_t position = 0;
  };
  using Clock = std::chrono::steady_clock;

  void Post(Command command, bool waitUntilDone);
  void Loop();
  void Handle(const Command& command);
  void ShowAt(std::int64_t position);
  void PlayNext(std::unique_lock<std::mutex>& lock);
  void Show(const VideoFrame& frame);

  const FrameSink sink_;
  Event frameEvent_{Event::ResetMode::Auto};
  int width_ = 0;
  int height_ = 0;
  std::int64_t duration_ = 0;
  double frameRate_ = 0;
  // Used by the player's thread only, once it runs.
  VideoDecoder decoder_;
  std::optional<VideoFrame> next_;    // decoded ahead while running, shown when due
  Clock::time_point clockStart_{};    // when the clock position was shown
  std::int64_t clockPosition_ = 0;    // the position that showed at clockStart_
  bool atEnd_ = false;                // running playback has no frame left

  // Guarded by mutex_: the commands, the state the callers read, the thread's end.
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // a command came or the thread should end
  std::condition_variable done_;      // a command was carried out
  std::deque<Command> commands_;
  std::uint64_t posted_ = 0;
  std::uint64_t handled_ = 0;
  State state_ = State::Stopped;
  std::int64_t position_ = 0;
  bool completed_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform::video
