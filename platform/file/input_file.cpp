/*
 * Asks the file system what a path names, without opening it, and turns the answer into one of
 * four results and a text for the user.
 */
#include "platform/file/input_file.h"

#include <filesystem>
#include <system_error>

namespace platform {

InputFileCheck CheckInputFile(const std::string& path) {
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  // A status that could not be determined also counts as not existing, so the error code needs no
  // look here.
  if (!std::filesystem::exists(status)) return InputFileCheck::Missing;
  if (!std::filesystem::is_regular_file(status)) return InputFileCheck::NotAFile;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return InputFileCheck::Missing;
  // The limit itself is allowed: exactly 1 GiB is Ok, one byte more is TooLarge.
  return size > kMaxInputFileBytes ? InputFileCheck::TooLarge : InputFileCheck::Ok;
}

std::string InputFileCheckText(InputFileCheck check) {
  switch (check) {
    case InputFileCheck::Ok: return {};
    case InputFileCheck::Missing: return "The file cannot be found";
    case InputFileCheck::NotAFile: return "The name is not that of a regular file";
    case InputFileCheck::TooLarge:
      static_assert(kMaxInputFileBytes == std::uint64_t{1} << 30, "the text names the limit");
      return "The file is larger than 1 GiB";
  }
  return {};
}

}  // namespace platform
