// Copying a decoded picture into a locked texture level of another size or texel format.
#pragma once

#include <cstdint>

#include "platform/video/video_frame.h"

namespace platform::video {

// The texel layouts a video can be copied into.
enum class TexelFormat { A8R8G8B8, A1R5G5B5 };

// An opaque 0xAARRGGBB colour as a 16-bit texel: the top bit set, five bits of each channel.
std::uint16_t ToA1R5G5B5(std::uint32_t argb);

// Copies the frame into width x height texels whose rows start pitch bytes apart at bits (top row
// first). A differing size samples the nearest lower source pixel; every texel comes out opaque.
void CopyFrame(const VideoFrame& frame, TexelFormat format, std::uint32_t width, std::uint32_t height, void* bits,
               std::uint32_t pitch);

}  // namespace platform::video
