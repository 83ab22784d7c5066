// The folder of the running program's file, where the modules it loads at run time lie.
#pragma once

#include <string>

namespace platform {

// The folder's full path; empty when the system cannot say.
std::string ProgramFolder();

}  // namespace platform
