#include "platform/video/video_decoder.h"

#include "platform/dl/shared_library.h"
#include "platform/video/video_source.h"

namespace platform::video {

namespace {

// The module's maker, loaded at the first call and kept until the program ends (a source made by
// it may be destroyed as late as that); null with the loader's reason when it cannot be loaded.
NewVideoSourceFunction LoadedMaker(std::string& reason) {
  struct Module {
    SharedLibrary library;
    NewVideoSourceFunction make = nullptr;
    std::string error;
  };
  static Module* const module = [] {
    auto* loaded = new Module;
    loaded->library = SharedLibrary::BesideProgram(kVideoSourceModule);
    if (loaded->library.IsOpen()) loaded->make = loaded->library.Find<NewVideoSourceFunction>(kNewVideoSourceName);
    if (!loaded->make) loaded->error = loaded->library.Error();
    return loaded;
  }();
  if (!module->make) reason = "the video libraries cannot be loaded: " + module->error;
  return module->make;
}

}  // namespace

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& path, std::string* error) {
  source_.reset();
  std::string reason;
  std::unique_ptr<IVideoSource> source;
  if (const NewVideoSourceFunction make = LoadedMaker(reason)) {
    source.reset(make());
    if (!source) reason = "out of memory";
  }
  if (!source || !source->Open(path, reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  source_ = std::move(source);
  return true;
}

bool VideoDecoder::IsOpen() const { return source_ != nullptr; }
std::int64_t VideoDecoder::Duration() const { return source_ ? source_->Duration() : 0; }
double VideoDecoder::FrameRate() const { return source_ ? source_->FrameRate() : 0.0; }
int VideoDecoder::Width() const { return source_ ? source_->Width() : 0; }
int VideoDecoder::Height() const { return source_ ? source_->Height() : 0; }

bool VideoDecoder::DecodeNext(VideoFrame& frame) { return source_ && source_->DecodeNext(frame); }

bool VideoDecoder::SeekTo(std::int64_t target, VideoFrame& frame) { return source_ && source_->SeekTo(target, frame); }

}  // namespace platform::video
