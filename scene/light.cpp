// Lights: construction, the device light, its script members, inspect lines and VRML node.
#include "scene/light.h"

#include <cmath>
#include <ostream>
#include <string>

#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/simulation_time.h"
#include "script/vector3_ops.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;

namespace {

// The spot cone and reach of every light.
constexpr float kLightRange = 1e19f;
constexpr float kSpotTheta = 0.5235988f;  // pi/6
constexpr float kSpotPhi = 1.0471976f;    // pi/3
// The radius written for point and spot lights in VRML.
constexpr int kVrmlRadius = 200000;
// A directional light casts its shadows from this far against its direction, as the default lights
// stand far out along theirs (m).
constexpr double kDirectionalShadowDistance = 1e5;

gfx::Vec3 ToVec3(const Vector3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// A colour as the setters read it: an array through ValuesToColor, anything else as an integer.
std::uint32_t ColorOf(const value& v) {
  const value& plain = v.Deref();
  if (ArrayValuesOf(plain)) return ValuesToColor(ValueList{plain});
  return static_cast<std::uint32_t>(plain.ToInt());
}

// "r g b" of a colour's bytes / 255, in the stream's default format.
void WriteColor(std::ostream& out, std::uint32_t color) {
  const gfx::ColorValue c = gfx::ToColorValue(color);
  out << c.r << " " << c.g << " " << c.b;
}

}  // namespace

CLight::CLight(const ValueList& args) : lightIndex_(g_nextLightIndex.fetch_add(1)) {
  Vector3 position;
  Vector3 angles;
  const int read = ValuesToTwoVec3(args, position, angles);
  if (read & 1) Translate(position, true);
  // The angles are radians even when the script works in degrees.
  if (read & 2) RotateEuler(angles.x, angles.y, angles.z);
}

// --- The device light ------------------------------------------------------------------------------

gfx::Light CLight::BuildDeviceLight() {
  const gfx::Matrix scaleMatrix = GetScaleMatrix();
  Vector3 position;
  Vector3 direction;
  GetPositionVector(position);
  GetDirectionVector(direction);
  gfx::Light light;
  light.type = static_cast<gfx::LightType>(lightType_.load());
  light.diffuse = gfx::ToColorValue(diffuse_);
  light.specular = gfx::ToColorValue(specular_);
  light.ambient = gfx::ToColorValue(ambient_);
  light.position = gfx::Vec3TransformCoord(ToVec3(position), scaleMatrix);
  // A direction turns with the scene but does not move with it, and the scale must not lengthen it.
  light.direction = gfx::Vec3Normalize(gfx::Vec3TransformNormal(ToVec3(direction), scaleMatrix));
  light.range = kLightRange;
  light.falloff = 1.0f;
  light.theta = kSpotTheta;
  light.phi = kSpotPhi;
  const float scale = g_sceneScale.load();
  const float a = attenuation_.load() / (scale * scale);
  light.attenuation0 = a == 0.0f ? 1.0f : 0.0f;
  light.attenuation1 = a;
  light.attenuation2 = 0.0f;
  return light;
}

Vector3 CLight::ShadowPosition() {
  Vector3 point;
  if (lightType_.load() != static_cast<int>(gfx::LightType::Directional)) return GetPositionVector(point);
  Vector3 direction;
  GetDirectionVector(direction);
  return direction * -kDirectionalShadowDistance;
}

void CLight::RestoreDeviceObjects(gfx::Device* device) {
  if (device == nullptr) return;
  if (!resourceChanged_.load() && !IsPlacementChanged()) return;
  // Cleared before the light is read: a change made meanwhile is applied at the next frame.
  resourceChanged_ = 0;
  ClearPlacementChanged();
  device->SetTransform(gfx::TransformType::World, GetScaleMatrix());
  device->SetLight(static_cast<std::uint32_t>(lightIndex_), BuildDeviceLight());
  device->LightEnable(static_cast<std::uint32_t>(lightIndex_), true);
}

void CLight::ReleaseDeviceObjects(gfx::Device* device) {
  if (device) device->LightEnable(static_cast<std::uint32_t>(lightIndex_), false);
  resourceChanged_ = 1;
}

// --- Script members --------------------------------------------------------------------------------

value& CLight::setType(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.size() != 1) throw CError(kMsgOneArgumentExpected, L"setType");
  int type;
  switch (args[0].Deref().ToInt()) {
    case kLightPoint: type = static_cast<int>(gfx::LightType::Point); break;
    case kLightSpot: type = static_cast<int>(gfx::LightType::Spot); break;
    case kLightDirectional: type = static_cast<int>(gfx::LightType::Directional); break;
    default: throw CError(kMsgUnknownType, L"Light");
  }
  if (lightType_.exchange(type) != type) resourceChanged_ = 1;
  result.SetInt(type);
  return result;
}

