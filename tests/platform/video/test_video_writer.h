// Writes small videos for the tests, through the program's AVI writer or FFmpeg's encoders, so each
// test makes the file it reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/video/video_frame.h"

namespace platform::video::testing {

// How the test video is stored.
enum class TestCodec {
  Dib,    // the program's own AVI writer: 32-bit pixels, rows stored bottom-up, colours exact
  Raw,    // uncompressed BGR24 in an AVI file, rows stored top-down: every frame a key frame, colours exact
  Mpeg4,  // MPEG-4 part 2 in an AVI file, a key frame every gopSize frames: colours close
};

struct TestVideo {
  TestCodec codec = TestCodec::Dib;
  int width = 16;
  int height = 8;
  int fps = 15;
  int frames = 10;
  int gopSize = 5;
  // The picture of frame k.
  std::function<VideoFrame(int k)> paint;
};

// A picture of one colour.
VideoFrame SolidFrame(int width, int height, std::uint32_t argb);
// The distinct colour of frame k that the solid-colour videos use.
std::uint32_t FrameColour(int k);

// Writes the video; false when FFmpeg refuses.
bool WriteTestVideo(const std::string& path, const TestVideo& video);

}  // namespace platform::video::testing
