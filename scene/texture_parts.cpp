/*
 * Keeps a shape's table of counted textures and mappings usable by the thread that sets parts and
 * the one that draws them. Set swaps one entry under the mutex and does the counting, attaching
 * and geometry invalidation around that lock, while Apply looks the entry up again when a part is
 * drawn. Clear, which the destructor also runs, takes each texture out under the mutex and lets it
 * go afterwards.
 */
#include "scene/texture_parts.h"

#include "platform/gfx/device.h"
#include "scene/texture.h"
#include "script/error.h"
#include "script/messages.h"

// Neither vector is resized later, so Set can check the range without the mutex, and its one check
// against textures_ covers mappings_ too.
CTextureParts::CTextureParts(int count, std::mutex& mutex)
    : mutex_(mutex), textures_(static_cast<std::size_t>(count), nullptr), mappings_(static_cast<std::size_t>(count)) {}

CTextureParts::~CTextureParts() { Clear(); }

bool CTextureParts::Set(CScriptObject* owner, CTexture* texture, int part, int flags, float scaleU, float scaleV) {
  if (texture) {
    CScriptObject* attached = texture->GetAttachedObject();
    // Thrown before anything is counted or stored, so a refusal leaves the table as it was.
    if (attached != nullptr && attached != owner) throw CError(kMsgEnvTextureOneInstance);
  }
  if (part < 0 || static_cast<std::size_t>(part) >= textures_.size()) return false;
  const auto index = static_cast<std::size_t>(part);
  // The new texture is held before the old one goes: the two may be the same.
  if (texture) {
    texture->AddRef();
    texture->SetAttachedObject(owner);
  }
  CTexture* old;
  bool mappingChanged;
  {
    std::lock_guard lock(mutex_);
    old = textures_[index];
    textures_[index] = texture;
    mappingChanged = mappings_[index].Update(flags, scaleU, scaleV);
  }
  if (old) {
    // Putting the same texture back must not detach it, as that would undo the attachment made
    // above. The release still runs and balances the AddRef.
    if (old != texture) old->SetAttachedObject(nullptr);
    old->Release();
  }
  // Outside the table's lock: invalidating takes the owner's draw-state mutex, the same one.
  if (mappingChanged) owner->InvalidateGeometry();
  return true;
}

CTexture* CTextureParts::Texture(int part) const {
  std::lock_guard lock(mutex_);
  return part >= 0 && static_cast<std::size_t>(part) < textures_.size() ? textures_[static_cast<std::size_t>(part)]
                                                                         : nullptr;
}

TextureMapping CTextureParts::Mapping(int part) const {
  std::lock_guard lock(mutex_);
  return part >= 0 && static_cast<std::size_t>(part) < mappings_.size() ? mappings_[static_cast<std::size_t>(part)]
                                                                         : TextureMapping{};
}

void CTextureParts::Apply(platform::gfx::Device* device, int part) const {
  if (CTexture* texture = Texture(part)) {
    texture->ApplyTexture(device, part, Mapping(part).mirror != 0);
  } else {
    device->SetTexture(0, nullptr);
  }
}

void CTextureParts::Clear() {
  for (std::size_t i = 0; i < textures_.size(); ++i) {
    CTexture* old;
    {
      std::lock_guard lock(mutex_);
      old = textures_[i];
      // The mapping stays, so a later Set with equal flags and scales does not invalidate the
      // geometry.
      textures_[i] = nullptr;
    }
    if (old) {
      old->SetAttachedObject(nullptr);
      old->Release();
    }
  }
}