value& CLight::SetColor(std::atomic<std::uint32_t>& color, value& result, const value& newValue) {
  const std::uint32_t argb = ColorOf(newValue);
  if (color.exchange(argb) != argb) resourceChanged_ = 1;
  result.SetInt(static_cast<std::int32_t>(argb));
  return result;
}

value& CLight::GetDiffuse(value& result) {
  result.SetInt(static_cast<std::int32_t>(diffuse_.load()));
  return result;
}

value& CLight::SetDiffuse(value& result, const value& newValue, bool /*binding*/) {
  return SetColor(diffuse_, result, newValue);
}

value& CLight::GetSpecular(value& result) {
  result.SetInt(static_cast<std::int32_t>(specular_.load()));
  return result;
}

value& CLight::SetSpecular(value& result, const value& newValue, bool /*binding*/) {
  return SetColor(specular_, result, newValue);
}

value& CLight::GetAmbient(value& result) {
  result.SetInt(static_cast<std::int32_t>(ambient_.load()));
  return result;
}

value& CLight::SetAmbient(value& result, const value& newValue, bool /*binding*/) {
  return SetColor(ambient_, result, newValue);
}

value& CLight::GetAttenuation(value& result) {
  result = value(static_cast<double>(attenuation_.load()));
  return result;
}

value& CLight::SetAttenuation(value& result, const value& newValue, bool /*binding*/) {
  const double attenuation = newValue.Deref().ToDouble();
  // Kept in single precision: a value that is not a number or becomes infinite there would be
  // written as such into the VRML world.
  const float stored = static_cast<float>(attenuation);
  // The misspelling is the message users have always seen.
  if (attenuation < 0.0 || !std::isfinite(stored)) throw CError(kMsgShouldBePositive, L"attentuation");
  attenuation_ = stored;
  resourceChanged_ = 1;
  result = value(static_cast<double>(attenuation_.load()));
  return result;
}

// --- Inspection and export -------------------------------------------------------------------------

InspectItem CLight::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                    std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 3) return parent;
  const InspectItem item = CGraphicObject::AddInspectItems(tree, parent, name, expanding, category, display);
  Vector3 p;
  Vector3 d;
  GetPositionVector(p);
  GetDirectionVector(d);
  InsertFormattedItem(kInspectImageValue, tree, item, L"diffuse = %08X", {diffuse_.load()});
  InsertFormattedItem(kInspectImageValue, tree, item, L"specular = %08X", {specular_.load()});
  InsertFormattedItem(kInspectImageValue, tree, item, L"attenuation = %.3g", {attenuation_.load()});
  InsertFormattedItem(kInspectImageValue, tree, item, L"position = {%.3g, %.3g, %.3g}", {p.x, p.y, p.z});
  InsertFormattedItem(kInspectImageValue, tree, item, L"orientation = {%.3g, %.3g, %.3g}", {d.x, d.y, d.z});
  return item;
}

// Like every other exported node, the light stands in VRML's right-handed frame (z negated) at its
// world place; the export has no scale.
void CLight::WriteVrml(std::ostream& out, int indent, ObjectIdSet& /*written*/, std::int32_t scopeId) {
  // A light is a bare node with no Transform: its id stays out of the written set, which names
  // the Transforms that the motion's interpolators drive.
  if (ownerScopeId != scopeId) return;
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  Vector3 p;
  Vector3 d;
  GetPositionVector(p);
  GetDirectionVector(d);
  const gfx::Vec3 location = ToVec3(Vector3{p.x, p.y, -p.z});
  const gfx::Vec3 direction = ToVec3(Vector3{d.x, d.y, -d.z});
  const float attenuation = attenuation_.load();
  const auto colorLine = [&] {
    out << tabs << "\tcolor ";
    WriteColor(out, diffuse_.load());
    out << "\n";
  };
  const auto attenuationLine = [&] {
    if (attenuation > 0.0f) out << tabs << "\tattenuation 0 " << attenuation << " 0\n";
  };
  const auto vectorLine = [&](const char* label, const gfx::Vec3& v, const char* end) {
    out << tabs << "\t" << label << " " << v.x << " " << v.y << " " << v.z << end << "\n";
  };
  switch (static_cast<gfx::LightType>(lightType_.load())) {
    case gfx::LightType::Point:
      out << tabs << "PointLight {\n";
      colorLine();
      attenuationLine();
      vectorLine("location", location, "");
      out << tabs << "\tradius " << kVrmlRadius << "}\n";
      break;
    case gfx::LightType::Spot:
      out << tabs << "SpotLight {\n";
      colorLine();
      vectorLine("direction", direction, "");
      vectorLine("location", location, "");
      attenuationLine();
      out << tabs << "\tradius " << kVrmlRadius << "}\n";
      break;
    case gfx::LightType::Directional:
      out << tabs << "DirectionalLight {\n";
      colorLine();
      vectorLine("direction", direction, "}");
      break;
  }
}
