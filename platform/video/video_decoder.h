// Reading a video file: its first video stream decoded frame by frame into opaque 0xAARRGGBB pictures,
// and seeking to the frame that shows at a position. FFmpeg does the work; its libraries are
// loaded with the first file opened (video_source.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/video_frame.h"

namespace platform::video {

class IVideoSource;

class VideoDecoder {
public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens the file and the decoder of its first video stream, and decodes the first frame to be
  // sure the file plays. False with the reason in error (missing, unreadable, no video, damaged).
  bool Open(const std::string& path, std::string* error = nullptr);
  // Whether Open succeeded.
  bool IsOpen() const;

  // Length of the video in 100 ns units (0 when the file does not say).
  std::int64_t Duration() const;
  // Frames per second (0 when the file does not say).
  double FrameRate() const;
  // Picture size in pixels.
  int Width() const;
  int Height() const;

  // Decodes the frame after the last one given; false at the end of the stream or when the rest
  // of the file cannot be decoded.
  bool DecodeNext(VideoFrame& frame);
  // Gives the first frame whose position is at or after target (the last frame when none is),
  // decoding forward from the key frame before it. Decoding then continues after that frame.
  bool SeekTo(std::int64_t target, VideoFrame& frame);

private:
  std::unique_ptr<IVideoSource> source_;  // the open file's, from the module that links FFmpeg
};

}  // namespace platform::video
