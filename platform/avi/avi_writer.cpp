#include "platform/avi/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyFrame = 0x10;
constexpr std::uint32_t kMainHeaderSize = 56;
constexpr std::uint32_t kStreamHeaderSize = 56;
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr std::uint32_t kIndexEntrySize = 16;
constexpr char kFrameChunkId[] = "00db";  // stream 0, uncompressed bitmap

std::uint64_t Padded(std::uint64_t size) { return size + (size & 1); }

// Little-endian RIFF chunks built in memory, written to the file in one go.
class RiffBytes {
 public:
  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  void FourCc(const char* code) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(code[i]));
  }
  void U16(std::uint16_t value) { Le(value, 2); }
  void U32(std::uint32_t value) { Le(value, 4); }
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void Text(const std::string& text) {
    for (char c : text) bytes_.push_back(static_cast<std::uint8_t>(c));
  }
  // Opens a LIST of `type`; returns the position of its size field for EndList.
  std::size_t BeginList(const char* type) {
    FourCc("LIST");
    const std::size_t at = Size();
    U32(0);
    FourCc(type);
    return at;
  }
  void EndList(std::size_t size_at) {
    PutU32(size_at, static_cast<std::uint32_t>(Size() - size_at - 4));
  }
  void PutU32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

 private:
  void Le(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

void AppendBitmapHeader(RiffBytes* out, const BitmapInfoHeader& h) {
  out->U32(h.size);
  out->I32(h.width);
  out->I32(h.height);
  out->U16(h.planes);
  out->U16(h.bit_count);
  out->U32(h.compression);
  out->U32(h.size_image);
  out->I32(h.x_pels_per_meter);
  out->I32(h.y_pels_per_meter);
  out->U32(h.colours_used);
  out->U32(h.colours_important);
}

// The positions in the file of the fields only known at close.
struct LateFields {
  std::size_t total_frames = 0;
  std::size_t stream_length = 0;
  std::size_t movi_size = 0;
};

void AppendMainHeader(RiffBytes* out, const AviStreamInfo& info, const BitmapInfoHeader& format,
                      LateFields* late) {
  out->FourCc("avih");
  out->U32(kMainHeaderSize);
  out->U32((1000000 + info.rate / 2) / info.rate);  // microseconds per frame
  const std::uint64_t per_second = std::uint64_t{format.size_image} * info.rate;
  out->U32(static_cast<std::uint32_t>(
      std::min<std::uint64_t>(per_second, std::numeric_limits<std::uint32_t>::max())));
  out->U32(0);  // padding granularity
  out->U32(kAvifHasIndex);
  late->total_frames = out->Size();
  out->U32(0);
  out->U32(0);  // initial frames
  out->U32(1);  // streams
  out->U32(format.size_image);  // suggested buffer size
  out->I32(info.width);
  out->I32(info.height);
  out->Zeros(16);
}

void AppendStreamHeader(RiffBytes* out, const AviStreamInfo& info,
                        const BitmapInfoHeader& format, LateFields* late) {
  out->FourCc("strh");
  out->U32(kStreamHeaderSize);
  out->FourCc("vids");
  out->FourCc("DIB ");
  out->U32(0);  // flags
  out->U16(0);  // priority
  out->U16(0);  // language
  out->U32(0);  // initial frames
  out->U32(1);  // scale
  out->U32(info.rate);
  out->U32(0);  // start
  late->stream_length = out->Size();
  out->U32(0);
  out->U32(format.size_image);  // suggested buffer size
  out->U32(0xFFFFFFFF);         // quality: the default
  out->U32(0);                  // sample size: varies (one frame per chunk)
  out->I16(0);
  out->I16(0);
  out->I16(static_cast<std::int16_t>(info.width));
  out->I16(static_cast<std::int16_t>(info.height));
}

// Everything before the first frame: the RIFF header, hdrl with the one stream, and the opening
// of the movi list.
RiffBytes HeaderBytes(const AviStreamInfo& info, const BitmapInfoHeader& format,
                      LateFields* late) {
  RiffBytes out;
  out.FourCc("RIFF");
  out.U32(0);
  out.FourCc("AVI ");
  const std::size_t hdrl = out.BeginList("hdrl");
  AppendMainHeader(&out, info, format, late);
  const std::size_t strl = out.BeginList("strl");
  AppendStreamHeader(&out, info, format, late);
  out.FourCc("strf");
  out.U32(kBitmapHeaderSize);
  AppendBitmapHeader(&out, format);
  // The stream name, zero-terminated and padded to an even size.
  out.FourCc("strn");
  out.U32(static_cast<std::uint32_t>(info.name.size() + 1));
  out.Text(info.name);
  out.Zeros(info.name.size() % 2 == 0 ? 2 : 1);
  out.EndList(strl);
  out.EndList(hdrl);
  late->movi_size = out.BeginList("movi");
  return out;
}

}  // namespace

AviWriter::AviWriter(std::uint64_t max_file_size) : max_file_size_(max_file_size) {}

AviWriter::~AviWriter() { Close(); }

