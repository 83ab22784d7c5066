// Video files played into textures.
#include "scene/video_texture.h"

#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "platform/sync/sync.h"
#include "platform/text/utf8.h"
#include "platform/video/frame_copy.h"
#include "platform/video/video_player.h"
#include "scene/state_records.h"
#include "script/error.h"
#include "script/global_mutexes.h"
#include "script/messages.h"
#include "script/root_context.h"

namespace gfx = platform::gfx;
using platform::video::VideoFrame;
using platform::video::VideoPlayer;

namespace {

// The actions in the low four bits of play's mode, and the loop flag.
enum PlayAction { kStop = 0, kPlay = 1, kPause = 2, kNext = 3, kPrev = 4, kRewind = 5 };
constexpr int kActionMask = 0xF;
constexpr int kLoopFlag = 256;
// How long play and replay wait for the frame a seek shows.
constexpr platform::Milliseconds kFrameWaitMs = 1000;

double Seconds(std::int64_t position) { return static_cast<double>(position) / platform::video::kUnitsPerSecond; }

}  // namespace

CVideoTexture::CVideoTexture(std::wstring filePath, std::wstring name) : CTexture(std::move(filePath), std::move(name)) {}

CVideoTexture::~CVideoTexture() { EndPlayer(); }

void CVideoTexture::Destroy() {
  EndPlayer();
  {
    CMutexLock lock(g_renderListMutex);
    texture_.reset();
  }
  streamPosition_ = 0;
  CTexture::Destroy();
}

// Ends the player's thread. Not under g_renderListMutex: the thread may be waiting for it to
// copy a frame.
void CVideoTexture::EndPlayer() {
  std::unique_ptr<VideoPlayer> player;
  {
    CMutexLock lock(g_renderListMutex);
    player = std::move(player_);
  }
  player.reset();
}

VideoPlayer* CVideoTexture::Player() {
  CMutexLock lock(g_renderListMutex);
  return player_.get();
}

// --- Render table ----------------------------------------------------------------------------------

void CVideoTexture::RestoreDeviceObjects(gfx::Device* device) {
  if (device == nullptr) return;
  if (!resourceChanged_.load() && !IsPlacementChanged()) return;
  CMutexLock lock(g_renderListMutex);
  if (!playerTried_) {
    // Opened once: a file that does not play leaves the texture black and play without effect.
    playerTried_ = true;
    auto player = std::make_unique<VideoPlayer>([this](const VideoFrame& frame) { return CopyFrame(frame); });
    if (!FilePath().empty() && player->Open(platform::WideToUtf8(FilePath()))) player_ = std::move(player);
  }
  if (player_ && !texture_) {
    texture_ = device->CreateTexture(static_cast<std::uint32_t>(player_->Width()),
                                     static_cast<std::uint32_t>(player_->Height()), 1, gfx::kUsageNone,
                                     gfx::Format::A8R8G8B8, gfx::Pool::Managed);
    // Without a texture both flags stay set, so the next restore tries again.
    if (!texture_) return;
  }
  resourceChanged_ = 0;
  ClearPlacementChanged();
}

void CVideoTexture::ApplyTexture(gfx::Device* device, int part, bool mirror) {
  CTexture::ApplyTexture(device, part, mirror);
  // A looping video that played to its end starts again from the beginning.
  if (player_ && playMode_.load() == kPlay && loop_.load() && player_->TakeCompletion()) player_->Seek(0);
}

// Runs on the player's thread with each frame shown. Returns whether the frame event is set: a
// frame without a texture counts as copied, a texture that cannot be locked does not.
bool CVideoTexture::CopyFrame(const VideoFrame& frame) {
  CMutexLock lock(g_renderListMutex);
  if (!texture_ || texture_->Width() == 0 || texture_->Height() == 0) return true;
  gfx::LockedRect locked;
  if (texture_->LockRect(0, &locked) != gfx::Result::Ok) return false;
  platform::video::CopyFrame(frame, platform::video::TexelFormat::A8R8G8B8, texture_->Width(), texture_->Height(),
                             locked.bits, locked.pitch);
  return texture_->UnlockRect(0) == gfx::Result::Ok;
}

