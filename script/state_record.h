// A time-stamped record of what changed in one object, kept in a recorded frame for replay and
// export. The scene and mechanics objects derive their own kinds from it.
//
// A reader asks a record only what it needs: every read answers false here and writes nothing,
// and each kind answers the reads of the fields it carries. So an object may be handed a record
// of any kind, and a record of another kind changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "script/math3d.h"

struct Placement;
namespace platform::gfx {
struct Material;
}

class CStateRecord {
public:
  CStateRecord(double time_, std::int32_t objectId_) : time(time_), objectId(objectId_) {}
  virtual ~CStateRecord() = default;

  // Writes the recorded vertex positions into a mesh of vertexCount vertices through
  // setPosition(index, position); false, writing nothing, when the counts differ.
  virtual bool ApplyCoordinates(std::size_t /*vertexCount*/,
                                const std::function<void(std::size_t, const Vector3&)>& /*setPosition*/) const {
    return false;
  }
  virtual bool ReadPlacement(Placement& /*out*/) const { return false; }
  virtual bool ReadVisible(std::uint8_t& /*out*/) const { return false; }
  virtual bool ReadSize(Vector3& /*out*/) const { return false; }
  virtual bool ReadMaterial(platform::gfx::Material& /*out*/) const { return false; }
  // Units of 100 ns.
  virtual bool ReadStreamPosition(std::int64_t& /*out*/) const { return false; }
  // The position, and the rotation as axis and angle, as VRML text (right-handed: z negated).
  virtual bool FormatPosition(std::wstring& /*out*/) const { return false; }
  virtual bool FormatRotation(std::wstring& /*out*/) const { return false; }
  virtual bool ReadPoints(Vector3& /*a*/, Vector3& /*b*/) const { return false; }
  // The points as one VRML MFVec3f key value.
  virtual bool FormatPoints(std::wstring& /*out*/) const { return false; }

  double time;            // s
  std::int32_t objectId;  // the object that the record belongs to
};
