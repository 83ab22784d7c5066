/*
 * Gives recorded object states back as values or as VRML text, and adds new records to a frame.
 * Each record type overrides the reads it can answer and returns true from them; the coordinates
 * record returns false when its points do not fit or are absent. RecordPlacementChanges is the
 * writing side: it turns an object's change bits into at most one record per call.
 */
#include "scene/state_records.h"

#include <memory>

#include "script/root_context.h"
#include "script/text_format.h"

bool CPlacementRecord::ReadPlacement(Placement& out) const {
  out = placement;
  return true;
}

bool CPlacementRecord::FormatPosition(std::wstring& out) const {
  out = FormatVrmlPosition(placement.position);
  return true;
}

bool CPlacementRecord::FormatRotation(std::wstring& out) const {
  out = FormatVrmlRotation(placement.orientation);
  return true;
}

bool CVisibilityRecord::ReadVisible(std::uint8_t& out) const {
  out = visible;
  return true;
}

bool CSizeRecord::ReadSize(Vector3& out) const {
  out = size;
  return true;
}

bool CMaterialRecord::ReadMaterial(platform::gfx::Material& out) const {
  out = material;
  return true;
}

bool CVideoPositionRecord::ReadStreamPosition(std::int64_t& out) const {
  out = streamPosition;
  return true;
}

bool CTwoPointRecord::ReadPoints(Vector3& outA, Vector3& outB) const {
  outA = a;
  outB = b;
  return true;
}

bool CTwoPointRecord::FormatPoints(std::wstring& out) const {
  // z is negated for VRML's right-handed axes, so a = (1, 2, 3) is written as "1 2 -3".
  out = FormatTextOf(L"%g %g %g, %g %g %g", a.x, a.y, -a.z, b.x, b.y, -b.z);
  return true;
}

bool CCoordinatesRecord::ApplyCoordinates(std::size_t vertexCount,
                                          const std::function<void(std::size_t, const Vector3&)>& setPosition) const {
  // The count is compared before the first setPosition, so a mismatch leaves the mesh untouched.
  if (vertexCount != points.size()) return false;
  for (std::size_t i = 0; i < points.size(); ++i) setPosition(i, points[i]);
  return true;
}

bool CCoordinatesRecord::FormatPoints(std::wstring& out) const {
  out.clear();
  for (const Vector3& p : points) out += (out.empty() ? L"" : L", ") + FormatTextOf(L"%g %g %g", p.x, p.y, -p.z);
  return !points.empty();
}

void RecordPlacementChanges(RecordedFrame& frame, std::int32_t objectId, const Placement& placement,
                            std::uint8_t visible, std::uint8_t& changeBits) {
  if (changeBits & kChangedVisibility) {
    frame.records.push_back(std::make_unique<CVisibilityRecord>(frame.time, objectId, placement, visible));
    // The visibility record was given the placement too, so both bits are cleared; leaving
    // kChangedPlacement set would record the same placement again on the next call.
    changeBits &= static_cast<std::uint8_t>(~(kChangedPlacement | kChangedVisibility));
  } else if (changeBits & kChangedPlacement) {
    frame.records.push_back(std::make_unique<CPlacementRecord>(frame.time, objectId, placement));
    changeBits &= static_cast<std::uint8_t>(~kChangedPlacement);
  }
}