// --- Recording ---------------------------------------------------------------------------------------

void CVideoTexture::RecordChanges(RecordedFrame& frame) {
  if (Player() != nullptr && (changeBits & kChangedVideoPosition)) {
    frame.records.push_back(std::make_unique<CVideoPositionRecord>(frame.time, id, streamPosition_));
    changeBits &= static_cast<std::uint8_t>(~kChangedVideoPosition);
  }
  CTexture::RecordChanges(frame);
}

void CVideoTexture::ApplyRecord(const CStateRecord& record) {
  std::int64_t position = 0;
  if (!record.ReadStreamPosition(position)) {
    CTexture::ApplyRecord(record);
    return;
  }
  VideoPlayer* player = Player();
  if (player == nullptr || position == streamPosition_) return;
  streamPosition_ = position;
  player->Pause();
  SeekAndWait(*player, position);
}

// --- Script members ----------------------------------------------------------------------------------

value& CVideoTexture::play(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.empty()) throw CError(kMsgEitherCountExpected, L"play", 1, 2);
  result.Reset();
  VideoPlayer* player = Player();
  if (player == nullptr) return result;
  const int mode = args[0].ToInt();
  loop_ = (mode & kLoopFlag) != 0;
  switch (mode & kActionMask) {
    case kStop:
      playMode_ = kStop;
      player->Stop();
      return result;
    case kPlay:
      playMode_ = kPlay;
      player->Run();
      return result;
    case kPause:
      playMode_ = kPause;
      player->Pause();
      return result;
    case kNext: return Step(*player, result, args, true);
    case kPrev: return Step(*player, result, args, false);
    case kRewind: return Rewind(*player, result);
    default: return result;
  }
}

// Steps by the second argument in seconds, truncated to 100 ns. Forward past the end stays put
// (or goes to the start when looping); back before the start goes to the start (or, looping, one
// step before the end).
value& CVideoTexture::Step(VideoPlayer& player, value& result, const ValueList& args, bool forward) {
  const int mode = playMode_.load();
  if (mode != kNext && mode != kPrev) streamPosition_ = player.CurrentPosition();
  playMode_ = kNext;
  if (args.size() < 2) throw CError(forward ? kMsgNextStepNeedsTimestep : kMsgPrevStepNeedsTimestep);
  const auto step = static_cast<std::int64_t>(args[1].ToDouble() * platform::video::kUnitsPerSecond);
  player.Pause();
  const std::int64_t duration = player.Duration();
  if (forward) {
    const std::int64_t p = streamPosition_ + step;
    if (p < duration) {
      streamPosition_ = p;
    } else if (loop_.load()) {
      streamPosition_ = 0;
    } else {
      result = value(Seconds(streamPosition_));
      return result;
    }
  } else {
    const std::int64_t p = streamPosition_ - step;
    if (p >= 0) {
      streamPosition_ = p;
    } else {
      streamPosition_ = loop_.load() && duration - step > 0 ? duration - step : 0;
    }
  }
  changeBits |= kChangedVideoPosition;
  SeekAndWait(player, streamPosition_);
  result = value(Seconds(streamPosition_));
  return result;
}

value& CVideoTexture::Rewind(VideoPlayer& player, value& result) {
  changeBits |= kChangedVideoPosition;
  playMode_ = kRewind;
  player.Pause();
  SeekAndWait(player, 0);
  streamPosition_ = 0;
  result = value(0.0);
  return result;
}

// Shows the frame at the position and waits until it is in the texture, 1000 ms at most, or until
// the run is aborted.
void CVideoTexture::SeekAndWait(VideoPlayer& player, std::int64_t position) {
  player.FrameEvent().Reset();
  player.Seek(position);
  if (platform::Waitable* abort = abort_.load()) {
    platform::WaitForAny({&player.FrameEvent(), abort}, kFrameWaitMs);
  } else {
    player.FrameEvent().Wait(kFrameWaitMs);
  }
}
