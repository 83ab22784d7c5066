#include "scene/vrml_export.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <locale>
#include <map>
#include <vector>

#include "platform/file/replacing_file.h"
#include "platform/text/utf8.h"
#include "script/root_context.h"
#include "script/state_record.h"

namespace {

// The key of a record: its time as a fraction of the last frame's time, as printf's %g writes it.
std::string Key(double time, double lastTime) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", lastTime == 0.0 ? 0.0 : time / lastTime);
  return text;
}

// One kind of interpolator: its node name and the field it drives.
struct InterpolatorKind {
  const char* prefix;  // "R_INT", "P_INT", "C_INT"
  const char* node;
  const char* target;  // "T" or "CP"
  const char* field;
};

// The text of a record's key value for one interpolator; false when the record gives none.
using ValueText = std::function<bool(const CStateRecord&, std::string&)>;

void WriteInterpolator(std::ostream& out, std::int32_t id, const std::vector<const CStateRecord*>& records,
                       double lastTime, const InterpolatorKind& kind, const ValueText& valueOf) {
  std::string keys;
  std::string values;
  bool any = false;
  for (const CStateRecord* record : records) {
    std::string value;
    if (!valueOf(*record, value)) continue;
    if (any) {
      keys += ", ";
      values += ", ";
    }
    keys += Key(record->time, lastTime);
    values += value;
    any = true;
  }
  if (!any) return;
  out << "\nDEF " << kind.prefix << id << " " << kind.node << " {\n";
  out << "\tkey [" << keys << "]\n";
  out << "\tkeyValue [" << values << "] }\n";
  out << "ROUTE TimeSource.fraction_changed TO " << kind.prefix << id << ".set_fraction\n";
  out << "ROUTE " << kind.prefix << id << ".value_changed TO " << kind.target << id << "." << kind.field << "\n";
}

// A record's text through one of its Format operations.
ValueText Formatted(bool (CStateRecord::*format)(std::wstring&) const) {
  return [format](const CStateRecord& record, std::string& value) {
    std::wstring text;
    if (!(record.*format)(text)) return false;
    value = platform::WideToUtf8(text);
    return true;
  };
}

// The number of 3-vectors in an MFVec3f text; 0 when its numbers do not come in threes.
std::size_t PointCount(const std::string& text) {
  std::size_t numbers = 0;
  bool inNumber = false;
  for (const char c : text) {
    const bool separator = c == ' ' || c == ',';
    if (!separator && !inNumber) ++numbers;
    inNumber = !separator;
  }
  return numbers % 3 == 0 ? numbers / 3 : 0;
}

// A record's key value for a Coordinate node: exactly one point per point of the node, or none.
// A mesh's records carry all its vertices, of which the node lists the surface ones; a record of
// a mesh with another vertex count does not fit.
bool CoordinateValue(const CStateRecord& record, const VrmlCoordinateNode& node, std::string& value) {
  if (node.meshVertices.empty()) {
    static const ValueText kPoints = Formatted(&CStateRecord::FormatPoints);
    return kPoints(record, value) && PointCount(value) == node.points;
  }
  std::vector<Vector3> vertices(node.meshVertexCount);
  const auto keep = [&vertices](std::size_t i, const Vector3& p) { vertices[i] = p; };
  if (!record.ApplyCoordinates(vertices.size(), keep)) return false;
  value = VrmlPointList(vertices, node.meshVertices);
  return true;
}

