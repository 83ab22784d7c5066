// FFmpeg's side of VideoDecoder, built as the module that the decoder loads (video_source.h).
#include "platform/video/video_source.h"

#include <cstring>
#include <mutex>
#include <new>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform::video {

namespace {

constexpr AVRational kUnits{1, static_cast<int>(kUnitsPerSecond)};

// Damaged files make the libraries talk on stderr; failures are reported through Open instead.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

class FfmpegVideoSource final : public IVideoSource {
public:
  ~FfmpegVideoSource() override;
  bool Open(const std::string& path, std::string& error) override;
  std::int64_t Duration() const override { return duration; }
  double FrameRate() const override { return frameRate; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  bool DecodeNext(VideoFrame& frame) override;
  bool SeekTo(std::int64_t target, VideoFrame& frame) override;

private:
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* previous = nullptr;  // while seeking: the frame before the current one
  int stream = -1;
  AVRational timeBase{0, 1};
  std::int64_t startTime = 0;  // in timeBase; the first frame's time becomes position 0
  std::int64_t duration = 0;
  double frameRate = 0;
  int width = 0;
  int height = 0;
  // The converter's output, rows aligned the way libswscale likes them.
  std::uint8_t* bgra[4] = {};
  int bgraPitch[4] = {};
  bool draining = false;             // the file is read to its end; the decoder gives what it holds
  std::int64_t lastPosition = -1;    // position of the last frame decoded, for frames without times
  std::optional<VideoFrame> first;   // decoded by Open, given by the first DecodeNext

  bool OpenFile(const std::string& path, std::string& error);
  bool OpenCodec(std::string& error);
  void ReadStreamFacts();
  bool ReceiveFrame();
  std::int64_t PositionOf(const AVFrame* frame);
  bool Convert(const AVFrame* frame, VideoFrame& out);
  void SeekBefore(std::int64_t target);
};

bool FfmpegVideoSource::OpenFile(const std::string& path, std::string& error) {
  int result = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = "cannot open the file: " + ErrorText(result);
    return false;
  }
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) {
    error = "cannot read the streams: " + ErrorText(result);
    return false;
  }
  stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    error = "the file holds no video stream";
    return false;
  }
  return true;
}

bool FfmpegVideoSource::OpenCodec(std::string& error) {
  const AVCodecParameters* parameters = format->streams[stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) {
    error = "no decoder for the video's format";
    return false;
  }
  codec = avcodec_alloc_context3(decoder);
  if (codec == nullptr || avcodec_parameters_to_context(codec, parameters) < 0 ||
      avcodec_open2(codec, decoder, nullptr) < 0) {
    error = "cannot start the video's decoder";
    return false;
  }
  width = codec->width;
  height = codec->height;
  if (width <= 0 || height <= 0 || av_image_check_size(width, height, 0, nullptr) < 0 ||
      av_image_alloc(bgra, bgraPitch, width, height, AV_PIX_FMT_BGRA, 32) < 0) {
    error = "the video's picture size is not usable";
    return false;
  }
  packet = av_packet_alloc();
  decoded = av_frame_alloc();
  previous = av_frame_alloc();
  if (packet == nullptr || decoded == nullptr || previous == nullptr) {
    error = "out of memory";
    return false;
  }
  return true;
}

void FfmpegVideoSource::ReadStreamFacts() {
  AVStream* st = format->streams[stream];
  timeBase = st->time_base;
  startTime = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    duration = av_rescale_q(st->duration, timeBase, kUnits);
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    duration = av_rescale_q(format->duration, AV_TIME_BASE_Q, kUnits);
  }
  const AVRational rate = av_guess_frame_rate(format, st, nullptr);
  frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

