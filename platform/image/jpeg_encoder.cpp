// JPEG through libjpeg. As in the decoder, error_exit longjmps back to the one small function
// that calls setjmp, which holds no C++ object with a destructor; everything libjpeg touches,
// the output buffer included, lives in a plain struct outside it.
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/format_encoders.h"

namespace platform::image_internal {
namespace {

// The largest side a baseline JPEG can hold.
constexpr int kMaxJpegSide = JPEG_MAX_DIMENSION;

// Everything libjpeg works on during one encoding.
struct JpegSession {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  std::jmp_buf on_error;
  unsigned char* output = nullptr;  // allocated by libjpeg with malloc
  unsigned long output_size = 0;
  char message[JMSG_LENGTH_MAX] = {};
};

JpegSession* SessionOf(j_common_ptr common) {
  return reinterpret_cast<JpegSession*>(common->client_data);
}

[[noreturn]] void OnFatalError(j_common_ptr common) {
  (*common->err->format_message)(common, SessionOf(common)->message);
  std::longjmp(SessionOf(common)->on_error, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Compresses the rows of `rgb` (width x 3 bytes each); false on any error, with the message in
// the session.
bool Compress(JpegSession* session, const std::uint8_t* rgb, int width, int height, int quality) {
  session->encoder.err = jpeg_std_error(&session->errors);
  session->errors.error_exit = OnFatalError;
  session->errors.emit_message = IgnoreMessage;
  if (setjmp(session->on_error) != 0) return false;
  jpeg_create_compress(&session->encoder);
  session->encoder.client_data = session;
  jpeg_mem_dest(&session->encoder, &session->output, &session->output_size);
  session->encoder.image_width = static_cast<JDIMENSION>(width);
  session->encoder.image_height = static_cast<JDIMENSION>(height);
  session->encoder.input_components = 3;
  session->encoder.in_color_space = JCS_RGB;
  jpeg_set_defaults(&session->encoder);
  jpeg_set_quality(&session->encoder, quality, TRUE);
  jpeg_start_compress(&session->encoder, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (session->encoder.next_scanline < session->encoder.image_height) {
    auto row = const_cast<JSAMPROW>(rgb + stride * session->encoder.next_scanline);
    jpeg_write_scanlines(&session->encoder, &row, 1);
  }
  jpeg_finish_compress(&session->encoder);
  return true;
}

// Destroys the libjpeg encoder and frees its output whichever way the encoding ends.
class JpegSessionGuard {
 public:
  explicit JpegSessionGuard(JpegSession* session) : session_(session) {}
  ~JpegSessionGuard() {
    jpeg_destroy_compress(&session_->encoder);
    std::free(session_->output);
  }
  JpegSessionGuard(const JpegSessionGuard&) = delete;
  JpegSessionGuard& operator=(const JpegSessionGuard&) = delete;

 private:
  JpegSession* session_;
};

}  // namespace

EncodedImage EncodeJpeg(const Image& image, int quality, std::string* error) {
  if (image.width > kMaxJpegSide || image.height > kMaxJpegSide) {
    *error = "The picture is too large for a JPEG file";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> rgb = RgbPixels(image);
  JpegSession session{};
  JpegSessionGuard guard(&session);
  if (!Compress(&session, rgb.data(), image.width, image.height, std::clamp(quality, 1, 100))) {
    *error = std::string("JPEG encoder: ") + session.message;
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(session.output, session.output + session.output_size);
}

}  // namespace platform::image_internal