void WriteMotion(std::ostream& out, const std::vector<RecordedFrame>& frames, const ObjectIdSet& written) {
  // Only objects written in a Transform are moved: records of others have nothing to drive.
  std::map<std::int32_t, const std::vector<const CStateRecord*>*> lists;
  for (const auto& [id, records] : written.Records())
    if (written.count(id)) lists[id] = &records;
  if (lists.empty()) return;
  const double lastTime = frames.back().time;
  // The motion plays over a tenth of a second per frame, whatever the simulated time was.
  const float cycle = static_cast<float>(frames.size()) * 0.1f;
  out << "\nDEF Clicker TouchSensor {}\n";
  out << "DEF TimeSource TimeSensor {cycleInterval " << cycle << " }\n";
  out << "ROUTE Clicker.touchTime TO TimeSource.startTime\n";
  static const InterpolatorKind kRotation{"R_INT", "OrientationInterpolator", "T", "rotation"};
  static const InterpolatorKind kPosition{"P_INT", "PositionInterpolator", "T", "translation"};
  static const InterpolatorKind kCoordinates{"C_INT", "CoordinateInterpolator", "CP", "set_point"};
  for (const auto& [id, records] : lists)
    WriteInterpolator(out, id, *records, lastTime, kRotation, Formatted(&CStateRecord::FormatRotation));
  for (const auto& [id, records] : lists)
    WriteInterpolator(out, id, *records, lastTime, kPosition, Formatted(&CStateRecord::FormatPosition));
  for (const auto& [id, records] : lists) {
    // Coordinates move only a Coordinate node the object wrote.
    const VrmlCoordinateNode* node = written.FindCoordinateNode(id);
    if (!node || node->points == 0) continue;
    const ValueText valueOf = [node](const CStateRecord& record, std::string& value) {
      return CoordinateValue(record, *node, value);
    };
    WriteInterpolator(out, id, *records, lastTime, kCoordinates, valueOf);
  }
}

}  // namespace

std::string VrmlPointList(const std::vector<Vector3>& points, const std::vector<int>& numbers) {
  std::string list;
  char text[96];
  for (const int n : numbers) {
    const Vector3& p = points[static_cast<std::size_t>(n)];
    std::snprintf(text, sizeof text, "%g %g %g", p.x, p.y, -p.z);
    if (!list.empty()) list += ", ";
    list += text;
  }
  return list;
}

std::string VrmlQuoted(const std::wstring& text) {
  std::string quoted = "\"";
  for (const char c : platform::WideToUtf8(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteVrmlWorld(std::ostream& out, const std::wstring& title, CRootContext& root) {
  out.imbue(std::locale::classic());
  out << "#VRML V2.0 utf8\n\n";
  out << "WorldInfo {\n";
  out << " title " << VrmlQuoted(title) << "\n";
  out << " info [\"Orrikan version " ORX_VERSION_TEXT "\"]\n";
  out << "}\n";
  ObjectIdSet written;
  // The records go in first: a deforming shape is written as its recording starts.
  for (const RecordedFrame& frame : root.GetFrames())
    for (const auto& record : frame.records) written.AddRecord(*record);
  if (CScriptObject* scene = root.GetScene()) scene->WriteVrml(out, 0, written, 0);
  root.WriteVrml(out, 0, written);
  WriteMotion(out, root.GetFrames(), written);
  out << "\n";
}

VrmlFileResult WriteVrmlFile(const std::string& path, const std::wstring& title, CRootContext& root) {
  // The world goes to a temporary beside the file, which replaces the file only when whole.
  platform::ReplacingFile file;
  if (file.Open(path) != 0) return VrmlFileResult::OpenFailed;
  std::ofstream out(file.WritingPath(), std::ios::binary | std::ios::trunc);
  if (!out) return VrmlFileResult::OpenFailed;
  out.exceptions(std::ios::failbit | std::ios::badbit);
  try {
    WriteVrmlWorld(out, title, root);
    // A full disk shows only when the buffer goes out.
    out.close();
  } catch (const std::ios::failure&) {
    return VrmlFileResult::WriteFailed;
  }
  return file.Commit() == 0 ? VrmlFileResult::Written : VrmlFileResult::WriteFailed;
}

const wchar_t* VrmlFileResultText(VrmlFileResult result) {
  switch (result) {
    case VrmlFileResult::OpenFailed: return L"Could not open or create VRML file";
    case VrmlFileResult::WriteFailed: return L"Failure on writing to VRML file";
    case VrmlFileResult::Written: break;
  }
  return L"";
}
