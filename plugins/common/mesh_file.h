// The file a plug-in reads: byte reads that tolerate a short file, seeks, and the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace meshin {

// A mesh file opened for reading. Reads past the end return fewer bytes instead of failing, so
// that a truncated file loads as far as it goes; real read errors throw LoadError.
class MeshFile {
public:
  MeshFile() = default;
  MeshFile(const MeshFile&) = delete;
  MeshFile& operator=(const MeshFile&) = delete;

  // Opens an existing regular file (path in UTF-8) at position 0; throws LoadError naming it.
  void Open(const std::string& path);
  // Closes the file if it is open; never throws.
  void Close() noexcept;

  // Reads up to count bytes; the bytes not read are set to zero. Returns the number read.
  std::size_t Read(void* buffer, std::size_t count);
  // Reads one byte; false at the end of the file.
  bool ReadByte(unsigned char& byte);
  // Moves to an absolute offset (it may lie beyond the end: later reads then return nothing).
  void Seek(std::uint64_t offset);
  // The offset of the next byte to read; every read advances it by the bytes actually read.
  std::uint64_t Position() const { return position_; }
  // The UTF-8 path of the open file, for messages.
  const std::string& Path() const { return path_; }

private:
  [[noreturn]] void Fail(const char* what) const;

  std::ifstream stream_;
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace meshin
