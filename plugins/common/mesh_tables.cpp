/*
 * Supplies the white starting material and a linear, exact name search that returns the lowest
 * matching index, so the first of equal names wins.
 */
#include "plugins/common/mesh_tables.h"

#include <cstddef>

namespace meshin {

MeshMaterialRecord DefaultMaterial() {
  MeshMaterialRecord m{};
  for (int i = 0; i < 4; ++i) {
    m.diffuse[i] = 1.0f;
    m.ambient[i] = 1.0f;
  }
  return m;
}

int FindObjectByName(const std::vector<MeshObjectEntry>& objects, std::wstring_view name) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace meshin
