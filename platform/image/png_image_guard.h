// Releases libpng's simplified reader or writer whichever way the work ends (also when allocating
// the pixels throws).
#pragma once

#include <png.h>

namespace platform::image_internal {

class PngImageGuard {
 public:
  explicit PngImageGuard(png_image* image) : image_(image) {}
  ~PngImageGuard() { png_image_free(image_); }
  PngImageGuard(const PngImageGuard&) = delete;
  PngImageGuard& operator=(const PngImageGuard&) = delete;

 private:
  png_image* image_;
};

}  // namespace platform::image_internal
