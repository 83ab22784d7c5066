// The box in a VRML world: a Box node, one IndexedFaceSet per face when any face is textured, or
// the finite-element surface, whose nodes the recorded deformation moves.
#include <string>

#include "mechanics/box.h"

namespace {

// The four corners of each face in the order VRML needs to see it from outside (counter-clockwise
// in its right-handed frame, after z is negated): indexes into the part's six table vertices.
// Negating z mirrors the frame, so the right, top and front faces take the order opposite to
// their triangles' turning sense; the left, bottom and back faces are listed so that they already
// come out outward.
constexpr int kFaceCorners[2][4] = {{0, 5, 2, 1}, {0, 4, 1, 2}};

}  // namespace

void CBox::WriteVrml(std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (ownerScopeId != scopeId || !IsVisible()) return;
  written.insert(id);
  const int c = WriteVrmlTransform(out, indent, true);
  bool textured = false;
  for (int part = 0; part < kPartCount; ++part) textured = textured || parts_.Texture(part) != nullptr;
  if (UsesFEMesh()) {
    WriteVrmlFEMesh(out, c, written);
  } else if (textured) {
    WriteVrmlFaces(out, c);
  } else {
    const std::string tabs(static_cast<std::size_t>(c), '\t');
    const Vector3 size = SizeCopy();
    out << tabs << "Shape {\n";
    out << tabs << "\tgeometry Box {\n";
    out << tabs << "\t\tsize  " << size.x << " " << size.y << " " << size.z << "\n";
    out << tabs << "\t}\n";
    WriteVrmlAppearance(out, c + 1, 0);
    out << tabs << "}\n";
  }
  WriteVrmlTransform(out, indent, false);
}

void CBox::WriteVrmlFaces(std::ostream& out, int indent) {
  const std::string tabs(static_cast<std::size_t>(indent), '\t');
  const Vector3 h = HalfExtents();
  for (int part = 0; part < kPartCount; ++part) {
    const int* corners = kFaceCorners[part % 2];
    const auto vertex = [&](int k) -> const TableVertex& {
      return kUnitBox[static_cast<std::size_t>(6 * part + corners[k])];
    };
    const TextureMapping m = parts_.Mapping(part);
    out << tabs << "Shape {\n";
    out << tabs << "\tgeometry IndexedFaceSet {\n";
    out << tabs << "\t\tcoordIndex [0, 1, 2, 3, -1]\n";
    out << tabs << "\t\tcoord Coordinate { point [";
    for (int k = 0; k < 4; ++k)
      out << (k ? ", " : "") << vertex(k).x * h.x << " " << vertex(k).y * h.y << " " << -(vertex(k).z * h.z);
    out << "] }\n";
    out << tabs << "\t\tnormal Normal{ vector [";
    for (int k = 0; k < 4; ++k) out << (k ? ", " : "") << vertex(k).nx << " " << vertex(k).ny << " " << -vertex(k).nz;
    out << "] }\n";
    out << tabs << "\t\ttexCoord TextureCoordinate { point  [";
    for (int k = 0; k < 4; ++k) out << (k ? ", " : "") << m.U(vertex(k).u) << " " << m.V(vertex(k).v);
    out << "] }\n";
    out << tabs << "\t}\n";
    WriteVrmlAppearance(out, indent + 1, part);
    out << tabs << "}\n";
  }
}

// The finite-element surface deforms: its faces over the nodes that the recorded coordinates move,
// in the body's material and without a texture, as it is drawn.
void CBox::WriteVrmlFEMesh(std::ostream& out, int indent, ObjectIdSet& written) {
  WriteVrmlDeformingFaces(out, indent, written, 0, static_cast<int>(Mesh().Faces().size()), false);
  WriteVrmlAppearance(out, indent + 1, 0, false);
  out << std::string(static_cast<std::size_t>(indent), '\t') << "}\n";
}
