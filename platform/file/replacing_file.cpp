#include "platform/file/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// The file a path names, through any symbolic links; the path itself when it names nothing yet.
std::string FinalTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Creates a new temporary beside target: same folder, so that the rename cannot cross file
// systems. The name differs by process and by call, and O_EXCL never takes over another file.
int CreateTemporary(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // The kernel applies the umask to 0666, as for the file written in place.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

// Hands all of the bytes to writeSome (a write or pwrite of the rest, given how many are done),
// going on after short writes and interruptions.
template <typename WriteSome>
int WriteAll(const void* data, std::size_t size, WriteSome writeSome) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::uint64_t done = 0; size > 0;) {
    const ssize_t written = writeSome(bytes, size, done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes += written, size -= static_cast<std::size_t>(written);
    done += static_cast<std::uint64_t>(written);
  }
  return 0;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

int ReplacingFile::Open(const std::string& path) {
  if (fd_ >= 0) return EBUSY;
  if (path.empty()) return ENOENT;
  target_ = FinalTarget(path);
  // A file the user may not write stays as it is, as when written in place.
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) return errno;
  // A device or a FIFO (/dev/null, a pipe to another program) cannot be replaced, and renaming a
  // file over it would take its name away: it is written to directly.
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return OpenDirectly();
  const int fd = CreateTemporary(target_, temporary_);
  if (fd < 0) {
    temporary_.clear();
    return -fd;
  }
  fd_ = fd;
  return 0;
}

int ReplacingFile::OpenDirectly() {
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  fd_ = fd;
  temporary_.clear();
  return 0;
}

int ReplacingFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  return WriteAll(data, size, [this](const std::uint8_t* bytes, std::size_t count, std::uint64_t) {
    return ::write(fd_, bytes, count);
  });
}

int ReplacingFile::WriteAt(std::uint64_t position, const void* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  return WriteAll(data, size, [this, position](const std::uint8_t* bytes, std::size_t count, std::uint64_t done) {
    return ::pwrite(fd_, bytes, count, static_cast<off_t>(position + done));
  });
}

int ReplacingFile::Commit() {
  if (fd_ < 0) return EBADF;
  if (temporary_.empty()) return CloseDirect();
  // The replaced file keeps its permissions.
  struct stat old {};
  int error = 0;
  if (::stat(target_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) error = errno;
  // Only content on the disk may take the old file's place; a network file system or a quota
  // may report a failed write as late as the close.
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  return error;
}

int ReplacingFile::CloseDirect() {
  const int error = ::close(fd_) != 0 ? errno : 0;
  fd_ = -1;
  return error;
}

void ReplacingFile::Discard() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace platform