// Takes the next decoded frame into `decoded`, reading packets as the decoder asks for them.
// Packets the decoder rejects as damaged are skipped; the end of the file drains the decoder.
bool FfmpegVideoSource::ReceiveFrame() {
  for (;;) {
    const int received = avcodec_receive_frame(codec, decoded);
    if (received == 0) return true;
    if (received != AVERROR(EAGAIN) || draining) return false;
    if (av_read_frame(format, packet) < 0) {
      draining = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
  }
}

// The frame's presentation time in 100 ns units, rounded down so that a position truncated to
// 100 ns never falls after the frame it was computed from.
std::int64_t FfmpegVideoSource::PositionOf(const AVFrame* frame) {
  const std::int64_t time = frame->best_effort_timestamp;
  std::int64_t position = 0;
  if (time != AV_NOPTS_VALUE) {
    position = av_rescale_q_rnd(time - startTime, timeBase, kUnits, AV_ROUND_DOWN);
  } else if (lastPosition >= 0) {
    // Without a time stamp the frame follows the last one by one frame period.
    position = lastPosition + (frameRate > 0 ? static_cast<std::int64_t>(kUnitsPerSecond / frameRate) : 0);
  }
  lastPosition = position;
  return position;
}

bool FfmpegVideoSource::Convert(const AVFrame* frame, VideoFrame& out) {
  // A frame of another size than the stream's is scaled to the stream's size.
  scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler == nullptr) return false;
  if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, bgra, bgraPitch) != height) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // BGRA bytes in memory are 0xAARRGGBB values on a little-endian machine.
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                bgra[0] + static_cast<std::ptrdiff_t>(y) * bgraPitch[0], static_cast<std::size_t>(width) * 4);
  }
  // Video pictures are opaque. 32-bit uncompressed AVI frames (our own captures among them) keep 0
  // in the fourth byte, which FFmpeg takes for alpha.
  for (std::uint32_t& pixel : out.pixels) pixel |= 0xFF000000u;
  return true;
}

// Moves the reading point to the key frame at or before target (the start of the file when the
// format cannot seek there) and empties the decoder.
void FfmpegVideoSource::SeekBefore(std::int64_t target) {
  const std::int64_t time = av_rescale_q_rnd(target, kUnits, timeBase, AV_ROUND_DOWN) + startTime;
  if (av_seek_frame(format, stream, time, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(format, stream, startTime, AVSEEK_FLAG_BACKWARD) < 0) {
    av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
  }
  avcodec_flush_buffers(codec);
  draining = false;
  lastPosition = -1;
}

FfmpegVideoSource::~FfmpegVideoSource() {
  av_freep(&bgra[0]);
  sws_freeContext(scaler);
  av_frame_free(&previous);
  av_frame_free(&decoded);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
}

bool FfmpegVideoSource::Open(const std::string& path, std::string& error) {
  QuietLibraries();
  if (!OpenFile(path, error) || !OpenCodec(error)) return false;
  ReadStreamFacts();
  // A file whose first frame cannot be decoded does not play at all.
  VideoFrame frame;
  const bool received = ReceiveFrame();
  if (received) frame.position = PositionOf(decoded);
  if (!received || !Convert(decoded, frame)) {
    error = "the video's first frame cannot be decoded";
    return false;
  }
  first = std::move(frame);
  return true;
}

bool FfmpegVideoSource::DecodeNext(VideoFrame& frame) {
  if (first) {
    frame = std::move(*first);
    first.reset();
    return true;
  }
  if (!ReceiveFrame()) return false;
  frame.position = PositionOf(decoded);
  return Convert(decoded, frame);
}

bool FfmpegVideoSource::SeekTo(std::int64_t target, VideoFrame& frame) {
  first.reset();
  SeekBefore(target < 0 ? 0 : target);
  // Decode forward, keeping only the last frame, until a frame reaches the target.
  av_frame_unref(previous);
  while (ReceiveFrame()) {
    const std::int64_t position = PositionOf(decoded);
    if (position >= target) {
      frame.position = position;
      return Convert(decoded, frame);
    }
    av_frame_unref(previous);
    av_frame_move_ref(previous, decoded);
  }
  // The target lies after the last frame's start: that last frame is what shows there.
  if (previous->data[0] == nullptr) return false;
  frame.position = lastPosition;
  return Convert(previous, frame);
}

}  // namespace platform::video

extern "C" [[gnu::visibility("default")]] platform::video::IVideoSource* OrxNewVideoSource() {
  return new (std::nothrow) platform::video::FfmpegVideoSource;
}
