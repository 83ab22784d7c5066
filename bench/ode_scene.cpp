#include "bench/ode_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace sim_bench {

namespace {

using Clock = std::chrono::steady_clock;

// How ODE's contacts are made to match Orrikan's.
//
// Orrikan pushes two bodies apart with k V + D v (N): k = k1 k2 / (k1 + k2) of the two materials'
// spring constants (1e8 N/m^3 here), V the overlap term (for a face on a face, area A times depth),
// v the speed of approach, and a damper D = 2 z sqrt(k A m) (N s/m), z the damping ratio and m the
// moving mass of the pair (both bodies, or the one that moves against a static body). Friction
// is Coulomb's with mu = 0.5, smoothed below 0.01 m/s.
//
// An ODE contact with error reduction ERP and constraint force mixing CFM acts as a spring kp and
// damper kd with ERP = h kp / (h kp + kd) and CFM = 1 / (h kp + kd) (the "soft constraint" of
// ODE's manual), so a pair's linear stiffness K and damper D = 2 z sqrt(K m), shared over the n
// contact points ODE finds for it, give every point kp = K / n and kd = D / n. Friction is a
// coefficient (dContactApprox1: the limit follows each point's normal force), not a force.
//
// Boxes: a face on a face is linear, K = k A with A the face, 0.04 m^2: 4e6 N/m.
// Spheres: Orrikan's contact stiffens as a ball sinks in (the area grows with the depth d). ODE's
// linear spring is given the depth d0 at which a ball carries its own weight W (41 N), K = W / d0,
// so that piles rest at the same heights:
//   two balls meet on a circle of radius sqrt(r d), and push with k 2 pi sqrt(r d) d: d0 = 35 um,
//   K = 1.2e6 N/m;
//   a ball on a face (the floor, a wall) pushes with c d^2, c = 8.8e7 N/m^2 (measured on the shipped
//   Sphere: 0.68 mm deep under its weight, 1.94 mm under 8 times it): d0 = 0.68 mm, K = 6.0e4 N/m.
constexpr double kPairSpring = kSpringConstant / 2;            // N/m^3, k of two bench materials
constexpr double kBoxStiffness = kPairSpring * kEdge * kEdge;  // N/m
constexpr double kBallOnFace = 8.8e7;                          // N/m^2, c

double BallWeight() { return kDensity * 4.0 / 3.0 * std::numbers::pi * std::pow(kRadius, 3) * kGravity; }  // N

double BallOnBallStiffness() {
  const double depth = std::pow(BallWeight() / (kPairSpring * 2 * std::numbers::pi * std::sqrt(kRadius)), 2.0 / 3.0);
  return BallWeight() / depth;
}

double BallOnFaceStiffness() { return BallWeight() / std::sqrt(BallWeight() / kBallOnFace); }

// The linear stiffness of a pair (N/m); a missing body is a static one.
double PairStiffness(Shape shape, dBodyID a, dBodyID b) {
  static const double ballOnBall = BallOnBallStiffness();
  static const double ballOnFace = BallOnFaceStiffness();
  if (shape == Shape::kBoxes) return kBoxStiffness;
  return a && b ? ballOnBall : ballOnFace;
}

double BodyMass(dBodyID body) {
  if (!body) return 0.0;
  dMass mass;
  dBodyGetMass(body, &mass);
  return mass.mass;
}

double Distance(const dVector3 a, const dVector3 b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

COdeScene::COdeScene(const SceneLayout& layout)
    : world_(dWorldCreate()), space_(dHashSpaceCreate(nullptr)), contacts_(dJointGroupCreate(0)), shape_(layout.shape) {
  dWorldSetGravity(world_, 0, -kGravity, 0);
  dWorldSetQuickStepNumIterations(world_, 20);
  if (layout.shape == Shape::kChain)
    BuildChain();
  else
    BuildGrid(layout);
}

COdeScene::~COdeScene() {
  dJointGroupDestroy(contacts_);
  dSpaceDestroy(space_);
  dWorldDestroy(world_);
}

void COdeScene::BuildGrid(const SceneLayout& layout) {
  for (const StaticBox& box : StaticBoxes(layout.count)) {
    dGeomID geom = dCreateBox(space_, box.size.x, box.size.y, box.size.z);
    dGeomSetPosition(geom, box.centre.x, box.centre.y, box.centre.z);
  }
  for (int i = 0; i < layout.count; ++i) {
    dBodyID body = dBodyCreate(world_);
    dMass mass;
    dGeomID geom;
    if (layout.shape == Shape::kSpheres) {
      dMassSetSphere(&mass, kDensity, kRadius);
      geom = dCreateSphere(space_, kRadius);
    } else {
      dMassSetBox(&mass, kDensity, kEdge, kEdge, kEdge);
      geom = dCreateBox(space_, kEdge, kEdge, kEdge);
    }
    dBodySetMass(body, &mass);
    const Vector3 p = GridPoint(i);
    dBodySetPosition(body, p.x, p.y, p.z);
    dGeomSetBody(geom, body);
    bodies_.push_back(body);
  }
}

// Joint i holds link i's left end to the end of link i-1 (to the world for i = 0), with the
// world's default error reduction (0.2) and mixing (1e-5). The links have no geoms: no contacts.
void COdeScene::BuildChain() {
  for (int i = 0; i < kLinks; ++i) {
    dBodyID link = dBodyCreate(world_);
    dMass mass;
    dMassSetBox(&mass, kDensity, kLinkLength, kLinkWidth, kLinkWidth);
    dBodySetMass(link, &mass);
    const Vector3 c = LinkCentre(i);
    dBodySetPosition(link, c.x, c.y, c.z);
    dJointID joint = dJointCreateBall(world_, nullptr);
    if (i == 0)
      dJointAttach(joint, link, nullptr);
    else
      dJointAttach(joint, bodies_.back(), link);
    dJointSetBallAnchor(joint, c.x - kLinkLength / 2, c.y, c.z);
    bodies_.push_back(link);
    joints_.push_back(joint);
  }
}

void COdeScene::NearCallback(void* data, dGeomID a, dGeomID b) {
  auto* scene = static_cast<COdeScene*>(data);
  dBodyID bodyA = dGeomGetBody(a);
  dBodyID bodyB = dGeomGetBody(b);
  if (!bodyA && !bodyB) return;
  dContact contacts[4]{};
  const int n = dCollide(a, b, 4, &contacts[0].geom, sizeof(dContact));
  if (n == 0) return;
  const double stiffness = PairStiffness(scene->shape_, bodyA, bodyB);  // N/m
  const double damper = 2 * kDampingRatio * std::sqrt(stiffness * (BodyMass(bodyA) + BodyMass(bodyB)));  // N s/m
  const double kp = stiffness / n;
  const double kd = damper / n;
  for (int i = 0; i < n; ++i) {
    dContact& contact = contacts[i];
    contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = kFriction;
    contact.surface.soft_erp = kStep * kp / (kStep * kp + kd);
    contact.surface.soft_cfm = 1.0 / (kStep * kp + kd);
    dJointID joint = dJointCreateContact(scene->world_, scene->contacts_, &contact);
    dJointAttach(joint, bodyA, bodyB);
  }
}

void COdeScene::Step() {
  dSpaceCollide(space_, this, &NearCallback);
  dWorldQuickStep(world_, kStep);
  dJointGroupEmpty(contacts_);
}

RunTimes COdeScene::Run(double duration, double budget) {
  const long steps = std::lround(duration / kStep);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
  const double cpuStart = ProcessCpuSeconds();
  long done = 0;
  while (done < steps) {
    Step();
    ++done;
    if (Clock::now() > deadline) break;
  }
  RunTimes times;
  times.cpu = ProcessCpuSeconds() - cpuStart;
  times.wall = std::chrono::duration<double>(Clock::now() - start).count();
  times.simulated = static_cast<double>(done) * kStep;
  return times;
}

EndState COdeScene::Measure() const {
  EndState end;
  end.lowestCentre = 1e300;
  for (dBodyID body : bodies_) {
    const double y = dBodyGetPosition(body)[1];
    end.meanHeight += y / static_cast<double>(bodies_.size());
    end.lowestCentre = std::min(end.lowestCentre, y);
  }
  end.linkError = LinkError();
  return end;
}

double COdeScene::MaxLinkError(double duration) {
  double largest = 0.0;
  for (long steps = std::lround(duration / kStep); steps > 0; --steps) {
    Step();
    largest = std::max(largest, LinkError());
  }
  return largest;
}

double COdeScene::LinkError() const {
  double largest = 0.0;
  for (dJointID joint : joints_) {
    dVector3 onFirst, onSecond;
    dJointGetBallAnchor(joint, onFirst);
    dJointGetBallAnchor2(joint, onSecond);
    largest = std::max(largest, Distance(onFirst, onSecond));
  }
  return largest;
}

}  // namespace sim_bench
