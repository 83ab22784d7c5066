// libFuzzer entry for the 3DS reader: every input must load.
#include "tests/fuzz/meshin_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzMeshinLoad(data, size, "3ds", false);
}
