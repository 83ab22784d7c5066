// The shader pair that stands in for the fixed-function pipeline: per-vertex lighting in camera
// space (emissive, ambient, diffuse and specular from up to kMaxActiveLights lights), texture
// stage 0, specular added after the stage, and the alpha test.
#pragma once

#include <string>

namespace platform::gfx {

// GLSL 3.30 core sources; the enum values of the C++ side are written into them, so the two
// cannot drift apart.
std::string VertexShaderSource();
std::string FragmentShaderSource();

}  // namespace platform::gfx
