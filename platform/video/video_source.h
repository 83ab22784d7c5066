// The decoding side of VideoDecoder, which lives in a module of its own (ffmpeg_video_source.cpp)
// so that FFmpeg's libraries, and the hundred-odd libraries they bring, are loaded when a video is
// first opened instead of at every start of the program. The module and the program come from one
// build, so the interface is a plain C++ class; only its maker is looked up by name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video/video_frame.h"

namespace platform::video {

// One video file being decoded; the members mean what VideoDecoder's of the same names mean.
class IVideoSource {
public:
  virtual ~IVideoSource() = default;
  // Opens the file, and decodes the first frame that DecodeNext gives first; false with the reason.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  virtual std::int64_t Duration() const = 0;
  virtual double FrameRate() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool DecodeNext(VideoFrame& frame) = 0;
  virtual bool SeekTo(std::int64_t target, VideoFrame& frame) = 0;
};

// The module's file name, in the program's folder, and its one exported function, which makes a
// source that is not open yet (null when out of memory).
inline constexpr char kVideoSourceModule[] = "liborx_video_ffmpeg.so";
inline constexpr char kNewVideoSourceName[] = "OrxNewVideoSource";
using NewVideoSourceFunction = IVideoSource* (*)();

}  // namespace platform::video
