// The script class `VideoTexture`: a texture whose picture comes from a video file. A player
// thread decodes the file and copies each frame it shows into the device texture; the script
// steers it with `play` and the VT_ constants, and stepping and rewinding are recorded so that a
// replay shows the same frames.
//
// Threads: the script thread calls play (the replay thread ApplyRecord) and waits for the frame
// up to 1000 ms or until the run is aborted; the player's thread copies frames under
// g_renderListMutex, the mutex the render thread draws under, so a frame is never drawn
// half-copied; the render thread builds the player at its first restore and polls the end of a
// looping video when it applies the texture.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "scene/texture.h"

namespace platform {
class Waitable;
}
namespace platform::video {
class VideoPlayer;
struct VideoFrame;
}  // namespace platform::video

class CVideoTexture : public CTexture {
public:
  // A video texture of the resolved file path (empty: one that never plays).
  CVideoTexture(std::wstring filePath, std::wstring name);
  ~CVideoTexture() override;

  std::wstring AsTypeName() override { return L"VideoTexture"; }
  // Ends the player and releases the texture before the object goes.
  void Destroy() override;

  // --- Render table ---
  // The first restore opens the video (once: a file that does not play stays black); later ones
  // create the texture again after a device loss.
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  // Applies the texture; a looping video that reached its end starts again.
  void ApplyTexture(platform::gfx::Device* device, int part, bool mirror) override;

  // --- Recording ---
  void RecordChanges(RecordedFrame& frame) override;
  // Shows the frame at a recorded stream position.
  void ApplyRecord(const CStateRecord& record) override;

  // --- Script members ---
  // play(mode [, step]): stop, play, pause, step forward or back by step seconds, rewind.
  value& play(value& result, CContext* callingScope, const ValueList& args) override;

  // The waitable that is set when the user aborts the run; it ends the wait for a frame.
  void SetAbortWaitable(platform::Waitable* abort) override { abort_ = abort; }
  // The last stream position stepped or replayed to (100 ns units).
  std::int64_t StreamPosition() const { return streamPosition_; }

private:
  // The player, read under g_renderListMutex because the render thread builds it.
  platform::video::VideoPlayer* Player();
  bool CopyFrame(const platform::video::VideoFrame& frame);
  value& Step(platform::video::VideoPlayer& player, value& result, const ValueList& args, bool forward);
  value& Rewind(platform::video::VideoPlayer& player, value& result);
  void SeekAndWait(platform::video::VideoPlayer& player, std::int64_t position);
  void EndPlayer();

  std::unique_ptr<platform::video::VideoPlayer> player_;  // under g_renderListMutex; null until built or failed
  bool playerTried_ = false;                               // render thread
  std::int64_t streamPosition_ = 0;                        // 100 ns, script or replay thread
  std::atomic<int> playMode_{0};                           // 0 stop ... 5 rewind; read by the render thread
  std::atomic<bool> loop_{false};
  std::atomic<platform::Waitable*> abort_{nullptr};  // set by the render view, read by the waiting thread
};
