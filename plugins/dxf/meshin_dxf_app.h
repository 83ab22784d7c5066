// The DXF plug-in: reads the layers, polyface meshes and 3D faces of a DXF file.
#pragma once

#include <string>
#include <vector>

#include "plugins/common/meshin_app.h"
#include "plugins/dxf/dxf_group_reader.h"

namespace meshin {

// The format reader of DXF files: each layer becomes an object with a material of the layer's
// colour; polyface meshes and 3D faces on a layer become that object's facets.
class MeshinDxfApp : public MeshinApp {
protected:
  void ReadFormat(std::wstring& message) override;

private:
  // The polyline being read: its layer's object and the vertices its face records refer to.
  struct Polyline {
    int objectId = -1;
    std::vector<MeshFacetRecord::Vertex> vertices;
  };

  void ReadGroups();
  void CountFacets();

  // Each reader is entered with the group that names it current and returns with the group
  // that stopped it current, for the calling loop to test again.
  void ReadSection(DxfGroupReader& reader);
  void SkipHeader(DxfGroupReader& reader);
  void ReadTables(DxfGroupReader& reader);
  void ReadTable(DxfGroupReader& reader);
  void ReadLayer(DxfGroupReader& reader);
  void ReadEntities(DxfGroupReader& reader);
  void ReadPolyline(DxfGroupReader& reader);
  void ReadVertex(DxfGroupReader& reader, Polyline& polyline);
  void Read3dFace(DxfGroupReader& reader);

  void SetColor(MeshMaterialEntry& material, int colorNumber);
  void AddPolyfaceFacets(Polyline& polyline, const int (&indexes)[4]);
};

}  // namespace meshin
