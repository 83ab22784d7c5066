// The placed part of every script object that has a place in the scene: position, orientation,
// the visible and shadow flags, the world matrix and its inverse, the placement members that all
// placed script classes share, the change bits that the recorder turns into state records, the
// replay of those records and the VRML Transform that wraps every exported placed object.
//
// Placement arithmetic is in doubles; the orientation is a quaternion (x, y, z, w) that turns local
// into world directions as q v q*; matrices are for row vectors (p' = p M, translation in row 3).
// Angles are radians inside; only the script's angles are converted at the member boundary.
//
// Threads: the script thread changes placements (a replay thread while replaying; never both at
// once); the render thread reads them. The placement and its matrix caches belong to the thread
// that changes them and are read there without a lock, so that a run's many moves and matrix
// reads cost no lock. Every change publishes a copy of the placement through a sequence count:
// other threads read that copy (WorldMatrixCopy, the position and direction getters) and retry
// while a write is under way, so they never see half a placement and the writer never waits.
// Derived classes guard their drawing data with a mutex of the object's own (DrawStateLock). It
// is the innermost lock of all: no other lock is taken and nothing virtual is called while it is
// held.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

#include "scene/placement.h"
#include "scene/published_values.h"
#include "script/script_object.h"

namespace platform::gfx {
class Device;
}
class CRenderObject;
class CRenderResource;

class CGraphicObject : public virtual CScriptObject {
public:
  CGraphicObject() = default;

  // --- The render table ---
  // Per-frame update before drawing; reset starts the object's per-frame history again.
  virtual void OnFrame(bool /*reset*/) {}
  virtual void ReleaseDeviceObjects(platform::gfx::Device* /*device*/) {}
  // Creates or refreshes the object's device resources.
  virtual void RestoreDeviceObjects(platform::gfx::Device* device) = 0;
  virtual void Draw(platform::gfx::Device* /*device*/) {}
  // Turns the orientation by Euler angles (radians): new = qX(x) qY(y) qZ(z) old.
  virtual bool RotateEuler(double x, double y, double z);
  virtual CRenderObject* AsRenderObject() { return nullptr; }
  virtual CRenderResource* AsRenderResource() { return nullptr; }

  // --- The object model's placement operations ---
  std::wstring AsTypeName() override { return L"GraphicObject"; }
  CGraphicObject* AsGraphicObject() override { return this; }
  void SavePlacement() override;
  // Restores the saved placement (only after a SavePlacement) and reports the change.
  void RestorePlacement() override;
  // Sets the changed byte and change bit 1 and drops both cached matrices and the derived frame.
  void OnPlacementChanged() override;
  bool IsPlacementChanged() override { return changed_ != 0; }
  // The cached matrices; only for the thread that changes the placement.
  const Matrix4* GetWorldMatrix() override;
  const Matrix4* GetInverseWorldMatrix() override;
  // The world matrix of the published placement, for any thread (the render thread).
  Matrix4 WorldMatrixCopy() const;
  // Counts every change of the placement: a cache made from the placement (a body's world box)
  // is current while the count is the one it was made at. For the thread that changes it.
  std::uint64_t PlacementVersion() const { return placementVersion_; }
  // For reading on the thread that changes the placement; writes go through the operations here.
  Placement* GetPlacement() override { return &placement_; }
  // The published position, for any thread.
  Vector3& GetPositionVector(Vector3& out) override;
  // The local z axis turned by the published orientation; exactly (0, 0, 1) for the identity.
  Vector3& GetDirectionVector(Vector3& out) override;
  bool Translate(const Vector3& displacement, bool invalidate) override;
  // Turns about the line through point along axis (normalised unless shorter than 1e-32).
  bool RotateAroundAxis(const Vector3& point, const Vector3& axis, double angle, bool invalidate) override;
  bool RotateAroundPointEuler(const Vector3& centre, const Vector3& angles, bool invalidate) override;
  // Mirrors the placement in the plane through point with the normal.
  bool MirrorInPlane(const Vector3& point, const Vector3& normal) override;
  // "name = type" with image 35; nothing (and the parent returned) for an empty name.
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // The "attached to" line under item of an object that follows another (textures, traces): the
  // followed object's own items when displayed, else a plain line saying whether there is one.
  static void AddAttachedToItem(IInspectTree& tree, InspectItem item, CScriptObject* attached,
                                std::vector<CScriptObject*>& expanding, bool display);
  void RecordChanges(RecordedFrame& frame) override;
  // Replay: takes the record's visible flag and placement, as far as the record carries them.
  void ApplyRecord(const CStateRecord& record) override;

