// A test plug-in, Meshin_tst.so, whose files describe the tables line by line, so that a test can
// hand the program any tables it likes, broken ones included (nothing is checked here):
//   material R G B [TEXTURE]    a material, diffuse and ambient R G B; an optional texture file
//   object ROOT NAME...         an object (ROOT 1 or 0); the name is the rest of the line
//   cube SX SY SZ [X Y Z]       twelve outward facets of a box of that size at X Y Z
//   child ID                    a child id of the last object
//   use MATERIAL FACET...       a material use of the last object with its facet indexes
//   uv                          the last object has texture coordinates
//   fail MESSAGE...             the load fails with the message
//   note MESSAGE...             the message of a successful load
#include <sstream>
#include <string>

#include "plugins/common/load_error.h"
#include "plugins/common/meshin_app.h"
#include "plugins/common/wide_text.h"

namespace meshin {
namespace {

// The corners of the unit cube's faces, two outward triangles each (counter-clockwise seen from
// outside): corner k has x = bit 2, y = bit 1, z = bit 0.
constexpr int kCubeTriangles[12][3] = {{4, 6, 7}, {4, 7, 5}, {0, 1, 3}, {0, 3, 2}, {2, 3, 7}, {2, 7, 6},
                                       {0, 4, 5}, {0, 5, 1}, {1, 5, 7}, {1, 7, 3}, {0, 2, 6}, {0, 6, 4}};

MeshFacetRecord::Vertex Corner(int k, const double (&size)[3], const double (&at)[3]) {
  const auto half = [&](int axis, int bit) { return at[axis] + ((k & bit) ? 0.5 : -0.5) * size[axis]; };
  return {half(0, 4), half(1, 2), half(2, 1), 0.0f, 0.0f};
}

MeshFacetRecord Facet(const int (&corners)[3], const double (&size)[3], const double (&at)[3]) {
  MeshFacetRecord facet{};
  for (int i = 0; i < 3; ++i) facet.vertex[i] = Corner(corners[i], size, at);
  const auto& a = facet.vertex[0];
  const auto& b = facet.vertex[1];
  const auto& c = facet.vertex[2];
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  facet.nx = uy * vz - uz * vy;
  facet.ny = uz * vx - ux * vz;
  facet.nz = ux * vy - uy * vx;
  return facet;
}

std::string RestOf(std::istringstream& line) {
  std::string rest;
  std::getline(line >> std::ws, rest);
  return rest;
}

class MeshinTstApp : public MeshinApp {
protected:
  void ReadFormat(std::wstring& message) override {
    std::string text;
    char c = 0;
    while (File().Read(&c, 1) == 1) text += c;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) ReadLine(line, message);
    for (MeshObjectEntry& object : objects_) object.facetCount = static_cast<int>(object.facets.size());
  }

private:
  void ReadLine(const std::string& text, std::wstring& message) {
    std::istringstream line(text);
    std::string word;
    line >> word;
    if (word == "material") {
      MeshMaterialEntry material;
      float r = 0, g = 0, b = 0;
      line >> r >> g >> b;
      material.material.diffuse[0] = material.material.ambient[0] = r;
      material.material.diffuse[1] = material.material.ambient[1] = g;
      material.material.diffuse[2] = material.material.ambient[2] = b;
      material.textureFileName = WidenBytes(RestOf(line));
      materials_.push_back(material);
    } else if (word == "object") {
      MeshObjectEntry object;
      int root = 1;
      line >> root;
      object.isRoot = static_cast<unsigned char>(root);
      object.name = WidenBytes(RestOf(line));
      objects_.push_back(object);
    } else if (word == "cube" && !objects_.empty()) {
      double size[3] = {1, 1, 1}, at[3] = {0, 0, 0};
      line >> size[0] >> size[1] >> size[2] >> at[0] >> at[1] >> at[2];
      for (const auto& t : kCubeTriangles) objects_.back().facets.push_back(Facet(t, size, at));
    } else if (word == "child" && !objects_.empty()) {
      int id = 0;
      line >> id;
      objects_.back().children.push_back(id);
    } else if (word == "use" && !objects_.empty()) {
      MeshMaterialUse use;
      line >> use.materialId;
      for (int facet = 0; line >> facet;) use.facetIndexes.push_back(facet);
      objects_.back().materialUses.push_back(use);
    } else if (word == "uv" && !objects_.empty()) {
      objects_.back().hasTextureCoords = 1;
    } else if (word == "fail") {
      throw LoadError(RestOf(line));
    } else if (word == "note") {
      message = WidenBytes(RestOf(line));
    }
  }
};

}  // namespace

MeshinApp& CurrentMeshinApp() {
  static MeshinTstApp app;
  return app;
}

}  // namespace meshin
