// Writing an AVI file of one uncompressed video stream ("vids", handler "DIB "): every frame is a
// key frame of the capture layout, listed in the idx1 index. The calls follow the steps of a
// capture (open the file, create the stream, set its format, write frames, close), and each one
// reports failure as the errno of the call that failed, 0 on success, so the caller can name the
// step and the code.
//
// RIFF sizes are 32-bit, so a file cannot grow without limit: a frame that would take the file
// past the size limit (2 GiB unless the constructor says otherwise) is refused with EFBIG before
// anything is written, and the file closed after that is complete and playable.
//
// The capture goes to a temporary beside the file, which replaces the file at Close: a capture
// that cannot be finished leaves an earlier file of that name as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/avi/capture_frame.h"
#include "platform/file/replacing_file.h"

namespace platform {

// The largest AVI file written: below 2 GiB, so that no size field looks negative to a reader
// that takes the 32-bit sizes as signed.
inline constexpr std::uint64_t kMaxAviFileSize = 0x7FFFFFFF;

// What the stream header says besides the fixed type and handler.
struct AviStreamInfo {
  std::uint32_t rate = 15;  // frames per second; the scale is always 1
  std::int32_t width = 0;   // the frame rectangle is (0, 0, width, height)
  std::int32_t height = 0;
  std::string name = "Orrikan";
};

class AviWriter {
 public:
  explicit AviWriter(std::uint64_t max_file_size = kMaxAviFileSize);
  ~AviWriter();  // closes the file as Close does
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // --- The steps of a capture (each returns 0 or an errno value) ------------------------------
  // Starts the file at path (UTF-8), which replaces one that exists at Close. EBUSY while a file
  // is open.
  int Open(const std::string& path);
  // Defines the one video stream. EINVAL for a rate of 0, a rectangle side outside 1..32767 or a
  // second stream; EBADF without an open file.
  int CreateStream(const AviStreamInfo& info);
  // Sets the stream's format and writes the headers. EINVAL when the header is not a 32-bit
  // BI_RGB capture header of the stream's size or the format is set twice.
  int SetFormat(const BitmapInfoHeader& format);
  // Appends one frame of exactly the format's size_image bytes, flagged as a key frame when
  // key_frame is set. EFBIG, writing nothing, when the frame would pass the size limit; after a
  // failed write the file is cut back to its last whole frame.
  int WriteFrame(const std::uint8_t* data, std::size_t size, bool key_frame = true);
  // Writes the index, fills in the frame counts and sizes and closes the file, which then takes
  // the name. Without a format the file is closed as it is. When the index or a size cannot be
  // written the new file is dropped and an old one stays. 0 when nothing was open.
  int Close();

  // --- State -----------------------------------------------------------------------------------
  // True when a frame of `size` bytes, its index entry included, still fits under the limit.
  bool FitsFrame(std::size_t size) const;
  // True between a successful Open and Close.
  bool IsOpen() const { return file_.IsOpen(); }
  // The bytes written so far, headers and whole frames.
  std::uint64_t Size() const { return end_; }
  // The frames written since the format was set.
  std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(index_.size()); }

 private:
  struct IndexEntry {
    std::uint32_t flags;
    std::uint32_t offset;  // from the "movi" list type
    std::uint32_t size;
  };

  // Writes a 32-bit little-endian value at `position`; 0 or errno.
  int WriteAt(std::uint64_t position, std::uint32_t value);
  // Writes the index and the sizes and counts left open; 0 or errno.
  int Finish();

  std::uint64_t max_file_size_;
  ReplacingFile file_;
  bool has_stream_ = false;
  bool has_format_ = false;
  AviStreamInfo info_;
  BitmapInfoHeader format_;
  std::uint64_t end_ = 0;  // bytes of the file so far
  // Where the fields filled in at close lie.
  std::uint64_t total_frames_at_ = 0;
  std::uint64_t stream_length_at_ = 0;
  std::uint64_t movi_size_at_ = 0;
  std::vector<IndexEntry> index_;
};

}  // namespace platform
