// The face set and the appearance node that drawn shapes write for their parts in a VRML world.
#include <string>

#include "scene/texture.h"
#include "scene/vb.h"

namespace {

// Tests a colour for black; alpha is left out of the sum, so an opaque black still counts as
// black.
float ComponentSum(const platform::gfx::ColorValue& c) { return c.r + c.g + c.b; }

}  // namespace

void CVB::WriteVrmlAppearance(std::ostream& out, int indent, int part, bool textured) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  // One copy serves the whole node, so its colours, power and transparency belong to the same
  // state of the material.
  const platform::gfx::Material m = MaterialCopy();
  const auto colorLine = [&](const char* label, const platform::gfx::ColorValue& c) {
    out << tabs << "\t\t" << label << " " << c.r << " " << c.g << " " << c.b << "\n";
  };
  out << tabs << "appearance Appearance {\n";
  out << tabs << "\tmaterial Material {\n";
  colorLine("diffuseColor", m.diffuse);
  // Black emissive and specular colours and a zero power are VRML's defaults: left out.
  if (ComponentSum(m.emissive) > 0) colorLine("emissiveColor", m.emissive);
  if (ComponentSum(m.specular) > 0) colorLine("specularColor", m.specular);
  if (m.power > 0) out << tabs << "\t\tshininess " << m.power << "\n";
  // VRML states transparency, the complement of alpha: an alpha of 0.25 is written as 0.75, and an
  // opaque material writes nothing.
  if (m.diffuse.a < 1) out << tabs << "\t\ttransparency " << 1 - m.diffuse.a << "\n";
  out << tabs << "\t}\n";
  CTexture* texture = textured ? GetPartTexture(part) : nullptr;
  if (texture) texture->WriteVrmlTexture(out, indent + 1);
  out << tabs << "}\n";
}

// Closes the geometry node but leaves Shape open, so the caller must still add the appearance and
// the closing brace.
void CVB::WriteVrmlFaceSet(std::ostream& out, int indent, const DrawnVertex* vertices, int triangles, bool winding,
                           bool strip) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  // Four triangles use 6 vertices as a strip and 12 as a list. Zero or fewer give empty lists and
  // never touch the vertices.
  const int count = triangles <= 0 ? 0 : (strip ? triangles + 2 : 3 * triangles);
  out << tabs << "Shape {\n";
  out << tabs << "\tgeometry IndexedFaceSet {\n";
  out << tabs << "\t\tcoordIndex [";
  for (int i = 0; i < triangles; ++i) {
    const int first = strip ? i : 3 * i;
    // A strip turns its sense at every triangle; a list keeps the sense it was drawn in.
    const bool forward = strip ? ((i % 2 != 0) != winding) : winding;
    // Swapping the outer corners reverses a triangle while its middle one stays. With winding
    // false, a list writes its second triangle as 5, 4, 3; a strip writes 2, 1, 0 and then 1, 2,
    // 3.
    const int a = forward ? first : first + 2;
    const int c = forward ? first + 2 : first;
    out << (i ? ", " : "") << a << ", " << first + 1 << ", " << c << ", -1 ";
  }
  out << "]\n";
  // Positions, normals and texture coordinates come out in the same order and number, because
  // coordIndex serves for all three when no other index is given.
  const auto list = [&](const char* head, const auto& item) {
    out << tabs << "\t\t" << head;
    for (int k = 0; k < count; ++k) {
      out << (k ? ", " : "");
      item(vertices[k]);
    }
    out << "] }\n";
  };
  list("coord Coordinate { point [",
       [&](const DrawnVertex& v) { out << v.position.x << " " << v.position.y << " " << -v.position.z; });
  // Normals are mirrored in z like the positions; otherwise they would no longer fit the mirrored
  // surface.
  list("normal Normal { vector [",
       [&](const DrawnVertex& v) { out << v.normal.x << " " << v.normal.y << " " << -v.normal.z; });
  list("texCoord TextureCoordinate { point [", [&](const DrawnVertex& v) { out << v.u << " " << v.v; });
  out << tabs << "\t}\n";
}
