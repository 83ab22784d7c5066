#include "platform/dl/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/dl/program_folder.h"

namespace platform {

namespace {

std::string LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown loader error";
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
  // Symbols stay local to the library: two plug-ins must not bind to each other's functions.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = LastLoaderError();
}

SharedLibrary SharedLibrary::BesideProgram(const std::string& fileName) {
  const std::string folder = ProgramFolder();
  if (!folder.empty()) return SharedLibrary(folder + "/" + fileName);
  SharedLibrary none;
  none.error_ = "the program's folder is unknown";
  return none;
}

SharedLibrary::~SharedLibrary() {
  Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

void* SharedLibrary::FindSymbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  dlerror();  // a null symbol is only an error when the loader says so
  void* address = dlsym(handle_, name);
  if (address == nullptr) error_ = LastLoaderError();
  return address;
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
