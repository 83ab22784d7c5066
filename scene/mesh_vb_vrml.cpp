// A deforming mesh in a VRML world: face sets over the mesh's surface nodes, which one Coordinate
// node holds so that the coordinate interpolator of the recorded deformation moves every face.
#include <algorithm>
#include <string>
#include <vector>

#include "scene/mesh_vb.h"
#include "scene/vrml_export.h"

namespace {

// The vertices that the faces use, in vertex order: the surface of the mesh. Interior nodes of a
// finite-element mesh are not drawn, and leaving them out keeps each key value short.
std::vector<int> SurfaceNodes(const CPolyMesh& mesh) {
  std::vector<bool> used(mesh.Vertices().size(), false);
  for (const MeshFace& face : mesh.Faces())
    for (const MeshCorner& corner : face.corners) used[static_cast<std::size_t>(corner.vertex)] = true;
  std::vector<int> nodes;
  for (std::size_t i = 0; i < used.size(); ++i)
    if (used[i]) nodes.push_back(static_cast<int>(i));
  return nodes;
}

// A face's corners in the order VRML sees it from outside: negating z mirrors the frame, so the
// turning sense is reversed (the first corner stays first).
std::vector<MeshCorner> OutwardCorners(const MeshFace& face) {
  std::vector<MeshCorner> corners{face.corners.front()};
  corners.insert(corners.end(), face.corners.rbegin(), face.corners.rend() - 1);
  return corners;
}

// An index list: per face the index of each corner (the corner and its running number k given),
// then -1.
template <typename IndexOf>
void WriteIndexList(std::ostream& out, const std::vector<std::vector<MeshCorner>>& faces, IndexOf indexOf) {
  int k = 0;
  for (const std::vector<MeshCorner>& face : faces) {
    for (const MeshCorner& corner : face) {
      out << (k ? ", " : "") << indexOf(corner, k);
      ++k;
    }
    out << ", -1";
  }
}

// Each corner's own texture coordinates, listed in the order coordIndex takes the corners, and
// their index list.
void WriteTexCoords(std::ostream& out, const std::string& tabs, const std::vector<std::vector<MeshCorner>>& faces) {
  out << tabs << "\t\ttexCoord TextureCoordinate { point [";
  const char* separator = "";
  for (const std::vector<MeshCorner>& face : faces) {
    for (const MeshCorner& corner : face) {
      out << separator << corner.u << " " << corner.v;
      separator = ", ";
    }
  }
  out << "] }\n" << tabs << "\t\ttexCoordIndex [";
  WriteIndexList(out, faces, [](const MeshCorner&, int k) { return k; });
  out << "]\n";
}

}  // namespace

void CMeshVB::WriteVrmlDeformingFaces(std::ostream& out, int indent, ObjectIdSet& written, int first, int count,
                                      bool texCoords) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  const std::vector<int> nodes = SurfaceNodes(*mesh_);
  std::vector<int> nodeOf(mesh_->Vertices().size(), -1);
  for (std::size_t k = 0; k < nodes.size(); ++k) nodeOf[static_cast<std::size_t>(nodes[k])] = static_cast<int>(k);
  // A face with fewer than three corners draws nothing.
  std::vector<std::vector<MeshCorner>> faces;
  const int end = std::min(first + count, static_cast<int>(mesh_->Faces().size()));
  for (int f = std::max(first, 0); f < end; ++f) {
    const MeshFace& face = mesh_->Faces()[static_cast<std::size_t>(f)];
    if (face.corners.size() >= 3) faces.push_back(OutwardCorners(face));
  }
  out << tabs << "Shape {\n" << tabs << "\tgeometry IndexedFaceSet {\n" << tabs << "\t\tcoordIndex [";
  WriteIndexList(out, faces,
                 [&nodeOf](const MeshCorner& corner, int) { return nodeOf[static_cast<std::size_t>(corner.vertex)]; });
  out << "]\n" << tabs << "\t\tcoord ";
  if (written.FindCoordinateNode(id)) {
    out << "USE CP" << id << "\n";
  } else {
    WriteVrmlSurfaceNodes(out, written, nodes);
  }
  if (texCoords) WriteTexCoords(out, tabs, faces);
  out << tabs << "\t}\n";
}

void CMeshVB::WriteVrmlSurfaceNodes(std::ostream& out, ObjectIdSet& written, const std::vector<int>& nodes) {
  const std::vector<Vector3> vertices = RecordingStartVertices(written);
  out << "DEF CP" << id << " Coordinate { point [" << VrmlPointList(vertices, nodes) << "] }\n";
  written.AddCoordinateNode(id, VrmlCoordinateNode{nodes.size(), nodes, vertices.size()});
}

std::vector<Vector3> CMeshVB::RecordingStartVertices(const ObjectIdSet& written) const {
  std::vector<Vector3> vertices;
  vertices.reserve(mesh_->Vertices().size());
  for (const MeshVertex& vertex : mesh_->Vertices()) vertices.push_back(vertex.model);
  const auto keep = [&vertices](std::size_t i, const Vector3& p) { vertices[i] = p; };
  // A record of another vertex count (a mesh rebuilt since) writes nothing and is passed over.
  for (const CStateRecord* record : written.RecordsOf(id))
    if (record->ApplyCoordinates(vertices.size(), keep)) break;
  return vertices;
}
