// The bodies of the simulation benchmark: a ball and a static floor written directly over the
// mechanics library, so that what the benchmark measures is the run loop, the broad phase and the
// contact forces rather than a shape's geometry. The contact of two balls or of a ball and the
// floor is one region at the middle of the overlap, its volume and area those of the overlap.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "mechanics/mechanics_body.h"
#include "scene/contact_region.h"
#include "scene/graphic_object.h"

class CBenchBody : public CGraphicObject, public CMechanicsBody {
public:
  void RestoreDeviceObjects(platform::gfx::Device* /*device*/) override {}
  bool IsSimpleShape() override { return true; }
  void ComputeMassAndCentre(Vector3& sum, double& mass) override { AddOwnMassAndCentre(sum, mass); }
  void PlaceAt(const Vector3& p) {
    GetPlacement()->position = p;
    OnPlacementChanged();
  }
  const Vector3& At() const { return Position(); }

protected:
  // Equal and opposite forces at the region's point; normal points from b into a.
  static void Push(CMechanicsBody& a, CMechanicsBody& b, ContactRegion& region) {
    region.relativeVelocity = b.GetPointVelocity(region.point) - a.GetPointVelocity(region.point);
    Vector3 f;
    if (!ContactForce(region, f, a, b)) return;
    a.ApplyForceAtPoint(f, region.point);
    b.ApplyForceAtPoint(f * -1.0, region.point);
  }
};

class CBenchFloor;

class CBenchBall : public CBenchBody {
public:
  CBenchBall(std::int32_t objectId, double radius) : r(radius) { id = objectId; }
  std::wstring AsTypeName() override { return L"BenchBall"; }
  double ComputeVolume() override { return 4.0 / 3.0 * std::numbers::pi * r * r * r; }
  BoundingBox GetLocalBounds() override {
    BoundingBox box;
    BoundingBoxFromCorners(box, Vector3{-r, -r, -r}, Vector3{r, r, r});
    return box;
  }
  void ComputeInertia(CMassProperties& target, const Vector3& point, const Quaternion& axes) override {
    if (!IsOwnRecord(target)) return AddOwnInertia(target, point, axes);
    target.ixx = target.iyy = target.izz = 0.4 * target.mass * r * r;
  }
  int Collide(CScriptObject* other) override;
  // The contact with the floor, with either body first in the pair.
  int FloorContact(CBenchFloor& floor, bool ballFirst);

  double r;  // m
};

// The plane y = top; static.
class CBenchFloor : public CBenchBody {
public:
  CBenchFloor(std::int32_t objectId, double halfWidth) : halfWidth_(halfWidth) {
    id = objectId;
    value ignored;
    SetStatic(ignored, value(true), false);
  }
  std::wstring AsTypeName() override { return L"BenchFloor"; }
  double ComputeVolume() override { return 0.0; }
  BoundingBox GetLocalBounds() override {
    BoundingBox box;
    BoundingBoxFromCorners(box, Vector3{-halfWidth_, -1.0, -halfWidth_}, Vector3{halfWidth_, 0.0, halfWidth_});
    return box;
  }
  void ComputeInertia(CMassProperties& /*target*/, const Vector3& /*point*/, const Quaternion& /*axes*/) override {}
  int Collide(CScriptObject* other) override {
    auto* ball = dynamic_cast<CBenchBall*>(other);
    return ball ? ball->FloorContact(*this, false) : 0;
  }

private:
  double halfWidth_;
};

inline int CBenchBall::Collide(CScriptObject* other) {
  if (auto* floor = dynamic_cast<CBenchFloor*>(other)) return FloorContact(*floor, true);
  auto* ball = dynamic_cast<CBenchBall*>(other);
  if (!ball) return 0;
  const Vector3 d = At() - ball->At();
  const double distance = Vec3Length(d);
  if (distance >= r + ball->r || distance <= 0) return 0;
  // Equal balls: the lens of the overlap and the disc where their surfaces cross.
  const double s = std::min(r, ball->r);
  ContactRegion region;
  region.normal = d * (1.0 / distance);
  region.point = (At() + ball->At()) * 0.5;
  region.area = std::numbers::pi * std::max(0.0, s * s - distance * distance / 4);
  region.volume = 6 * std::numbers::pi * (4 * s + distance) * (2 * s - distance) * (2 * s - distance) / 12;
  Push(*this, *ball, region);
  return 2;
}

inline int CBenchBall::FloorContact(CBenchFloor& floor, bool ballFirst) {
  const double depth = r - (At().y - floor.At().y);
  if (depth <= 0) return 0;
  // The cap below the floor's top; the normal points out of the second body into the first.
  ContactRegion region;
  region.normal = Vector3{0, ballFirst ? 1.0 : -1.0, 0};
  region.point = At() - Vector3{0, r - depth / 2, 0};
  region.area = std::numbers::pi * (2 * r * depth - depth * depth);
  region.volume = 6 * std::numbers::pi * depth * depth * (3 * r - depth) / 3;
  if (ballFirst)
    Push(*this, floor, region);
  else
    Push(floor, *this, region);
  return 2;
}
