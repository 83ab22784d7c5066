// Replacing a file the user asked for only once its new content is whole. The content goes to a
// temporary file beside the target, which takes the target's name on Commit: a write that fails
// (a full disk, a quota, a size limit) leaves the old file as it was and no temporary behind.
// A device or a FIFO named as the target is written to directly, as it cannot be replaced.
// Every call reports failure as the errno of the call that failed, 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // discards a temporary that was not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary for the file at path (UTF-8). A symbolic link is followed, so that the
  // file it names is replaced and the link stays. EBUSY while a temporary is open.
  int Open(const std::string& path);
  // Appends all of the bytes, going on after short writes and interruptions.
  int Write(const void* data, std::size_t size);
  // Writes all of the bytes at `position`, leaving the append position alone.
  int WriteAt(std::uint64_t position, const void* data, std::size_t size);
  // Flushes the temporary to the disk, closes it and gives it the target's name (and the old
  // file's permissions). On failure the temporary is removed and the old file stays.
  int Commit();
  // Removes the temporary; the old file stays. Nothing when none is open.
  void Discard() noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  // The temporary's descriptor, for writers of their own (-1 when none is open).
  int Descriptor() const { return fd_; }
  // Where the content goes until Commit: the temporary, or the target written directly.
  const std::string& WritingPath() const { return temporary_.empty() ? target_ : temporary_; }

 private:
  int OpenDirectly();
  int CloseDirect();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace platform
