// The script class `Light`: a device light that the render view keeps as a resource. A run's
// lights take the indexes 4, 5, 6, ... after the scene's four default lights.
//
// Threads: the script thread sets the colours, the attenuation and the type (atomics, each a
// whole value) and raises the resource-changed flag; the render thread applies the light under
// g_renderListMutex when that flag or the placement's changed byte is set.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gfx/lights.h"
#include "scene/render_resource.h"

class CLight : public CRenderResource {
public:
  // Script values of setType.
  static constexpr int kLightPoint = 0;
  static constexpr int kLightSpot = 1;
  static constexpr int kLightDirectional = 2;

  // One or two 3-vectors: the position, then Euler angles in radians (never degrees); any other
  // list leaves the light at the origin unturned, without an error.
  explicit CLight(const ValueList& args);

  std::wstring AsTypeName() override { return L"Light"; }
  CLight* AsLight() override { return this; }
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // Written by the scope that owns the light: world position and direction, z negated.
  void WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) override;

  // --- Render table ---
  // Sets and enables the light when it or its placement changed.
  void RestoreDeviceObjects(platform::gfx::Device* device) override;
  void UpdateResource(platform::gfx::Device* device) override { RestoreDeviceObjects(device); }
  // Disables the light; it is set again at the next restore.
  void ReleaseDeviceObjects(platform::gfx::Device* device) override;

  // --- Script members ---
  value& setType(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetDiffuse(value& result) override;
  value& SetDiffuse(value& result, const value& newValue, bool binding) override;
  value& GetSpecular(value& result) override;
  value& SetSpecular(value& result, const value& newValue, bool binding) override;
  value& GetAmbient(value& result) override;
  value& SetAmbient(value& result, const value& newValue, bool binding) override;
  value& GetAttenuation(value& result) override;
  value& SetAttenuation(value& result, const value& newValue, bool binding) override;

  // --- For the render view, the export and tests ---
  int LightIndex() const { return lightIndex_; }
  // The device light as the render thread sets it: position and direction through the scene's
  // scale matrix, attenuation divided by the scene's scale squared.
  platform::gfx::Light BuildDeviceLight();
  // Where the light's shadows are cast from, in world coordinates: its position, or for a
  // directional light a far point against its direction (its placed position says nothing there).
  Vector3 ShadowPosition();

private:
  value& SetColor(std::atomic<std::uint32_t>& color, value& result, const value& newValue);

  const int lightIndex_;
  std::atomic<std::uint32_t> diffuse_{0xFFFFFFFF};
  std::atomic<std::uint32_t> specular_{0xFFFFFFFF};
  std::atomic<std::uint32_t> ambient_{0};
  std::atomic<float> attenuation_{0.0f};  // linear attenuation factor, 1/m
  std::atomic<int> lightType_{1};         // device light type: 1 point, 2 spot, 3 directional
};
