#include "plugins/common/mesh_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file/input_file.h"
#include "plugins/common/load_error.h"

namespace meshin {

void MeshFile::Open(const std::string& path) {
  Close();
  path_ = path;
  std::error_code ec;
  // A directory would open as an empty stream; the caller asked for a file.
  if (std::filesystem::is_directory(path, ec)) {
    errno = EISDIR;
    Fail("Cannot open the file");
  }
  // Devices and FIFOs could block or never end, and a file far beyond any real mesh would take
  // minutes: both are refused before a byte is read.
  const platform::InputFileCheck check = platform::CheckInputFile(path);
  if (check == platform::InputFileCheck::NotAFile || check == platform::InputFileCheck::TooLarge) {
    errno = 0;
    Fail((platform::InputFileCheckText(check) + ":").c_str());
  }
  errno = 0;
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) Fail("Cannot open the file");
}

void MeshFile::Close() noexcept {
  if (stream_.is_open()) stream_.close();
  stream_.clear();
  position_ = 0;
}

std::size_t MeshFile::Read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  if (stream_.is_open() && count > 0) {
    errno = 0;
    stream_.read(bytes, static_cast<std::streamsize>(count));
    done = static_cast<std::size_t>(stream_.gcount());
    if (stream_.bad()) Fail("Cannot read the file");
    stream_.clear();  // a short read at the end is not an error; later seeks must still work
  }
  if (done < count) std::memset(bytes + done, 0, count - done);
  position_ += done;
  return done;
}

bool MeshFile::ReadByte(unsigned char& byte) {
  return Read(&byte, 1) == 1;
}

void MeshFile::Seek(std::uint64_t offset) {
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  if (stream_.fail()) Fail("Cannot seek in the file");
  position_ = offset;
}

void MeshFile::Fail(const char* what) const {
  std::string message = std::string(what) + " " + path_;
  if (errno != 0) message += ": " + std::string(std::strerror(errno));
  throw LoadError(message + ".");
}

}  // namespace meshin
