#include "scene/vrml_export.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <map>
#include <vector>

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

// The records of every written object, objects in ascending id order, records in frame order.
using RecordLists = std::map<std::int32_t, std::vector<const CStateRecord*>>;

RecordLists CollectRecords(const std::vector<RecordedFrame>& frames, const ObjectIdSet& written) {
  RecordLists lists;
  for (const RecordedFrame& frame : frames) {
    for (const auto& record : frame.records) {
      if (written.count(record->objectId)) lists[record->objectId].push_back(record.get());
    }
  }
  return lists;
}

// One kind of interpolator: its node name, the record's text and the field it drives.
struct InterpolatorKind {
  const char* prefix;  // "R_INT", "P_INT", "C_INT"
  const char* node;
  bool (CStateRecord::*format)(std::wstring&) const;
  const char* target;  // "T" or "CP"
  const char* field;
};

void WriteInterpolators(std::ostream& out, const RecordLists& lists, double lastTime, const InterpolatorKind& kind) {
  for (const auto& [id, records] : lists) {
    std::string keys;
    std::string values;
    bool any = false;
    for (const CStateRecord* record : records) {
      std::wstring value;
      if (!(record->*kind.format)(value)) continue;
      if (any) {
        keys += ", ";
        values += ", ";
      }
      keys += Key(record->time, lastTime);
      values += platform::WideToUtf8(value);
      any = true;
    }
    if (!any) continue;
    out << "\nDEF " << kind.prefix << id << " " << kind.node << " {\n";
    out << "\tkey [" << keys << "]\n";
    out << "\tkeyValue [" << values << "] }\n";
    out << "ROUTE TimeSource.fraction_changed TO " << kind.prefix << id << ".set_fraction\n";
    out << "ROUTE " << kind.prefix << id << ".value_changed TO " << kind.target << id << "." << kind.field << "\n";
  }
}

void WriteMotion(std::ostream& out, const std::vector<RecordedFrame>& frames, const ObjectIdSet& written) {
  const RecordLists lists = CollectRecords(frames, written);
  if (lists.empty()) return;
  const double lastTime = frames.back().time;
  // The motion plays over a tenth of a second per frame, whatever the simulated time was.
  const float cycle = static_cast<float>(frames.size()) * 0.1f;
  out << "\nDEF Clicker TouchSensor {}\n";
  out << "DEF TimeSource TimeSensor {cycleInterval " << cycle << " }\n";
  out << "ROUTE Clicker.touchTime TO TimeSource.startTime\n";
  static const InterpolatorKind kKinds[] = {
      {"R_INT", "OrientationInterpolator", &CStateRecord::FormatRotation, "T", "rotation"},
      {"P_INT", "PositionInterpolator", &CStateRecord::FormatPosition, "T", "translation"},
      {"C_INT", "CoordinateInterpolator", &CStateRecord::FormatPoints, "CP", "set_point"},
  };
  for (const InterpolatorKind& kind : kKinds) WriteInterpolators(out, lists, lastTime, kind);
}

}  // namespace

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
  if (CScriptObject* scene = root.GetScene()) scene->WriteVrml(out, 0, written, 0);
  root.WriteVrml(out, 0, written);
  WriteMotion(out, root.GetFrames(), written);
  out << "\n";
}

VrmlFileResult WriteVrmlFile(const std::string& path, const std::wstring& title, CRootContext& root) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return VrmlFileResult::OpenFailed;
  out.exceptions(std::ios::failbit | std::ios::badbit);
  try {
    WriteVrmlWorld(out, title, root);
    // A full disk shows only when the buffer goes out.
    out.flush();
  } catch (const std::ios::failure&) {
    return VrmlFileResult::WriteFailed;
  }
  return VrmlFileResult::Written;
}

const wchar_t* VrmlFileResultText(VrmlFileResult result) {
  switch (result) {
    case VrmlFileResult::OpenFailed: return L"Could not open or create VRML file";
    case VrmlFileResult::WriteFailed: return L"Failure on writing to VRML file";
    case VrmlFileResult::Written: break;
  }
  return L"";
}
