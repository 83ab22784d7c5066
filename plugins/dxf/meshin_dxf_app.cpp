#include "plugins/dxf/meshin_dxf_app.h"

#include <cstdlib>
#include <utility>

#include "plugins/common/facet_normal.h"
#include "plugins/dxf/aci_colors.h"

namespace meshin {

namespace {

// Vertex flags of a polyface mesh: both bits mark a vertex, the face bit alone a face record.
constexpr int kPolyfaceBits = 192;
constexpr int kPolyfaceVertex = 192;
constexpr int kPolyfaceFace = 128;

bool SameCorner(const MeshFacetRecord::Vertex& a, const MeshFacetRecord::Vertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

MeshFacetRecord Triangle(const MeshFacetRecord::Vertex& a, const MeshFacetRecord::Vertex& b,
                         const MeshFacetRecord::Vertex& c) {
  MeshFacetRecord facet{};
  facet.vertex[0] = a;
  facet.vertex[1] = b;
  facet.vertex[2] = c;
  ComputeFacetNormal(facet);
  return facet;
}

}  // namespace

void MeshinDxfApp::ReadFormat(std::wstring& /*message*/) {
  try {
    ReadGroups();
  } catch (...) {
    // A binary file that breaks off keeps what was read; its counts must still match it.
    CountFacets();
    throw;
  }
  CountFacets();
}

void MeshinDxfApp::ReadGroups() {
  DxfGroupReader reader(File());
  reader.Start();
  while (!reader.AtEnd()) {
    if (reader.Is(0, L"SECTION")) {
      ReadSection(reader);
    } else if (reader.Is(0, L"EOF")) {
      return;
    }
    reader.ReadNextGroup();
  }
}

// Counted only at the end: facets of 3D faces and polylines keep arriving until then.
void MeshinDxfApp::CountFacets() {
  for (auto& object : objects_) object.facetCount = static_cast<int>(object.facets.size());
}

void MeshinDxfApp::ReadSection(DxfGroupReader& reader) {
  reader.ReadNextGroup();
  while (!reader.AtEnd()) {
    if (reader.Is(2, L"HEADER")) {
      SkipHeader(reader);
    } else if (reader.Is(2, L"TABLES")) {
      ReadTables(reader);
    } else if (reader.Is(2, L"ENTITIES")) {
      ReadEntities(reader);
    } else if (reader.Is(0, L"ENDSEC")) {
      return;
    } else {
      reader.ReadNextGroup();
    }
  }
}

void MeshinDxfApp::SkipHeader(DxfGroupReader& reader) {
  while (!reader.AtEnd() && !reader.Is(0, L"ENDSEC")) reader.ReadNextGroup();
}

void MeshinDxfApp::ReadTables(DxfGroupReader& reader) {
  reader.ReadNextGroup();
  while (!reader.AtEnd()) {
    if (reader.Is(0, L"TABLE")) {
      ReadTable(reader);
    } else if (reader.Is(0, L"ENDSEC")) {
      return;
    } else {
      reader.ReadNextGroup();
    }
  }
}

void MeshinDxfApp::ReadTable(DxfGroupReader& reader) {
  reader.ReadNextGroup();
  while (!reader.AtEnd()) {
    if (reader.Is(0, L"LAYER")) {
      ReadLayer(reader);
    } else if (reader.Is(0, L"ENDTAB")) {
      return;
    } else {
      reader.ReadNextGroup();
    }
  }
}

void MeshinDxfApp::ReadLayer(DxfGroupReader& reader) {
  MeshObjectEntry object;
  MeshMaterialEntry material;
  int colorNumber = 7;
  while (!reader.AtEnd()) {
    reader.ReadNextGroup();
    if (reader.Code() == 0) break;
    if (reader.Code() == 2) object.name = reader.Text();
    if (reader.Code() == 62) colorNumber = reader.IntValue();
  }
  SetColor(material, colorNumber);
  // Objects and materials are created in pairs, so a layer's object id is its material id.
  MeshMaterialUse use;
  use.materialId = static_cast<int>(materials_.size());
  object.materialUses.push_back(use);
  object.hasTextureCoords = 0;
  object.isRoot = 1;
  objects_.push_back(std::move(object));
  materials_.push_back(std::move(material));
}

void MeshinDxfApp::SetColor(MeshMaterialEntry& material, int colorNumber) {
  const auto rgb = ColorIndexToRgb(colorNumber);
  for (int i = 0; i < 3; ++i) material.material.diffuse[i] = rgb[static_cast<std::size_t>(i)];
  material.material.diffuse[3] = 1.0f;
}

void MeshinDxfApp::ReadEntities(DxfGroupReader& reader) {
  reader.ReadNextGroup();
  while (!reader.AtEnd()) {
    if (reader.Is(0, L"POLYLINE")) {
      ReadPolyline(reader);
    } else if (reader.Is(0, L"3DFACE")) {
      Read3dFace(reader);
    } else if (reader.Is(0, L"ENDSEC")) {
      return;
    } else {
      reader.ReadNextGroup();
    }
  }
}

void MeshinDxfApp::ReadPolyline(DxfGroupReader& reader) {
  std::wstring layer;
  int colorNumber = -1;
  while (!reader.AtEnd()) {
    reader.ReadNextGroup();
    if (reader.Code() == 0) break;
    if (reader.Code() == 8) layer = reader.Text();
    if (reader.Code() == 62) colorNumber = reader.IntValue();
  }
  Polyline polyline;
  polyline.objectId = FindObjectByName(layer);
  if (polyline.objectId < 0) return;  // the entities reader passes its vertices
  // The layer has one material, so the polyline's colour becomes the whole layer's colour.
  if (colorNumber > 0) SetColor(materials_[static_cast<std::size_t>(polyline.objectId)], colorNumber);
  while (!reader.AtEnd()) {
    if (!reader.Is(0, L"VERTEX")) {
      if (reader.Is(0, L"SEQEND")) reader.ReadNextGroup();
      return;
    }
    ReadVertex(reader, polyline);
  }
}

void MeshinDxfApp::ReadVertex(DxfGroupReader& reader, Polyline& polyline) {
  MeshFacetRecord::Vertex vertex{};
  int flags = 0;
  int indexes[4] = {0, 0, 0, 0};
  while (!reader.AtEnd()) {
    reader.ReadNextGroup();
    const int code = reader.Code();
    if (code == 0) break;
    if (code == 10) vertex.x = reader.RealValue();
    if (code == 20) vertex.y = reader.RealValue();
    if (code == 30) vertex.z = reader.RealValue();
    if (code == 70) flags = reader.IntValue();
    // A negative index marks an invisible edge; the corner is the same.
    if (code >= 71 && code <= 74) indexes[code - 71] = std::abs(reader.IntValue());
  }
  if ((flags & kPolyfaceBits) == kPolyfaceVertex) polyline.vertices.push_back(vertex);
  if ((flags & kPolyfaceBits) == kPolyfaceFace) AddPolyfaceFacets(polyline, indexes);
}

void MeshinDxfApp::AddPolyfaceFacets(Polyline& polyline, const int (&indexes)[4]) {
  if (indexes[0] <= 0 || indexes[1] <= 0 || indexes[2] <= 0) return;
  auto& object = objects_[static_cast<std::size_t>(polyline.objectId)];
  const auto& vertices = polyline.vertices;
  const auto count = static_cast<int>(vertices.size());
  // Both triangles share one record, so a degenerate second one keeps the first one's normal.
  MeshFacetRecord facet{};
  auto add = [&](int a, int b, int c) {
    // An index beyond this polyline's vertices names no vertex; the triangle is dropped rather
    // than built from memory outside the list.
    if (a > count || b > count || c > count) return;
    facet.vertex[0] = vertices[static_cast<std::size_t>(a - 1)];
    facet.vertex[1] = vertices[static_cast<std::size_t>(b - 1)];
    facet.vertex[2] = vertices[static_cast<std::size_t>(c - 1)];
    ComputeFacetNormal(facet);
    object.materialUses.back().facetIndexes.push_back(static_cast<int>(object.facets.size()));
    object.facets.push_back(facet);
  };
  add(indexes[0], indexes[1], indexes[2]);
  if (indexes[3] > 0 && indexes[3] != indexes[2]) add(indexes[2], indexes[3], indexes[0]);
}

void MeshinDxfApp::Read3dFace(DxfGroupReader& reader) {
  std::wstring layer;
  MeshFacetRecord::Vertex corners[4] = {};
  int cornerCount = 0;
  while (!reader.AtEnd()) {
    reader.ReadNextGroup();
    const int code = reader.Code();
    if (code == 0) break;
    if (code == 8) layer = reader.Text();
    // Codes 10-13, 20-23 and 30-33: x, y and z of corners 1 to 4.
    if (code >= 10 && code <= 33 && code % 10 <= 3) {
      const int corner = code % 10;
      const double value = reader.RealValue();
      if (code < 20) corners[corner].x = value;
      else if (code < 30) corners[corner].y = value;
      else corners[corner].z = value;
      if (corner + 1 > cornerCount) cornerCount = corner + 1;
    }
  }
  const int objectId = FindObjectByName(layer);
  if (objectId < 0) return;
  // No material use: 3D faces are drawn with the mesh node's own material, not the layer's.
  auto& facets = objects_[static_cast<std::size_t>(objectId)].facets;
  facets.push_back(Triangle(corners[0], corners[1], corners[2]));
  if (cornerCount == 4 && !SameCorner(corners[3], corners[2])) {
    facets.push_back(Triangle(corners[0], corners[2], corners[3]));
  }
}

MeshinApp& CurrentMeshinApp() {
  static MeshinDxfApp app;
  return app;
}

}  // namespace meshin
