// The look taken at a file a script names (a texture, a mesh) before any of it is read: a file
// far larger than any real one would otherwise be read into memory for minutes.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The largest file read as a texture or a mesh: 1 GiB. Larger files are refused without reading.
inline constexpr std::uint64_t kMaxInputFileBytes = std::uint64_t{1} << 30;

// What the look found.
enum class InputFileCheck { Ok, Missing, NotAFile, TooLarge };

// Checks that path (UTF-8) is a regular file of at most kMaxInputFileBytes. Devices and FIFOs
// are not files to read: opening or reading one could block or never end.
InputFileCheck CheckInputFile(const std::string& path);

// A short text for the user naming the problem, e.g. "The file is larger than 1 GiB"; empty for Ok.
std::string InputFileCheckText(InputFileCheck check);

}  // namespace platform
