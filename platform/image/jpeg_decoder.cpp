// JPEG through libjpeg. libjpeg reports a fatal error by calling error_exit, whose default ends
// the process; ours longjmps back instead. The longjmp only ever lands in the two small functions
// that call setjmp, which hold no C++ object with a destructor, and all the state libjpeg
// touches lives in a plain struct outside them, so nothing is skipped or left in a stale register.
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <optional>

#include "platform/image/format_decoders.h"
#include "platform/image/image_decoder.h"

namespace platform::image_internal {
namespace {

// More scans than any encoder writes; a hostile progressive file can hold thousands of tiny ones
// and keep the decoder busy for minutes.
constexpr int kMaxScans = 500;

// Everything libjpeg works on during one decoding.
struct JpegSession {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf on_error;
};

JpegSession* SessionOf(j_common_ptr common) {
  return reinterpret_cast<JpegSession*>(common->client_data);
}

[[noreturn]] void OnFatalError(j_common_ptr common) {
  std::longjmp(SessionOf(common)->on_error, 1);
}

// libjpeg papers over missing or corrupt entropy data with grey and only warns; such a picture is
// damaged, so those warnings are fatal. Harmless ones (stray bytes between markers, an unknown
// JFIF revision) are ignored, and nothing is ever printed.
void OnMessage(j_common_ptr common, int level) {
  if (level >= 0) return;  // trace output
  switch (common->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      OnFatalError(common);
    default:
      break;
  }
}

void OnProgress(j_common_ptr common) {
  if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) {
    OnFatalError(common);
  }
}

// Creates the decoder and reads the headers; false on any error. The session is destroyed by the
// caller in every case.
bool ReadHeader(JpegSession* session, const std::uint8_t* data, std::size_t size) {
  session->decoder.err = jpeg_std_error(&session->errors);
  session->errors.error_exit = OnFatalError;
  session->errors.emit_message = OnMessage;
  if (setjmp(session->on_error) != 0) return false;
  jpeg_create_decompress(&session->decoder);
  session->decoder.client_data = session;
  session->progress.progress_monitor = OnProgress;
  session->decoder.progress = &session->progress;
  jpeg_mem_src(&session->decoder, data, static_cast<unsigned long>(size));
  return jpeg_read_header(&session->decoder, TRUE) == JPEG_HEADER_OK;
}

// Widens a row of `components` bytes per pixel (1 grey or 3 RGB) to RGBA in place, from the right
// so that no source byte is overwritten before it is read.
void ExpandRowToRgba(std::uint8_t* row, int width, int components) {
  for (int x = width - 1; x >= 0; --x) {
    const std::uint8_t* src = row + x * components;
    const std::uint8_t r = src[0];
    const std::uint8_t g = components == 3 ? src[1] : r;
    const std::uint8_t b = components == 3 ? src[2] : r;
    std::uint8_t* dst = row + x * 4;
    dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = 255;
  }
}

// Decodes the pixels into `rgba` (width * height * 4 bytes); false on any error.
bool ReadPixels(JpegSession* session, std::uint8_t* rgba) {
  if (setjmp(session->on_error) != 0) return false;
  jpeg_decompress_struct* decoder = &session->decoder;
  jpeg_start_decompress(decoder);
  const std::size_t stride = static_cast<std::size_t>(decoder->output_width) * 4;
  while (decoder->output_scanline < decoder->output_height) {
    JSAMPROW row = rgba + stride * decoder->output_scanline;
    if (jpeg_read_scanlines(decoder, &row, 1) != 1) return false;
    ExpandRowToRgba(row, static_cast<int>(decoder->output_width), decoder->output_components);
  }
  jpeg_finish_decompress(decoder);
  return true;
}

// Destroys the libjpeg decoder whichever way the decoding ends.
class JpegSessionGuard {
 public:
  explicit JpegSessionGuard(JpegSession* session) : session_(session) {}
  ~JpegSessionGuard() { jpeg_destroy_decompress(&session_->decoder); }
  JpegSessionGuard(const JpegSessionGuard&) = delete;
  JpegSessionGuard& operator=(const JpegSessionGuard&) = delete;

 private:
  JpegSession* session_;
};

}  // namespace

std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size) {
  JpegSession session{};
  JpegSessionGuard guard(&session);
  if (!ReadHeader(&session, data, size)) return std::nullopt;
  jpeg_decompress_struct& decoder = session.decoder;
  if (decoder.image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
      decoder.image_height > static_cast<JDIMENSION>(kMaxImageSide)) {
    return std::nullopt;
  }
  if (decoder.jpeg_color_space == JCS_GRAYSCALE) {
    decoder.out_color_space = JCS_GRAYSCALE;
  } else if (decoder.jpeg_color_space == JCS_YCbCr || decoder.jpeg_color_space == JCS_RGB) {
    decoder.out_color_space = JCS_RGB;
  } else {
    return std::nullopt;  // CMYK and YCCK would need the printer's colour profile
  }

  Image image;
  image.width = static_cast<int>(decoder.image_width);
  image.height = static_cast<int>(decoder.image_height);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  if (!ReadPixels(&session, image.rgba.data())) return std::nullopt;
  return image;
}

}  // namespace platform::image_internal
