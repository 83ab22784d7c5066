/*
 * Turns painted frames into an AVI file by one of two routes and gives up with false at the first
 * failing step it checks. WriteTestVideo chooses the painter, then hands Dib videos to WriteDib,
 * which converts pixels to the capture layout for the program's own writer. Other codecs go
 * through Writer: Open must succeed first, then each picture is converted into the shared frame
 * and passed to Encode in order. A last Encode with null drains the encoder before the trailer
 * finishes the file.
 */
#include "tests/platform/video/test_video_writer.h"

#include <cstring>
#include <vector>

#include "platform/avi/avi_writer.h"
#include "platform/avi/capture_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace platform::video::testing {

namespace {

// Owns the muxer, encoder and scratch objects of one writing.
struct Writer {
  // Null until Open fills them in, so the destructor can run after Open stops at any step.
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;

  ~Writer() {
    av_packet_free(&packet);
    av_frame_free(&picture);
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    // The file handle hangs off the format context, so it has to be closed before that context is
    // freed.
    if (format != nullptr && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  bool Open(const std::string& path, const TestVideo& video);
  bool Encode(const AVFrame* frame);
};

// Call once per Writer; on false, whatever was already made stays for the destructor.
bool Writer::Open(const std::string& path, const TestVideo& video) {
  const bool raw = video.codec == TestCodec::Raw;
  if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder(raw ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_MPEG4);
  if (encoder == nullptr) return false;
  stream = avformat_new_stream(format, nullptr);
  codec = avcodec_alloc_context3(encoder);
  codec->width = video.width;
  codec->height = video.height;
  // One tick is one frame, so the frame index serves as timestamp: at 15 fps, pts 3 means 0.2 s.
  codec->time_base = AVRational{1, video.fps};
  codec->framerate = AVRational{video.fps, 1};
  codec->pix_fmt = raw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
  codec->gop_size = video.gopSize;
  // Without B-frames, packets leave the encoder in display order.
  codec->max_b_frames = 0;
  // Fixed quantiser instead of a bit rate; FF_QP2LAMBDA converts quantiser 2 to the units
  // global_quality expects.
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 2;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(codec, encoder, nullptr) < 0) return false;
  // Copied after avcodec_open2, because opening may fill in extradata that the stream header
  // needs.
  avcodec_parameters_from_context(stream->codecpar, codec);
  // Merely a request: avformat_write_header may choose another time base, hence the rescaling in
  // Encode.
  stream->time_base = codec->time_base;
  if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(format, nullptr) < 0) return false;
  picture = av_frame_alloc();
  packet = av_packet_alloc();
  // av_frame_get_buffer reads format and size from the frame, so they are set before it is called.
  picture->format = codec->pix_fmt;
  picture->width = video.width;
  picture->height = video.height;
  scaler = sws_getContext(video.width, video.height, AV_PIX_FMT_BGRA, video.width, video.height, codec->pix_fmt,
                          SWS_POINT, nullptr, nullptr, nullptr);
  return av_frame_get_buffer(picture, 0) == 0 && scaler != nullptr;
}

// A null frame tells the encoder that no more input comes and flushes what it still holds.
bool Writer::Encode(const AVFrame* frame) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  while (avcodec_receive_packet(codec, packet) == 0) {
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data and leaves it blank, so the same packet can be filled again.
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
  return true;
}

// Writes the frames through the program's AVI writer, as a capture does.
bool WriteDib(const std::string& path, const TestVideo& video, const std::function<VideoFrame(int)>& paint) {
  AviWriter writer;
  const BitmapInfoHeader header = MakeCaptureHeader(video.width, video.height);
  if (writer.Open(path) != 0 ||
      writer.CreateStream({static_cast<std::uint32_t>(video.fps), video.width, video.height}) != 0 ||
      writer.SetFormat(header) != 0) {
    return false;
  }
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> capture(header.size_image);
  for (int k = 0; k < video.frames; ++k) {
    const VideoFrame frame = paint(k);
    rgba.clear();
    for (std::uint32_t argb : frame.pixels) {
      // 0xFF0AF01E becomes the bytes 0A F0 1E FF; the painted alpha is replaced by opaque.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                               static_cast<std::uint8_t>(argb), 0xFF});
    }
    CopyRgbaToCapture(rgba.data(), video.width, video.height, capture.data());
    if (writer.WriteFrame(capture.data(), capture.size()) != 0) return false;
  }
  return writer.Close() == 0;
}

}  // namespace

VideoFrame SolidFrame(int width, int height, std::uint32_t argb) {
  VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
  return frame;
}

std::uint32_t FrameColour(int k) {
  // Steps of 20 per channel keep neighbouring frames apart even after lossy coding.
  const auto red = static_cast<std::uint32_t>((k * 20) % 240 + 10);
  const auto green = static_cast<std::uint32_t>(240 - (k * 20) % 240);
  const auto blue = static_cast<std::uint32_t>((k * 60) % 200 + 30);
  // Frame 7 gives red 150, green 100, blue 50. Red and green repeat after 12 frames and blue after
  // 10, so a whole colour first recurs at frame 60.
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

bool WriteTestVideo(const std::string& path, const TestVideo& video) {
  const auto paint = video.paint ? video.paint
                                 : [&video](int k) { return SolidFrame(video.width, video.height, FrameColour(k)); };
  if (video.codec == TestCodec::Dib) return WriteDib(path, video, paint);
  Writer writer;
  if (!writer.Open(path, video)) return false;
  for (int k = 0; k < video.frames; ++k) {
    const VideoFrame source = paint(k);
    // The encoder may still reference the previous picture's buffer; this gives the frame its own
    // before it is overwritten.
    if (av_frame_make_writable(writer.picture) < 0) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.pixels.data());
    const std::uint8_t* planes[4] = {bytes, nullptr, nullptr, nullptr};
    // Rows are taken as tightly packed, so a painter must return pictures of exactly the video's
    // width and height.
    const int pitches[4] = {video.width * 4, 0, 0, 0};
    sws_scale(writer.scaler, planes, pitches, 0, video.height, writer.picture->data, writer.picture->linesize);
    writer.picture->pts = k;
    if (!writer.Encode(writer.picture)) return false;
  }
  return writer.Encode(nullptr) && av_write_trailer(writer.format) == 0;
}

}  // namespace platform::video::testing
