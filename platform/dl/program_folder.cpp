/*
 * Resolves the link Linux keeps to the running process's executable and returns the directory of
 * its target.
 */
#include "platform/dl/program_folder.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

}  // namespace platform