  // --- Script members ---
  value& rotateAround(value& result, CContext* callingScope, const ValueList& args) override;
  value& mirror(value& result, CContext* callingScope, const ValueList& args) override;
  value& LtoS(value& result, CContext* callingScope, const ValueList& args) override;
  value& StoL(value& result, CContext* callingScope, const ValueList& args) override;
  value& LtoSRot(value& result, CContext* callingScope, const ValueList& args) override;
  value& StoLRot(value& result, CContext* callingScope, const ValueList& args) override;
  value& move(value& result, CContext* callingScope, const ValueList& args) override;
  value& rotate(value& result, CContext* callingScope, const ValueList& args) override;
  value& GetShadow(value& result) override;
  value& SetShadow(value& result, const value& newValue, bool binding) override;
  value& GetPosition(value& result) override;
  value& SetPosition(value& result, const value& newValue, bool binding) override;
  value& GetOrientation(value& result) override;
  value& SetOrientation(value& result, const value& newValue, bool binding) override;
  value& GetDirection(value& result) override;
  value& SetDirection(value& result, const value& newValue, bool binding) override;
  value& GetVisible(value& result) override;
  value& SetVisible(value& result, const value& newValue, bool binding) override;

  // --- Export ---
  // Opening (open): "DEF T<id> Transform {", translation, rotation and "\tchildren [" at indent,
  // returning indent + 2 for the children; closing: "\t]" and "}", returning indent. Numbers in
  // the stream's default format; z components and the angle negated (VRML is right-handed).
  int WriteVrmlTransform(std::ostream& out, int indent, bool open);

  // --- Fields for the derived classes ---
  const Vector3& Position() const { return placement_.position; }
  const Quaternion& Orientation() const { return placement_.orientation; }
  bool IsVisible() const { return visible_.load() != 0; }
  bool CastsShadow() const { return shadow_.load() != 0; }
  // The application consumed the changed placement (device-side refresh).
  void ClearPlacementChanged() { changed_ = 0; }
  // A frame that a derived class computes from the placement is current.
  bool IsDerivedFrameValid() const { return derivedFrameValid_ != 0; }
  void SetDerivedFrameValid() { derivedFrameValid_ = 1; }

protected:
  using DrawStateLock = std::lock_guard<std::mutex>;
  // The mutex of the drawing data of derived classes (see the top).
  std::mutex& DrawStateMutex() const { return drawStateMutex_; }
  // Replaces the placement; the caller then reports OnPlacementChanged.
  void SetPlacement(const Placement& placement);
  // The placement as the script sees it: through GetPlacement, so that an object whose frame is
  // derived from another's (a joint's from its primary body) brings it up to date first. For the
  // thread that changes placements; other threads read the published copy.
  const Placement& CurrentPlacement() { return *GetPlacement(); }

private:
  // Drops both cached matrices and the derived frame and counts a new placement.
  void InvalidateMatrices();
  // Copies the placement to the published copy (the writer's side of the sequence count).
  void PublishPlacement();
  // The last published placement, whole (the readers' side).
  Placement PublishedPlacement() const;
  // Turns the object by q about centre: its orientation, and its position unless it is the centre.
  void TurnAbout(const Quaternion& q, const Vector3& centre, bool invalidate);

  mutable std::mutex drawStateMutex_;
  // The thread that changes the placement's own (see the top).
  Placement placement_;
  Placement saved_;
  Matrix4 world_;
  Matrix4 inverse_;
  std::uint64_t placementVersion_ = 0;
  std::uint8_t worldValid_ = 0;
  std::uint8_t inverseValid_ = 0;
  std::uint8_t derivedFrameValid_ = 0;
  // The published copy: position x, y, z, then orientation x, y, z, w.
  CPublishedValues<7> published_{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}};
  // Placement changed since a device-side consumer looked; the render thread clears it.
  std::atomic<std::uint8_t> changed_{0};
  // Read by the render thread while it draws.
  std::atomic<std::uint8_t> visible_{1};
  std::atomic<std::uint8_t> shadow_{1};
};
