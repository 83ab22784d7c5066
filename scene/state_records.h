// The kinds of time-stamped state records that the scene and mechanics objects write into a
// recorded frame, and the rule that turns a placed object's change bits into records.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/lights.h"
#include "scene/placement.h"
#include "script/state_record.h"

struct RecordedFrame;

// Change bits of the script-object base: what changed since the last recorded frame.
inline constexpr std::uint8_t kChangedPlacement = 1;
inline constexpr std::uint8_t kChangedVisibility = 2;
inline constexpr std::uint8_t kChangedSize = 4;
inline constexpr std::uint8_t kChangedMaterial = 8;
inline constexpr std::uint8_t kChangedVideoPosition = 16;
inline constexpr std::uint8_t kChangedCoordinates = 32;

// Position and orientation.
class CPlacementRecord : public CStateRecord {
public:
  CPlacementRecord(double time_, std::int32_t objectId_, const Placement& placement_)
      : CStateRecord(time_, objectId_), placement(placement_) {}
  bool ReadPlacement(Placement& out) const override;
  bool FormatPosition(std::wstring& out) const override;
  bool FormatRotation(std::wstring& out) const override;

  Placement placement;
};

// The placement and the visible flag.
class CVisibilityRecord : public CPlacementRecord {
public:
  CVisibilityRecord(double time_, std::int32_t objectId_, const Placement& placement_, std::uint8_t visible_)
      : CPlacementRecord(time_, objectId_, placement_), visible(visible_) {}
  bool ReadVisible(std::uint8_t& out) const override;

  std::uint8_t visible;
};

// The placement, the visible flag and the size.
class CSizeRecord : public CVisibilityRecord {
public:
  CSizeRecord(double time_, std::int32_t objectId_, const Placement& placement_, std::uint8_t visible_,
              const Vector3& size_)
      : CVisibilityRecord(time_, objectId_, placement_, visible_), size(size_) {}
  bool ReadSize(Vector3& out) const override;

  Vector3 size;
};

// The colours and shininess of a drawn object.
class CMaterialRecord : public CStateRecord {
public:
  CMaterialRecord(double time_, std::int32_t objectId_, const platform::gfx::Material& material_)
      : CStateRecord(time_, objectId_), material(material_) {}
  bool ReadMaterial(platform::gfx::Material& out) const override;

  platform::gfx::Material material;
};

// A video texture's stream position.
class CVideoPositionRecord : public CStateRecord {
public:
  CVideoPositionRecord(double time_, std::int32_t objectId_, std::int64_t streamPosition_)
      : CStateRecord(time_, objectId_), streamPosition(streamPosition_) {}
  bool ReadStreamPosition(std::int64_t& out) const override;

  std::int64_t streamPosition;  // 100 ns
};

// Two world points: the ends of a connector or of a force's line.
class CTwoPointRecord : public CStateRecord {
public:
  CTwoPointRecord(double time_, std::int32_t objectId_, const Vector3& a_, const Vector3& b_)
      : CStateRecord(time_, objectId_), a(a_), b(b_) {}
  bool ReadPoints(Vector3& outA, Vector3& outB) const override;
  bool FormatPoints(std::wstring& out) const override;

  Vector3 a;
  Vector3 b;
};

// The local positions of every vertex of a deformed mesh, in vertex order.
class CCoordinatesRecord : public CStateRecord {
public:
  CCoordinatesRecord(double time_, std::int32_t objectId_, std::vector<Vector3> points_)
      : CStateRecord(time_, objectId_), points(std::move(points_)) {}
  bool ApplyCoordinates(std::size_t vertexCount,
                        const std::function<void(std::size_t, const Vector3&)>& setPosition) const override;
  // Every recorded point, in vertex order; false when there are none, so that an empty record
  // never stands for a key value.
  bool FormatPoints(std::wstring& out) const override;

  std::vector<Vector3> points;
};

// Appends the records of a placed object's placement and visibility changes to the frame and
// clears the bits recorded: a visibility change writes one record that also carries the
// placement (clearing both bits), else a placement change writes a placement record.
void RecordPlacementChanges(RecordedFrame& frame, std::int32_t objectId, const Placement& placement,
                            std::uint8_t visible, std::uint8_t& changeBits);
