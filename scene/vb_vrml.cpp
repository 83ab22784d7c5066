// The appearance node that every drawn shape writes for each of its parts in a VRML world.
#include <string>

#include "scene/texture.h"
#include "scene/vb.h"

namespace {

float ComponentSum(const platform::gfx::ColorValue& c) { return c.r + c.g + c.b; }

}  // namespace

void CVB::WriteVrmlAppearance(std::ostream& out, int indent, int part) {
  const std::string tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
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
  if (m.diffuse.a < 1) out << tabs << "\t\ttransparency " << 1 - m.diffuse.a << "\n";
  out << tabs << "\t}\n";
  if (CTexture* texture = GetPartTexture(part)) texture->WriteVrmlTexture(out, indent + 1);
  out << tabs << "}\n";
}
