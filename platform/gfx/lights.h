// Lights, the material, and the device's sparse table of lights: a light may sit under any index
// (a run's lights take 4, 5, 6, ... after the four default lights, without bound), and drawing
// uses the enabled ones in ascending index up to the shader's budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx/gfx_types.h"

namespace platform::gfx {

// The lights the shader evaluates per draw; further enabled lights are ignored.
inline constexpr std::size_t kMaxActiveLights = 8;

// Light kinds; the numbers are the ones scripts see.
enum class LightType : std::uint32_t { Point = 1, Spot = 2, Directional = 3 };

// A light in world coordinates.
struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse;
  ColorValue specular;
  ColorValue ambient;
  Vec3 position;            // point and spot lights
  Vec3 direction{0, 0, 1};  // spot and directional lights: where the light shines to
  float range = 0.0f;       // point and spot lights reach no farther
  float falloff = 0.0f;     // exponent between the spot's inner and outer cone
  float attenuation0 = 0.0f;  // att = 1 / (a0 + a1 d + a2 d^2)
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;  // full angle of the spot's inner cone, radians
  float phi = 0.0f;    // full angle of the spot's outer cone, radians
};

// A surface's colours and shininess; the layout (68 bytes: diffuse, ambient, specular, emissive,
// power) is the one the mesh plug-ins hand over, so such records can be copied in directly.
struct Material {
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0.0f;  // specular exponent
};
static_assert(sizeof(Material) == 68, "the plug-ins' material records are 68 bytes");

// The enabled lights a draw uses.
struct ActiveLights {
  std::vector<Light> lights;  // ascending index, at most kMaxActiveLights
  bool overflow = false;      // more lights were enabled than the budget takes
};

// Lights by index with their enabled flags.
class LightTable {
public:
  // Stores a light under an index (its enabled flag is kept; new ones start disabled).
  void Set(std::uint32_t index, const Light& light);
  // The light under an index; false when none was ever set or enabled there.
  bool Get(std::uint32_t index, Light* light) const;
  // Enables or disables an index; enabling an empty index puts a white directional light there,
  // shining along +z.
  void Enable(std::uint32_t index, bool enable);
  // Whether an index holds an enabled light.
  bool IsEnabled(std::uint32_t index) const;
  // The enabled lights in ascending index, at most kMaxActiveLights.
  ActiveLights Active() const;
  // Forgets every light.
  void Clear();

private:
  struct Slot {
    Light light;
    bool enabled = false;
  };
  std::map<std::uint32_t, Slot> slots_;
};

}  // namespace platform::gfx
