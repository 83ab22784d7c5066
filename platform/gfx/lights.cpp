/*
 * Keeps the lights in a map ordered by index, so gathering the enabled ones for a draw is a single
 * ascending walk that stops at the budget.
 */
#include "platform/gfx/lights.h"

namespace platform::gfx {

void LightTable::Set(std::uint32_t index, const Light& light) { slots_[index].light = light; }

bool LightTable::Get(std::uint32_t index, Light* light) const {
  const auto it = slots_.find(index);
  if (it == slots_.end()) return false;
  if (light) *light = it->second.light;
  return true;
}

void LightTable::Enable(std::uint32_t index, bool enable) {
  auto it = slots_.find(index);
  if (it == slots_.end()) {
    if (!enable) return;
    Slot slot;
    // The slot's other defaults already make it directional along +z.
    slot.light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    it = slots_.emplace(index, slot).first;
  }
  it->second.enabled = enable;
}

bool LightTable::IsEnabled(std::uint32_t index) const {
  const auto it = slots_.find(index);
  return it != slots_.end() && it->second.enabled;
}

ActiveLights LightTable::Active() const {
  ActiveLights active;
  for (const auto& [index, slot] : slots_) {
    if (!slot.enabled) continue;
    // Tested before the push, so eight enabled lights leave overflow false; a ninth sets it and is
    // left out.
    if (active.lights.size() == kMaxActiveLights) {
      active.overflow = true;
      break;
    }
    active.lights.push_back(slot.light);
  }
  return active;
}

void LightTable::Clear() { slots_.clear(); }

}  // namespace platform::gfx