int AviWriter::Open(const std::string& path) {
  if (file_.IsOpen()) return EBUSY;
  return file_.Open(path);
}

int AviWriter::CreateStream(const AviStreamInfo& info) {
  if (!file_.IsOpen()) return EBADF;
  constexpr std::int32_t kMaxSide = std::numeric_limits<std::int16_t>::max();
  const bool sides_fit = info.width >= 1 && info.width <= kMaxSide && info.height >= 1 &&
                         info.height <= kMaxSide;
  if (has_stream_ || info.rate == 0 || !sides_fit) return EINVAL;
  info_ = info;
  has_stream_ = true;
  return 0;
}

int AviWriter::SetFormat(const BitmapInfoHeader& format) {
  if (!file_.IsOpen()) return EBADF;
  const BitmapInfoHeader expected = MakeCaptureHeader(info_.width, info_.height);
  const bool matches = format.size == kBitmapHeaderSize && format.planes == 1 &&
                       format.bit_count == expected.bit_count && format.compression == kBiRgb &&
                       format.width == expected.width && format.height == expected.height &&
                       format.size_image == expected.size_image && format.size_image != 0;
  if (!has_stream_ || has_format_ || !matches) return EINVAL;
  LateFields late;
  const RiffBytes header = HeaderBytes(info_, format, &late);
  if (const int error = file_.WriteAt(0, header.Bytes().data(), header.Size())) return error;
  format_ = format;
  total_frames_at_ = late.total_frames;
  stream_length_at_ = late.stream_length;
  movi_size_at_ = late.movi_size;
  end_ = header.Size();
  has_format_ = true;
  return 0;
}

bool AviWriter::FitsFrame(std::size_t size) const {
  // The frame's chunk, and at close the index with one more entry.
  const std::uint64_t index = 8 + std::uint64_t{kIndexEntrySize} * (index_.size() + 1);
  return end_ + 8 + Padded(size) + index <= max_file_size_;
}

int AviWriter::WriteFrame(const std::uint8_t* data, std::size_t size, bool key_frame) {
  if (!file_.IsOpen()) return EBADF;
  if (!has_format_ || data == nullptr || size != format_.size_image) return EINVAL;
  if (!FitsFrame(size)) return EFBIG;
  RiffBytes chunk;
  chunk.FourCc(kFrameChunkId);
  chunk.U32(static_cast<std::uint32_t>(size));
  int error = file_.WriteAt(end_, chunk.Bytes().data(), chunk.Size());
  if (error == 0) error = file_.WriteAt(end_ + 8, data, size);
  const std::uint8_t pad = 0;
  if (error == 0 && size % 2 != 0) error = file_.WriteAt(end_ + 8 + size, &pad, 1);
  if (error != 0) {
    // Drop the partial chunk so that closing still gives a whole file.
    // (Should the cut fail too, the index written at close still follows the last whole frame.)
    const int cut = ::ftruncate(file_.Descriptor(), static_cast<off_t>(end_));
    (void)cut;
    return error;
  }
  // Index offsets count from the "movi" list type, which follows the list's size field.
  const std::uint64_t movi_type_at = movi_size_at_ + 4;
  index_.push_back({key_frame ? kAviifKeyFrame : 0, static_cast<std::uint32_t>(end_ - movi_type_at),
                    static_cast<std::uint32_t>(size)});
  end_ += 8 + Padded(size);
  return 0;
}

int AviWriter::Close() {
  if (!file_.IsOpen()) return 0;
  // A file whose index or sizes could not be written does not play: a file it was to replace
  // stays instead.
  int error = has_format_ ? Finish() : 0;
  if (error == 0) {
    error = file_.Commit();
  } else {
    file_.Discard();
  }
  has_stream_ = has_format_ = false;
  end_ = 0;
  index_.clear();
  return error;
}

int AviWriter::Finish() {
  // The index after the last frame.
  RiffBytes index;
  index.FourCc("idx1");
  index.U32(static_cast<std::uint32_t>(kIndexEntrySize * index_.size()));
  for (const IndexEntry& entry : index_) {
    index.FourCc(kFrameChunkId);
    index.U32(entry.flags);
    index.U32(entry.offset);
    index.U32(entry.size);
  }
  if (const int error = file_.WriteAt(end_, index.Bytes().data(), index.Size())) return error;
  const std::uint64_t movi_end = end_;
  end_ += index.Size();

  // The sizes and counts left open while the frames were written.
  const std::uint32_t frames = FrameCount();
  const std::pair<std::uint64_t, std::uint32_t> fields[] = {
      {4, static_cast<std::uint32_t>(end_ - 8)},
      {movi_size_at_, static_cast<std::uint32_t>(movi_end - movi_size_at_ - 4)},
      {total_frames_at_, frames},
      {stream_length_at_, frames},
  };
  for (const auto& [at, value] : fields) {
    if (const int error = WriteAt(at, value)) return error;
  }
  return 0;
}

int AviWriter::WriteAt(std::uint64_t position, std::uint32_t value) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return file_.WriteAt(position, bytes, sizeof bytes);
}

}  // namespace platform
