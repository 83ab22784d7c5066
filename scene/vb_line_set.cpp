// The VRML line set of visual bodies drawn as lines (connectors, forces, joints).
#include <ostream>
#include <string>

#include "scene/vb.h"

// Reads the vertices in pairs, so the array must hold 2 * segments of them. Unlike the face set
// writer, it closes the Shape node itself, appearance included.
void CVB::WriteVrmlLineSet(std::ostream& out, int indent, const DrawnVertex* vertices, int segments,
                           ObjectIdSet& written) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
  out << tabs << "Shape {\n";
  out << tabs << "\tgeometry IndexedLineSet {\n";
  out << tabs << "\t\tcolorPerVertex FALSE\n";
  out << tabs << "\t\tcoordIndex [";
  // Segment i joins points 2i and 2i + 1, and -1 ends its line: two segments give 0, 1, -1 and 2,
  // 3, -1.
  for (int i = 0; i < segments; ++i) out << (i ? ", " : "") << 2 * i << ", " << 2 * i + 1 << ", -1 ";
  out << "]\n";
  // VRML is right-handed: z is negated.
  out << tabs << "\t\tcoord DEF CP" << id << " Coordinate { point [";
  for (int i = 0; i < 2 * segments; ++i) {
    const platform::gfx::Vec3& p = vertices[i].position;
    out << (i ? ", " : "") << p.x << " " << p.y << " " << -p.z;
  }
  out << "] }\n";
  // WriteMotion finds the CP node through this entry. The empty vertex list makes CoordinateValue
  // take a record's points as they are, provided their number is 2 * segments.
  written.AddCoordinateNode(id, VrmlCoordinateNode{static_cast<std::size_t>(2 * segments), {}, 0});
  out << tabs << "\t}\n";
  // VRML does not light lines, so the diffuse colour goes out as emissive; as a diffuse colour it
  // would not show.
  const platform::gfx::ColorValue color = MaterialCopy().diffuse;
  out << tabs << "\tappearance Appearance {\n";
  out << tabs << "\t\tmaterial Material {\n";
  out << tabs << "\t\t\temissiveColor " << color.r << " " << color.g << " " << color.b << "}}\n";
  out << tabs << "}\n";
}
