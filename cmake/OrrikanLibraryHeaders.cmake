# Most of a library source's compile time goes to parsing the standard library's headers (and, in
# the application, Qt's) again for every file: a precompiled header of each library's common ones
# makes it parsed once per library. The lists name only headers that nearly every file of the
# library includes anyway, so a file sees nothing it would not have seen; a file's own includes
# stay as they are, and each header still compiles on its own.
set(ORX_LIBRARY_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <unordered_map> <utility> <vector>)

# Gives `target` the precompiled standard headers, and the extra headers named after them (Qt's).
function(orx_precompile_library_headers target)
  target_precompile_headers(${target} PRIVATE ${ORX_LIBRARY_HEADERS} ${ARGN})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
