// The texture parts of a textured shape: per part a counted texture (or none) and its mapping.
// Putting a texture on a part detaches and releases the part's old one and attaches the new one
// to the shape; an environment texture already serving another object is refused (E139).
//
// Threads: the script thread sets parts; the render thread reads them while it draws. The part
// table is guarded by the owner's draw-state mutex, taken here only around the table itself, so
// that attaching (which takes g_renderListMutex) never runs inside it.
#pragma once

#include <mutex>
#include <vector>

#include "scene/texture_mapping.h"

class CScriptObject;
class CTexture;
namespace platform::gfx {
class Device;
}

class CTextureParts {
public:
  // count parts, each without a texture and with the default mapping; mutex is the owner's.
  CTextureParts(int count, std::mutex& mutex);
  // Detaches and releases every texture.
  ~CTextureParts();
  CTextureParts(const CTextureParts&) = delete;
  CTextureParts& operator=(const CTextureParts&) = delete;

  // Puts the texture (or none) on the part with the mapping; false for a part beyond the table.
  // A mapping that differs from before invalidates the owner's geometry, whose texture
  // coordinates follow it. E139 for an environment texture attached to another object.
  bool Set(CScriptObject* owner, CTexture* texture, int part, int flags, float scaleU, float scaleV);
  // A part's texture and mapping (none and the default beyond the table).
  CTexture* Texture(int part) const;
  TextureMapping Mapping(int part) const;
  // Puts the part's texture, mirrored as its mapping says, on the device's stage 0, or clears it.
  void Apply(platform::gfx::Device* device, int part) const;
  // Removes every texture.
  void Clear();

private:
  std::mutex& mutex_;
  std::vector<CTexture*> textures_;  // counted; under mutex_
  std::vector<TextureMapping> mappings_;
};
