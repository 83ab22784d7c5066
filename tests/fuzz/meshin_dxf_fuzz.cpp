// libFuzzer entry for the DXF reader: binary files that break off, or hold a group the reader
// cannot size, may fail with a message.
#include "tests/fuzz/meshin_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzMeshinLoad(data, size, "dxf", true);
}
