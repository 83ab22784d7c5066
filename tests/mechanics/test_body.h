// A minimal body for mechanics tests: a placed ball of radius r with the closed-form mass of a
// solid sphere, whose contacts come from a rule the test gives.
#pragma once

#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

#include "mechanics/mechanics_body.h"
#include "scene/contact_region.h"
#include "scene/graphic_object.h"
#include "script/simulation_time.h"

class CTestBody : public CGraphicObject, public CMechanicsBody {
public:
  explicit CTestBody(std::int32_t objectId, double radius = 0.1) : r(radius) { id = objectId; }
  std::wstring AsTypeName() override { return L"TestBody"; }
  void RestoreDeviceObjects(platform::gfx::Device* /*device*/) override {}
  bool IsSimpleShape() override { return true; }
  double ComputeVolume() override { return 4.0 / 3.0 * std::numbers::pi * r * r * r; }
  BoundingBox GetLocalBounds() override {
    BoundingBox box;
    BoundingBoxFromCorners(box, Vector3{-r, -r, -r}, Vector3{r, r, r});
    return box;
  }
  void ComputeMassAndCentre(Vector3& sum, double& mass) override { AddOwnMassAndCentre(sum, mass); }
  void ComputeInertia(CMassProperties& target, const Vector3& point, const Quaternion& axes) override {
    if (!IsOwnRecord(target)) return AddOwnInertia(target, point, axes);
    const double i = 0.4 * target.mass * r * r;
    target.ixx = target.iyy = target.izz = i;
  }
  // 2 while the rule says the pair touches (pushing with a fixed region), else 0. Only balls
  // have a shape to touch: a compound's own part has none.
  int Collide(CScriptObject* other) override {
    if (!touching || !touching(g_simTime) || !dynamic_cast<CTestBody*>(other)) return 0;
    CMechanicsBody* b = other->AsMechanicsBody();
    ContactRegion region;
    region.point = GetPositionVector(region.point);
    region.normal = Vector3{0, 1, 0};
    region.volume = 1e-4;
    region.area = 1e-2;
    region.relativeVelocity = b->GetPointVelocity(region.point) - GetPointVelocity(region.point);
    Vector3 f;
    if (ContactForce(region, f, *this, *b)) {
      ApplyForceAtPoint(f, region.point);
      b->ApplyForceAtPoint(-f, region.point);
    }
    return 2;
  }
  double Y() {
    Vector3 p;
    return GetPositionVector(p).y;
  }
  Vector3 At() {
    Vector3 p;
    return GetPositionVector(p);
  }
  void PlaceAt(const Vector3& p) {
    GetPlacement()->position = p;
    OnPlacementChanged();
  }

  double r;
  std::function<bool(double)> touching;
};
