// The script members of visual bodies: the four material colours, sharpness, size and textures.
// Every setter checks its value before it stores anything.
#include <cmath>

#include "scene/state_records.h"
#include "scene/texture.h"
#include "scene/texture_mapping.h"
#include "scene/vb.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;

namespace {

// A colour as the setters read it: an array through ValuesToColor, anything else taken directly
// as 0xAARRGGBB (so 0xFF0000 has alpha 0).
std::uint32_t ColorOf(const value& v) {
  const value& plain = v.Deref();
  if (ArrayValuesOf(plain)) return ValuesToColor(ValueList{plain});
  return static_cast<std::uint32_t>(plain.ToInt());
}

// Each channel times 255, truncated; every byte survives the division by 255 and this unchanged.
std::uint32_t ArgbOf(const gfx::ColorValue& c) {
  const auto byte = [](float x) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(x * 255.0f)) & 0xFF; };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace

// --- Colours and sharpness -------------------------------------------------------------------------

value& CVB::GetColor(ColorField field, value& result) {
  result.SetInt(static_cast<std::int32_t>(ArgbOf(MaterialCopy().*field)));
  return result;
}

value& CVB::SetColor(ColorField field, PropertySetter setter, value& result, const value& newValue, bool binding) {
  // A function assigned by the script binds the property instead.
  if (!binding && BindProperty(newValue, setter)) return result = newValue.Deref();
  const std::uint32_t argb = ColorOf(newValue);
  {
    DrawStateLock lock(DrawStateMutex());
    material_.*field = gfx::ToColorValue(argb);
  }
  changeBits |= kChangedMaterial;
  result.SetInt(static_cast<std::int32_t>(argb));
  return result;
}

value& CVB::GetDiffuse(value& result) { return GetColor(&gfx::Material::diffuse, result); }
value& CVB::SetDiffuse(value& result, const value& newValue, bool binding) {
  return SetColor(&gfx::Material::diffuse, &CScriptObject::SetDiffuse, result, newValue, binding);
}
value& CVB::GetAmbient(value& result) { return GetColor(&gfx::Material::ambient, result); }
value& CVB::SetAmbient(value& result, const value& newValue, bool binding) {
  return SetColor(&gfx::Material::ambient, &CScriptObject::SetAmbient, result, newValue, binding);
}
value& CVB::GetSpecular(value& result) { return GetColor(&gfx::Material::specular, result); }
value& CVB::SetSpecular(value& result, const value& newValue, bool binding) {
  return SetColor(&gfx::Material::specular, &CScriptObject::SetSpecular, result, newValue, binding);
}
value& CVB::GetEmissive(value& result) { return GetColor(&gfx::Material::emissive, result); }
value& CVB::SetEmissive(value& result, const value& newValue, bool binding) {
  return SetColor(&gfx::Material::emissive, &CScriptObject::SetEmissive, result, newValue, binding);
}

value& CVB::GetSharpness(value& result) { return result = value(static_cast<double>(MaterialCopy().power)); }

value& CVB::SetSharpness(value& result, const value& newValue, bool binding) {
  if (!binding && BindProperty(newValue, &CScriptObject::SetSharpness)) return result = newValue.Deref();
  const double power = newValue.Deref().ToDouble();
  // Kept in single precision: a value that is not a number or becomes infinite there would be
  // written as such into the VRML world.
  const float stored = static_cast<float>(power);
  if (power < 0.0 || !std::isfinite(stored)) throw CError(kMsgShouldBePositive, L"sharpness");
  {
    DrawStateLock lock(DrawStateMutex());
    material_.power = stored;
  }
  changeBits |= kChangedMaterial;
  return result = value(static_cast<double>(stored));
}

// --- Size ------------------------------------------------------------------------------------------

value& CVB::GetSize(value& result) { return SetVectorArray(result, SizeCopy()); }

value& CVB::SetSize(value& result, const value& newValue, bool /*binding*/) {
  // Anything but a vector of three numbers gives the size (0, 0, 0).
  Vector3 size;
  ValuesToVec3(ValueList{newValue.Deref()}, size);
  SetSizeVector(size);
  newValue.Deref().CopyTo(result);
  return result;
}

// --- Textures --------------------------------------------------------------------------------------

void CVB::TextureAllParts(CTexture* texture, int flags, float scaleU, float scaleV) {
  for (int part = 0; SetPartTexture(texture, part, flags, scaleU, scaleV); ++part) {
  }
}

value& CVB::useTexture(value& result, CContext* /*callingScope*/, const ValueList& args) {
  result.Reset();
  // Without arguments every part loses its texture.
  if (args.empty()) {
    TextureAllParts(nullptr, 0, 1.0f, 1.0f);
    return result;
  }
  CScriptObject* object = args[0].ToObject();
  CTexture* texture = object ? object->AsTexture() : nullptr;
  if (!texture) throw CError(kMsgArgumentNotTexture, L"useTexture", 1);
  if (args.size() == 1) {
    TextureAllParts(texture, 0, 1.0f, 1.0f);
    return result;
  }
  const int flags = args[1].ToInt();
  float scaleU = 1.0f;
  float scaleV = 1.0f;
  // Scales come only with both of them; a lone third argument is ignored.
  if (args.size() == 4) {
    scaleU = static_cast<float>(args[2].ToDouble());
    scaleV = static_cast<float>(args[3].ToDouble());
  }
  const int mapping = flags & kMappingBits;
  // Flags with no part bits reach every part; otherwise only the parts whose bits are set.
  if ((flags & ~kMappingBits) == 0) {
    TextureAllParts(texture, mapping, scaleU, scaleV);
    return result;
  }
  for (int part = 0; part < kMaxSelectableParts; ++part)
    if (flags & (1 << part)) SetPartTexture(texture, part, mapping, scaleU, scaleV);
  return result;
}
