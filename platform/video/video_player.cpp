#include "platform/video/video_player.h"

#include <utility>

namespace platform::video {

VideoPlayer::VideoPlayer(FrameSink sink) : sink_(std::move(sink)) {}

VideoPlayer::~VideoPlayer() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool VideoPlayer::Open(const std::string& path, std::string* error) {
  if (IsOpen() || !decoder_.Open(path, error)) return false;
  width_ = decoder_.Width();
  height_ = decoder_.Height();
  duration_ = decoder_.Duration();
  frameRate_ = decoder_.FrameRate();
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void VideoPlayer::Run() { Post({Command::Kind::Run}, true); }
void VideoPlayer::Pause() { Post({Command::Kind::Pause}, true); }
void VideoPlayer::Stop() { Post({Command::Kind::Stop}, true); }

void VideoPlayer::Seek(std::int64_t position) {
  if (!IsOpen()) return;
  {
    // The new position is the current one from now on, as a media graph reports it.
    std::lock_guard lock(mutex_);
    position_ = position;
  }
  Post({Command::Kind::Seek, position}, false);
}

VideoPlayer::State VideoPlayer::GetState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::int64_t VideoPlayer::CurrentPosition() const {
  std::lock_guard lock(mutex_);
  return position_;
}

bool VideoPlayer::TakeCompletion() {
  std::lock_guard lock(mutex_);
  return std::exchange(completed_, false);
}

// Queues the command for the thread, which carries commands out in the order they came.
void VideoPlayer::Post(Command command, bool waitUntilDone) {
  if (!IsOpen()) return;
  std::unique_lock lock(mutex_);
  commands_.push_back(command);
  const std::uint64_t ticket = ++posted_;
  wake_.notify_all();
  if (waitUntilDone) done_.wait(lock, [&] { return handled_ >= ticket; });
}

// The thread: carries out commands as they come and, while running, shows each frame when its
// time has come. The sink is called with mutex_ released, so a caller waiting for a command never
// holds up a sink that waits for the render list.
void VideoPlayer::Loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!commands_.empty()) {
      const Command command = commands_.front();
      commands_.pop_front();
      lock.unlock();
      Handle(command);
      lock.lock();
      ++handled_;
      done_.notify_all();
    } else if (state_ == State::Running && !atEnd_) {
      PlayNext(lock);
    } else {
      wake_.wait(lock, [&] { return quit_ || !commands_.empty(); });
    }
  }
}

// One step of running playback (mutex_ held on entry and exit): decode the next frame, wait for
// its time unless a command comes first, show it.
void VideoPlayer::PlayNext(std::unique_lock<std::mutex>& lock) {
  if (!next_) {
    lock.unlock();
    VideoFrame frame;
    const bool decoded = decoder_.DecodeNext(frame);
    lock.lock();
    if (!decoded) {
      atEnd_ = true;
      completed_ = true;
      return;
    }
    next_ = std::move(frame);
  }
  const auto due = clockStart_ + std::chrono::microseconds((next_->position - clockPosition_) / 10);
  if (wake_.wait_until(lock, due, [&] { return quit_ || !commands_.empty(); })) return;
  VideoFrame frame = std::move(*next_);
  next_.reset();
  lock.unlock();
  Show(frame);
  lock.lock();
}

void VideoPlayer::Handle(const Command& command) {
  std::unique_lock lock(mutex_);
  const State state = state_;
  switch (command.kind) {
    case Command::Kind::Run:
      if (state == State::Running) return;
      // The clock starts at the frame shown last, so the next one follows it by its own distance.
      clockStart_ = Clock::now();
      clockPosition_ = position_;
      state_ = State::Running;
      // Running again at the end ends again at once, as a media graph reports it.
      if (atEnd_) completed_ = true;
      return;
    case Command::Kind::Pause:
      state_ = State::Paused;
      lock.unlock();
      // A stopped player shows nothing; pausing it brings up the frame at its position.
      if (state == State::Stopped) ShowAt(CurrentPosition());
      return;
    case Command::Kind::Stop:
      state_ = State::Stopped;
      return;
    case Command::Kind::Seek:
      if (state != State::Running) state_ = State::Paused;
      lock.unlock();
      ShowAt(command.position);
      return;
  }
}

// Decodes the frame at the position, shows it and restarts the running clock there.
void VideoPlayer::ShowAt(std::int64_t position) {
  next_.reset();
  atEnd_ = false;
  VideoFrame frame;
  if (!decoder_.SeekTo(position, frame)) {
    atEnd_ = true;
    return;
  }
  clockStart_ = Clock::now();
  clockPosition_ = frame.position;
  Show(frame);
}

void VideoPlayer::Show(const VideoFrame& frame) {
  const bool copied = sink_(frame);
  {
    std::lock_guard lock(mutex_);
    position_ = frame.position;
  }
  if (copied) frameEvent_.Set();
}

}  // namespace platform::video
