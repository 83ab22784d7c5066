// The failures that end a load: the file cannot be opened or read, or the data ends too early.
#pragma once

#include <stdexcept>
#include <string>

namespace meshin {

// A file or format error; what() is the full message for the caller, naming the file.
class LoadError : public std::runtime_error {
public:
  explicit LoadError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace meshin
