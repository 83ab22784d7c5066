// The mesh node in a VRML world: one IndexedFaceSet per material group, each with its appearance;
// a finite-element node's face sets share the nodes that its recorded deformation moves.
#include <ostream>
#include <string>
#include <vector>

#include "mechanics/mesh_node.h"
#include "scene/texture.h"

namespace {

std::string Tabs(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), '\t'); }

void ColorLine(std::ostream& out, const std::string& tabs, const char* label, const float (&c)[4]) {
  out << tabs << "\t\t" << label << " " << c[0] << " " << c[1] << " " << c[2] << "\n";
}

}  // namespace

void CMeshNode::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (ownerScopeId != scopeId || !IsVisible()) return;
  written.insert(id);
  const int c = WriteVrmlTransform(out, indent, true);
  // A finite-element node deforms: its shapes share the nodes that the recorded coordinates move,
  // instead of each listing its triangles' corners.
  ObjectIdSet* deforming = GetFEState() ? &written : nullptr;
  const auto faces = static_cast<int>(Mesh().Faces().size());
  std::vector<DrawnVertex> vertices(static_cast<std::size_t>(3 * faces));
  if (faces > 0 && !deforming) Mesh().WriteFaceVertices(vertices.data(), 0, faces);
  if (DrawsGroups()) {
    if (groups_.front().firstFacet > 0)
      WriteVrmlShape(out, c, vertices, 0, groups_.front().firstFacet, nullptr, deforming);
    for (const MeshMaterialGroup& group : groups_)
      WriteVrmlShape(out, c, vertices, group.firstFacet, group.facetCount, &group, deforming);
  } else {
    WriteVrmlShape(out, c, vertices, 0, faces, nullptr, deforming);
  }
  WriteVrmlTransform(out, indent, false);
}

void CMeshNode::WriteVrmlShape(std::ostream& out, int indent, const std::vector<DrawnVertex>& vertices, int first,
                               int count, const MeshMaterialGroup* group, ObjectIdSet* deforming) {
  if (deforming) {
    WriteVrmlDeformingFaces(out, indent, *deforming, first, count, true);
  } else {
    WriteVrmlFaceList(out, indent, vertices, first, count);
  }
  if (group) {
    WriteVrmlGroupAppearance(out, indent + 1, *group);
  } else {
    WriteVrmlAppearance(out, indent + 1, 0);
  }
  out << Tabs(indent) << "}\n";
}

// Triangles first .. first + count - 1 as a face set with coordinates of their own; VRML's z axis
// is the negated one, which mirrors the frame, so each triangle is listed in the opposite turning
// sense.
void CMeshNode::WriteVrmlFaceList(std::ostream& out, int indent, const std::vector<DrawnVertex>& vertices, int first,
                                  int count) {
  const std::string tabs = Tabs(indent);
  const int faces = static_cast<int>(vertices.size() / 3);
  if (first + count > faces) count = faces - first;
  out << tabs << "Shape {\n" << tabs << "\tgeometry IndexedFaceSet {\n" << tabs << "\t\tcoordIndex [";
  for (int t = 0; t < count; ++t) out << (t ? ", " : "") << 3 * t << ", " << 3 * t + 2 << ", " << 3 * t + 1 << ", -1";
  out << "]\n" << tabs << "\t\tcoord Coordinate { point [";
  const auto vertex = [&](int k) -> const DrawnVertex& { return vertices[static_cast<std::size_t>(3 * first + k)]; };
  for (int k = 0; k < 3 * count; ++k)
    out << (k ? ", " : "") << vertex(k).position.x << " " << vertex(k).position.y << " " << -vertex(k).position.z;
  out << "] }\n" << tabs << "\t\ttexCoord TextureCoordinate { point [";
  for (int k = 0; k < 3 * count; ++k) out << (k ? ", " : "") << vertex(k).u << " " << vertex(k).v;
  out << "] }\n" << tabs << "\t}\n";
}

void CMeshNode::WriteVrmlGroupAppearance(std::ostream& out, int indent, const MeshMaterialGroup& group) {
  const std::string tabs = Tabs(indent);
  const MeshMaterialRecord& m = group.material;
  out << tabs << "appearance Appearance {\n";
  // With the override the node's own material is drawn: the group's is left out.
  if (!materialOverride_) {
    out << tabs << "\tmaterial Material {\n";
    ColorLine(out, tabs, "diffuseColor", m.diffuse);
    if (m.emissive[0] + m.emissive[1] + m.emissive[2] > 0) ColorLine(out, tabs, "emissiveColor", m.emissive);
    if (m.specular[0] + m.specular[1] + m.specular[2] > 0) ColorLine(out, tabs, "specularColor", m.specular);
    if (m.power > 0) out << tabs << "\t\tshininess " << m.power << "\n";
    if (m.diffuse[3] < 1) out << tabs << "\t\ttransparency " << 1 - m.diffuse[3] << "\n";
    out << tabs << "\t}\n";
  }
  if (!ownTexture_.Texture(0) && group.texture) group.texture->WriteVrmlTexture(out, indent + 1);
  out << tabs << "}\n";
}
