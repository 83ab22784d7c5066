// Loads a mesh import plug-in as the program does: by path, binding all eleven exports by name.
#pragma once

#include <string>

#include "platform/dl/shared_library.h"
#include "plugins/common/meshin_functions.h"

namespace meshin_test {

// A plug-in library with its eleven functions bound; Bound() is false when the library or any
// function is missing, and Error() names what was missing.
class MeshinLoader : public MeshinFunctions {
public:
  explicit MeshinLoader(const std::string& path);

  bool Bound() const { return bound_; }
  const std::string& Error() const { return error_; }

private:
  platform::SharedLibrary library_;
  bool bound_ = false;
  std::string error_;
};

}  // namespace meshin_test
